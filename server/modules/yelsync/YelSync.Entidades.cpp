/*
 * Tells the ORM how the payroll synchronisation entities are stored: each Map function ties the
 * members of a class to one table of schema yelsync, and RegisterYelSyncEntities puts the classes
 * in the catalog. Three templates supply the common parts, namely table with key, required text
 * and required association. Every class except TYelSyncEmpresa points to its company through
 * EMPRESA_ID. The employee also has three lists, whose other ends are the Funcionario associations
 * of the child classes. The employee's mapping does double duty, since TYelSyncFuncionarioDTO uses
 * it to type the properties it receives.
 */
#include "YelSync.Entidades.h"

using namespace Tarvik;

namespace YelSync {

namespace {

// The class in model "YelSync" and schema yelsync, its integer key from "<table>_id_seq".
template <class E> void MapTable(TEntityMap<E> &m, const QString &table)
{
    // Schema and model are set only here, so a class mapped without this helper would have to
    // repeat both.
    m.Table(table).Schema(QStringLiteral("yelsync")).Model(QStringLiteral("YelSync"));
    // The sequence name is lowered although the table name is given in capitals: TB_FILIAL takes
    // its keys from tb_filial_id_seq. The word "template" is required because the type of m
    // depends on E; without it the "<" would parse as a comparison.
    m.template Key<&E::Id>(QStringLiteral("ID")).Sequence(table.toLower() + QStringLiteral("_id_seq"));
}

// The member pointer is a template argument and m is deduced, so one helper serves every entity
// class. It makes the column required, so a text column that may be null has to be mapped with
// Column directly.
template <auto M> void MapText(auto &m, const QString &column, int length)
{
    m.template Column<M>(column).Length(length).Required();
}

// Associations load on first use and cascade everything but removal.
template <auto M> void MapAssociation(auto &m, const QString &column)
{
    // Leaving removal out of the cascade matters because many rows share one company: deleting a
    // branch must not reach on to its TYelSyncEmpresa.
    m.template Association<M>(column).Required().Cascade(CascadeAllButRemove());
}

} // namespace

// Every value other than sfIncluido yields "SYNC:A", so a further flag added to the enumeration
// would be reported that way until it gets a case here. TYelSyncResponse uses this text as its
// Flag.
QString SyncFlagCodigo(TSyncFlag AFlag)
{
    return AFlag == TSyncFlag::sfIncluido ? QStringLiteral("SYNC:I") : QStringLiteral("SYNC:A");
}

// The root of the model: it has no association, and the other classes require one to it, so a
// company must exist before their rows can be stored.
void TYelSyncEmpresa::Map(TEntityMap<TYelSyncEmpresa> &m)
{
    using E = TYelSyncEmpresa;
    MapTable(m, QStringLiteral("TC_EMPRESA"));
    // Fourteen characters hold a CNPJ as bare digits; the punctuated form 00.000.000/0000-00 takes
    // eighteen and does not fit.
    MapText<&E::Cnpj>(m, QStringLiteral("CNPJ"), 14);
    MapText<&E::RazaoSocial>(m, QStringLiteral("RAZAO_SOCIAL"), 100);
}

void TYelSyncFilial::Map(TEntityMap<TYelSyncFilial> &m)
{
    using E = TYelSyncFilial;
    MapTable(m, QStringLiteral("TB_FILIAL"));
    // TB_LOTACAO repeats this code in FILIAL_CODIGO with the same two characters, so a change of
    // length concerns both.
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 2);
    MapText<&E::Cnpj>(m, QStringLiteral("CNPJ"), 14);
    MapText<&E::RazaoSocial>(m, QStringLiteral("RAZAO_SOCIAL"), 100);
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
}

void TYelSyncLotacao::Map(TEntityMap<TYelSyncLotacao> &m)
{
    using E = TYelSyncLotacao;
    MapTable(m, QStringLiteral("TB_LOTACAO"));
    // Three characters, the length the employee's LOTACAO_CODIGO also has.
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 3);
    MapText<&E::Quebra>(m, QStringLiteral("QUEBRA"), 7);
    MapText<&E::Descricao>(m, QStringLiteral("DESCRICAO"), 100);
    MapText<&E::FonteRecurso>(m, QStringLiteral("FONTE_RECURSO"), 2);
    // The branch is held by its code and not as an association, so this mapping does not tie the
    // row to an existing TB_FILIAL row.
    MapText<&E::FilialCodigo>(m, QStringLiteral("FILIAL_CODIGO"), 2);
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
}

void TYelSyncCargo::Map(TEntityMap<TYelSyncCargo> &m)
{
    using E = TYelSyncCargo;
    MapTable(m, QStringLiteral("TB_CARGO"));
    // The employee's CARGO_CODIGO has the same three characters; keep the two lengths equal.
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 3);
    MapText<&E::Descricao>(m, QStringLiteral("DESCRICAO"), 50);
    MapText<&E::Cbo>(m, QStringLiteral("CBO"), 6);
    // Fifteen digits with two after the point leave thirteen before it, so the largest value is
    // 9999999999999.99.
    m.Column<&E::Valor>(QStringLiteral("VALOR")).Precision(15, 2).Required();
    MapText<&E::Escolaridade>(m, QStringLiteral("ESCOLARIDADE"), 2);
    // Required here, whereas the employee's own HORAS_SEMANAIS may be null.
    m.Column<&E::HorasSemanais>(QStringLiteral("HORAS_SEMANAIS")).Required();
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
}

void TYelSyncVerba::Map(TEntityMap<TYelSyncVerba> &m)
{
    using E = TYelSyncVerba;
    MapTable(m, QStringLiteral("TB_VERBA"));
    // Instalment plans and financial items reach this class through an association, while
    // TYelSyncSindicato keeps only a code of the same three characters.
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 3);
    MapText<&E::Descricao>(m, QStringLiteral("DESCRICAO"), 50);
    MapText<&E::Incide>(m, QStringLiteral("INCIDE"), 1);
    MapText<&E::TipoVd>(m, QStringLiteral("TIPOVD"), 1);
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
}

void TYelSyncLocalTrabalho::Map(TEntityMap<TYelSyncLocalTrabalho> &m)
{
    using E = TYelSyncLocalTrabalho;
    MapTable(m, QStringLiteral("TB_LOCAL_TRABALHO"));
    // Matches the three characters of LOCAL_CODIGO in the employee's table.
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 3);
    MapText<&E::Descricao>(m, QStringLiteral("DESCRICAO"), 50);
    MapText<&E::Zona>(m, QStringLiteral("ZONA"), 1);
    MapText<&E::Logradouro>(m, QStringLiteral("LOGRADOURO"), 100);
    // Text rather than a number, so a house number such as "123-A" can be kept.
    MapText<&E::Numero>(m, QStringLiteral("NUMERO"), 10);
    MapText<&E::Bairro>(m, QStringLiteral("BAIRRO"), 50);
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
}

void TYelSyncConvenioBanco::Map(TEntityMap<TYelSyncConvenioBanco> &m)
{
    using E = TYelSyncConvenioBanco;
    MapTable(m, QStringLiteral("TB_CONVENIO_BANCO"));
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 3);
    MapText<&E::Numero>(m, QStringLiteral("NUMERO"), 20);
    // One character fewer than the employee's BANCO_AGENCIA, so a value that fits there need not
    // fit here.
    MapText<&E::Agencia>(m, QStringLiteral("AGENCIA"), 5);
    MapText<&E::AgenciaDv>(m, QStringLiteral("AGENCIA_DV"), 1);
    MapText<&E::Conta>(m, QStringLiteral("CONTA"), 12);
    MapText<&E::ContaDv>(m, QStringLiteral("CONTA_DV"), 1);
    MapText<&E::BancoCodigo>(m, QStringLiteral("BANCO_CODIGO"), 3);
    MapText<&E::BancoNome>(m, QStringLiteral("BANCO_NOME"), 50);
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
}

void TYelSyncSindicato::Map(TEntityMap<TYelSyncSindicato> &m)
{
    using E = TYelSyncSindicato;
    MapTable(m, QStringLiteral("TB_SINDICATO"));
    // Four characters, as in the employee's column for SindicatoCodigo; the other coded tables use
    // two or three.
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 4);
    // A plain code, not an association to TYelSyncVerba: the mapping does not require that such a
    // row exists.
    MapText<&E::VerbaCodigo>(m, QStringLiteral("VERBA_CODIGO"), 3);
    m.Column<&E::AliquotaTipo>(QStringLiteral("ALIQUOTA_TIPO")).Required();
    // Five digits with two after the point: the largest value is 999.99.
    m.Column<&E::AliquotaValor>(QStringLiteral("ALIQUOTA_VALOR")).Precision(5, 2).Required();
    MapText<&E::Cnpj>(m, QStringLiteral("CNPJ"), 14);
    MapText<&E::Nome>(m, QStringLiteral("NOME"), 100);
    MapText<&E::Endereco>(m, QStringLiteral("ENDERECO"), 100);
    MapText<&E::EnderecoNumero>(m, QStringLiteral("ENDERECO_NUMERO"), 10);
    MapText<&E::EnderecoComplemento>(m, QStringLiteral("ENDERECO_COMPLEMENTO"), 50);
    MapText<&E::Bairro>(m, QStringLiteral("BAIRRO"), 30);
    // Only seven characters, against the hundred of the employee's ENDERECO_CIDADE, so most city
    // names would not fit in this column.
    MapText<&E::Cidade>(m, QStringLiteral("CIDADE"), 7);
    MapText<&E::Uf>(m, QStringLiteral("UF"), 2);
    MapText<&E::Cep>(m, QStringLiteral("CEP"), 8);
    // The area code has its own column here, apart from FONE and FAX; the employee has no such
    // column beside FONE1 and FONE2.
    MapText<&E::Ddd>(m, QStringLiteral("DDD"), 2);
    MapText<&E::Fone>(m, QStringLiteral("FONE"), 9);
    MapText<&E::Fax>(m, QStringLiteral("FAX"), 9);
    MapText<&E::Email>(m, QStringLiteral("EMAIL"), 100);
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
}

// Members such as LotacaoCodigo and CargoCodigo are plain codes without associations, so this
// mapping lets an employee be stored before the rows they name. The members from Nome to
// LocalCodigo are also looked up by TYelSyncFuncionarioDTO::FromJson; dropping or renaming one
// here without changing Propriedades() makes the parsing of every employee raise.
void TYelSyncFuncionario::Map(TEntityMap<TYelSyncFuncionario> &m)
{
    using E = TYelSyncFuncionario;
    MapTable(m, QStringLiteral("TB_FUNCIONARIO"));
    // Number and check digit are separate columns, while the transfer records carry them joined:
    // "123456|7" stands for MATRICULA 123456 and MATRICULA_DV 7. With six characters the joined
    // form does not fit, so it has to be split before it is stored.
    MapText<&E::Matricula>(m, QStringLiteral("MATRICULA"), 6);
    MapText<&E::MatriculaDv>(m, QStringLiteral("MATRICULA_DV"), 1);
    MapText<&E::Nome>(m, QStringLiteral("NOME"), 100);
    // Everything else accepts null.
    m.Column<&E::NascimentoData>(QStringLiteral("NASCIMENTO_DATA"));
    // MapText is avoided from here on because it would add Required() and rule out null.
    m.Column<&E::Sexo>(QStringLiteral("SEXO")).Length(1);
    m.Column<&E::EnderecoCep>(QStringLiteral("ENDERECO_CEP")).Length(8);
    m.Column<&E::EnderecoLogradouro>(QStringLiteral("ENDERECO_LOGRADOURO")).Length(100);
    m.Column<&E::EnderecoNumero>(QStringLiteral("ENDERECO_NUMERO")).Length(10);
    m.Column<&E::EnderecoComplemento>(QStringLiteral("ENDERECO_COMPLEMENTO")).Length(50);
    m.Column<&E::EnderecoBairro>(QStringLiteral("ENDERECO_BAIRRO")).Length(50);
    m.Column<&E::EnderecoUf>(QStringLiteral("ENDERECO_UF")).Length(2);
    m.Column<&E::EnderecoCidade>(QStringLiteral("ENDERECO_CIDADE")).Length(100);
    m.Column<&E::Fone1>(QStringLiteral("FONE1")).Length(10);
    m.Column<&E::Fone2>(QStringLiteral("FONE2")).Length(10);
    m.Column<&E::Email>(QStringLiteral("EMAIL")).Length(100);
    m.Column<&E::CodNacionalidade>(QStringLiteral("COD_NACIONALIDADE")).Length(2);
    m.Column<&E::NaturalidadeUf>(QStringLiteral("NATURALIDADE_UF")).Length(2);
    m.Column<&E::NaturalidadeCidade>(QStringLiteral("NATURALIDADE_CIDADE")).Length(50);
    m.Column<&E::CodRacaCor>(QStringLiteral("COD_RACA_COR")).Length(2);
    m.Column<&E::EscolaridadeCodigo>(QStringLiteral("ESCOLARIDADE_CODIGO")).Length(2);
    m.Column<&E::EstadoCivilCodigo>(QStringLiteral("ESTADO_CIVIL_CODIGO")).Length(2);
    m.Column<&E::FiliacaoMaeCpf>(QStringLiteral("FILIACAO_MAE_CPF")).Length(11);
    m.Column<&E::FiliacaoMaeNome>(QStringLiteral("FILIACAO_MAE_NOME")).Length(100);
    m.Column<&E::FiliacaoPaiCpf>(QStringLiteral("FILIACAO_PAI_CPF")).Length(11);
    m.Column<&E::FiliacaoPaiNome>(QStringLiteral("FILIACAO_PAI_NOME")).Length(100);
    // Eleven characters take a CPF as bare digits; the punctuated form 000.000.000-00 needs
    // fourteen. The same holds for the CPFs of the parents.
    m.Column<&E::Cpf>(QStringLiteral("CPF")).Length(11);
    m.Column<&E::IdentidadeNumero>(QStringLiteral("IDENTIDADE_NUMERO")).Length(15);
    m.Column<&E::IdentidadeOrgao>(QStringLiteral("IDENTIDADE_ORGAO")).Length(10);
    m.Column<&E::IdentidadeUf>(QStringLiteral("IDENTIDADE_UF")).Length(2);
    m.Column<&E::IdentidadeDataExpedicao>(QStringLiteral("IDENTIDADE_DATA_EXPEDICAO"));
    m.Column<&E::IdentidadeDataValidade>(QStringLiteral("IDENTIDADE_DATA_VALIDADE"));
    m.Column<&E::PisNumero>(QStringLiteral("PIS_NUMERO")).Length(11);
    // LOTACAO_CODIGO and CARGO_CODIGO repeat the length of CODIGO in TB_LOTACAO and TB_CARGO,
    // three characters each.
    m.Column<&E::LotacaoCodigo>(QStringLiteral("LOTACAO_CODIGO")).Length(3);
    m.Column<&E::CargoCodigo>(QStringLiteral("CARGO_CODIGO")).Length(3);
    m.Column<&E::FuncaoCodigo>(QStringLiteral("FUNCAO_CODIGO")).Length(3);
    m.Column<&E::Nivel>(QStringLiteral("NIVEL")).Length(5);
    m.Column<&E::Classe>(QStringLiteral("CLASSE")).Length(5);
    m.Column<&E::Cbo>(QStringLiteral("CBO")).Length(6);
    // A one-character text, as are FGTS_OPTANTE and CALCULO_AUTOMATICO below, so the client has to
    // send a JSON string and not true or false.
    m.Column<&E::DoencaGrave>(QStringLiteral("DOENCA_GRAVE")).Length(1);
    m.Column<&E::AdmissaoData>(QStringLiteral("ADMISSAO_DATA"));
    m.Column<&E::HorasSemanais>(QStringLiteral("HORAS_SEMANAIS"));
    m.Column<&E::HorasMensal>(QStringLiteral("HORAS_MENSAL"));
    m.Column<&E::SalarioTipo>(QStringLiteral("SALARIO_TIPO")).Length(2);
    // The same precision as VALOR of TB_CARGO, so a salary taken from there fits without rounding.
    m.Column<&E::SalarioBase>(QStringLiteral("SALARIO_BASE")).Precision(15, 2);
    m.Column<&E::CategoriaCodigo>(QStringLiteral("CATEGORIA_CODIGO")).Length(2);
    m.Column<&E::VinculoCodigo>(QStringLiteral("VINCULO_CODIGO")).Length(2);
    m.Column<&E::SituacaoCodigo>(QStringLiteral("SITUACAO_CODIGO")).Length(2);
    m.Column<&E::PrevidenciaCodigo>(QStringLiteral("PREVIDENCIA_CODIGO")).Length(1);
    // The column's name is spelt so in the databases already in use.
    m.Column<&E::SindicatoCodigo>(QStringLiteral("SIDICATO_CODIGO")).Length(4);
    m.Column<&E::FgtsOptante>(QStringLiteral("FGTS_OPTANTE")).Length(1);
    m.Column<&E::FgtsData>(QStringLiteral("FGTS_DATA"));
    m.Column<&E::FgtsCodigo>(QStringLiteral("FGTS_CODIGO")).Length(12);
    m.Column<&E::CtpsNumero>(QStringLiteral("CTPS_NUMERO")).Length(8);
    m.Column<&E::CtpsSerie>(QStringLiteral("CTPS_SERIE")).Length(5);
    m.Column<&E::CtpsUf>(QStringLiteral("CTPS_UF")).Length(2);
    m.Column<&E::CtpsDataExpedicao>(QStringLiteral("CTPS_DATA_EXPEDICAO"));
    m.Column<&E::HabilitacaoNumero>(QStringLiteral("HABILITACAO_NUMERO")).Length(11);
    m.Column<&E::HabilitacaoCategoria>(QStringLiteral("HABILITACAO_CATEGORIA")).Length(7);
    m.Column<&E::HabilitacaoDataEmissao>(QStringLiteral("HABILITACAO_DATA_EMISSAO"));
    m.Column<&E::HabilitacaoDataVencimento>(QStringLiteral("HABILITACAO_DATA_VENCIMENTO"));
    m.Column<&E::HabilitacaoUf>(QStringLiteral("HABILITACAO_UF")).Length(2);
    m.Column<&E::TituloEleitorNumero>(QStringLiteral("TITULO_ELEITOR_NUMERO")).Length(15);
    m.Column<&E::TituloEleitorZona>(QStringLiteral("TITULO_ELITOR_ZONA")).Length(4); // spelt so, as above
    m.Column<&E::TituloEleitorSecao>(QStringLiteral("TITULO_ELEITOR_SECAO")).Length(13);
    m.Column<&E::TituloEleitorData>(QStringLiteral("TITULO_ELEITOR_DATA"));
    m.Column<&E::BancoConvenio>(QStringLiteral("BANCO_CONVENIO")).Length(3);
    // Six characters, one more than AGENCIA of TB_CONVENIO_BANCO.
    m.Column<&E::BancoAgencia>(QStringLiteral("BANCO_AGENCIA")).Length(6);
    m.Column<&E::BancoAgenciaDv>(QStringLiteral("BANCO_AGENCIA_DV")).Length(1);
    m.Column<&E::BancoOperacao>(QStringLiteral("BANCO_OPERACAO")).Length(4);
    m.Column<&E::BancoConta>(QStringLiteral("BANCO_CONTA")).Length(12);
    // Twelve characters, unlike the one of the bank agreement's CONTA_DV.
    m.Column<&E::BancoContaDv>(QStringLiteral("BANCO_CONTA_DV")).Length(12);
    m.Column<&E::PortariaNumero>(QStringLiteral("PORTARIA_NUMERO")).Length(50);
    m.Column<&E::Observacao>(QStringLiteral("OBSERVACAO")).Length(100);
    // Narrower than the salary: three digits before the point, so 999.99 is the limit.
    m.Column<&E::Arredondamento>(QStringLiteral("ARREDONDAMENTO")).Precision(5, 2);
    m.Column<&E::CalculoAutomatico>(QStringLiteral("CALCULO_AUTOMATICO")).Length(1);
    m.Column<&E::LocalCodigo>(QStringLiteral("LOCAL_CODIGO")).Length(3);
    // Not among the properties of TYelSyncFuncionarioDTO, so copying a received record onto an
    // employee leaves this member as it was.
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
    // FUNCIONARIO_ID is a column of the child's table, not of TB_FUNCIONARIO. The name must equal
    // the one the child gives to its Funcionario association, and MappedBy makes that member the
    // owner of the link. The two lists below follow the same rule.
    m.List<&E::Dependentes>(QStringLiteral("FUNCIONARIO_ID")).MappedBy<&TYelSyncFuncionarioDependente::Funcionario>().Required();
    m.List<&E::Parcelamentos>(QStringLiteral("FUNCIONARIO_ID")).MappedBy<&TYelSyncFuncionarioParcelamento::Funcionario>().Required();
    // Not limited to one competence or period: each item carries its own, so a caller that wants a
    // single period has to filter.
    m.List<&E::Financeiros>(QStringLiteral("FUNCIONARIO_ID")).MappedBy<&TYelSyncFuncionarioFinanceiro::Funcionario>().Required();
}

void TYelSyncFuncionarioFinanceiro::Map(TEntityMap<TYelSyncFuncionarioFinanceiro> &m)
{
    using E = TYelSyncFuncionarioFinanceiro;
    MapTable(m, QStringLiteral("TB_FUNCIONARIO_FINANCEIRO"));
    // Six characters: 202405 fits, 05/2024 does not.
    MapText<&E::Competencia>(m, QStringLiteral("COMPETENCIA"), 6);
    m.Column<&E::Periodo>(QStringLiteral("PERIODO")).Required();
    // Required along with PERIODO, although TYelSyncFuncionarioFinanceiroDTO carries neither; both
    // have to come from elsewhere in the call.
    m.Column<&E::PeriodoFim>(QStringLiteral("PERIODO_FIM")).Required();
    m.Column<&E::Referencia>(QStringLiteral("REFERENCIA")).Precision(15, 2).Required();
    m.Column<&E::Valor>(QStringLiteral("VALOR")).Precision(15, 2).Required();
    MapText<&E::Incidencia>(m, QStringLiteral("INCIDENCIA"), 1);
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    // The company is stored on the row itself although the employee also has one. Nothing in this
    // mapping makes the two agree, so code that creates an item has to set both consistently.
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
    MapAssociation<&E::Funcionario>(m, QStringLiteral("FUNCIONARIO_ID"));
    // The transfer record brings only VerbaCodigo, so the code must be resolved to a TYelSyncVerba
    // before the item can be stored. Unlike the employee's codes, this link is required.
    MapAssociation<&E::Verba>(m, QStringLiteral("VERBA_ID"));
}

void TYelSyncFuncionarioDependente::Map(TEntityMap<TYelSyncFuncionarioDependente> &m)
{
    using E = TYelSyncFuncionarioDependente;
    MapTable(m, QStringLiteral("TB_FUNCIONARIO_DEPENDENTE"));
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 2);
    MapText<&E::Nome>(m, QStringLiteral("NOME"), 100);
    // Required here but nullable for the employee. The transfer record leaves the date null when
    // the client omits it, so a value is needed before storing.
    m.Column<&E::NascimentoData>(QStringLiteral("NASCIMENTO_DATA")).Required();
    MapText<&E::ParentescoCodigo>(m, QStringLiteral("PARENTESCO_CODIGO"), 2);
    MapText<&E::Sexo>(m, QStringLiteral("SEXO"), 1);
    MapText<&E::Documento>(m, QStringLiteral("DOCUMENTO"), 20);
    MapText<&E::Cpf>(m, QStringLiteral("CPF"), 11);
    // Declared without a length: the default text length.
    MapText<&E::DepIr>(m, QStringLiteral("DEP_IR"), 255);
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
    // The owning end of the employee's Dependentes list: this member has to be set for a dependant
    // to belong to anyone.
    MapAssociation<&E::Funcionario>(m, QStringLiteral("FUNCIONARIO_ID"));
}

void TYelSyncFuncionarioParcelamento::Map(TEntityMap<TYelSyncFuncionarioParcelamento> &m)
{
    using E = TYelSyncFuncionarioParcelamento;
    MapTable(m, QStringLiteral("TB_FUNCIONARIO_PARCELAMENTO"));
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 4);
    // As with the dependant's birth date, an omitted DataInicio arrives as a null date and cannot
    // be stored in this required column.
    m.Column<&E::DataInicio>(QStringLiteral("DATA_INICIO")).Required();
    MapText<&E::Situacao>(m, QStringLiteral("SITUACAO"), 1);
    m.Column<&E::ParcelaQtd>(QStringLiteral("PARCELA_QTD")).Required();
    m.Column<&E::ParcelaValor>(QStringLiteral("PARCELA_VALOR")).Precision(15, 2).Required();
    m.Column<&E::Ativo>(QStringLiteral("ATIVO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
    MapAssociation<&E::Funcionario>(m, QStringLiteral("FUNCIONARIO_ID"));
    // Resolved from the VerbaCodigo of the transfer record, as for the financial items.
    MapAssociation<&E::Verba>(m, QStringLiteral("VERBA_ID"));
}

void TYelSyncLog::Map(TEntityMap<TYelSyncLog> &m)
{
    using E = TYelSyncLog;
    // The key comes from tb_log_id_seq; the client's own text Id from TYelSyncLogDTO has no column
    // in this table.
    MapTable(m, QStringLiteral("TB_LOG"));
    m.Column<&E::DataHora>(QStringLiteral("DATA_HORA")).Required();
    MapText<&E::Usuario>(m, QStringLiteral("USUARIO"), 20);
    MapText<&E::Tabela>(m, QStringLiteral("TABELA"), 50);
    // TYelSyncLogDTO carries the table's name and display name in a single text, as in
    // "TB_CARGO|Cargos", while here each has a column. This one is required too, so it needs a
    // value even when the client sends no display name.
    MapText<&E::Alias>(m, QStringLiteral("ALIAS"), 100);
    m.Column<&E::Operacao>(QStringLiteral("OPERACAO")).Required();
    MapText<&E::OperacaoTipo>(m, QStringLiteral("OPERACAO_TIPO"), 15);
    MapText<&E::Codigo>(m, QStringLiteral("CODIGO"), 50);
    // Both long texts are declared with 65535 characters, far above the 255 of the default text
    // length.
    MapText<&E::Dados>(m, QStringLiteral("DADOS"), 65535);
    MapText<&E::OutrasInformacoes>(m, QStringLiteral("OUTRAS_INFORMACOES"), 65535);
    // Has no counterpart in TYelSyncLogDTO, so its value never comes from the client's entry.
    m.Column<&E::Processado>(QStringLiteral("PROCESSADO")).Required();
    MapAssociation<&E::Empresa>(m, QStringLiteral("EMPRESA_ID"));
}

// Has to run before anything looks these classes up in TEntityCatalog. A new entity needs its own
// line here as well as a Map function.
void RegisterYelSyncEntities()
{
    TEntityCatalog::Register<TYelSyncEmpresa>();
    TEntityCatalog::Register<TYelSyncFilial>();
    TEntityCatalog::Register<TYelSyncLotacao>();
    TEntityCatalog::Register<TYelSyncCargo>();
    TEntityCatalog::Register<TYelSyncVerba>();
    TEntityCatalog::Register<TYelSyncLocalTrabalho>();
    TEntityCatalog::Register<TYelSyncConvenioBanco>();
    TEntityCatalog::Register<TYelSyncSindicato>();
    // The entry funcionarioDescriptor() looks for: without it, reading any employee record raises.
    TEntityCatalog::Register<TYelSyncFuncionario>();
    TEntityCatalog::Register<TYelSyncFuncionarioFinanceiro>();
    TEntityCatalog::Register<TYelSyncFuncionarioDependente>();
    TEntityCatalog::Register<TYelSyncFuncionarioParcelamento>();
    TEntityCatalog::Register<TYelSyncLog>();
}

} // namespace YelSync
