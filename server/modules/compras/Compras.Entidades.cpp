/*
 * Ties the purchasing classes to their tables, columns, keys and links. The Map functions build on
 * five small helpers that keep the table, key, association and number settings alike, and
 * RegisterComprasEntities puts the classes into the entity catalog. TFornecedor is the centre: it
 * points to its person, company type, size, representative and proofs, and holds lists of accounts
 * and technicians. A list's foreign key is named in the parent's Map and has no member in the
 * child class, so a child table's columns are found in two places.
 */
#include "Compras.Entidades.h"

using namespace Tarvik;

namespace Compras {

namespace {

// Names the schema and both models in one place. Because Qen is named too, these tables are also
// part of what the Qen module maps and brings up to date.
template <class E> void MapTable(TEntityMap<E> &m, const QString &table)
{
    m.Table(table).Schema(QStringLiteral("compras")).Model(QStringLiteral("Compras")).Model(QStringLiteral("Qen"));
}

// E must have a member Id. Length 36 fits a GUID written with hyphens: 32 hexadecimal digits and 4
// hyphens. The word template is needed in the call because the type of m depends on E.
template <class E> void MapGuidKey(TEntityMap<E> &m)
{
    m.template Key<&E::Id>(QStringLiteral("ID")).Length(36).Guid();
}

// Associations load on first use and cascade everything but removal.
template <auto M> TAssociationMap MapAssociation(auto &m, const QString &column)
{
    // Returned so that a caller can add to it, as TFornecedor does with Required() for the company
    // type and size. Without that addition the link may be empty.
    TAssociationMap association = m.template Association<M>(column);
    association.Cascade(CascadeAllButRemove());
    return association;
}

// Financial indices: three integer digits and two decimals.
template <auto M> void MapIndice(auto &m, const QString &column)
{
    // Five digits in all, two of them after the point, so the largest value is 999.99.
    m.template Column<M>(column).Precision(5, 2);
}

// Amounts of money, up to thirteen integer digits.
template <auto M> void MapValor(auto &m, const QString &column)
{
    // Fifteen digits in all, so the largest value is 9,999,999,999,999.99.
    m.template Column<M>(column).Precision(15, 2);
}

} // namespace

// There is no MapGuidKey call because the key belongs to the inherited account: CONTA_BANCARIA_ID
// links this row to its base row. The supplier's column, FORNECEDOR_ID, comes from the list
// ContasBancarias in TFornecedor::Map.
void TFornecedorContaBancaria::Map(TEntityMap<TFornecedorContaBancaria> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_CONTA_BANCARIA"));
    m.Joined<Comum::TContaBancaria>(QStringLiteral("CONTA_BANCARIA_ID"));
}

// Name and CPF are required; the data of the identity document may be missing.
void TFornecedorResponsavelCadastro::Map(TEntityMap<TFornecedorResponsavelCadastro> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_RESPONSAVEL_CADASTRO"));
    MapGuidKey(m);
    m.Column<&TFornecedorResponsavelCadastro::Nome>(QStringLiteral("NOME")).Length(100).Required();
    // A CPF has 11 digits, so it fits only without punctuation: 000.000.000-00 would take 14
    // characters.
    m.Column<&TFornecedorResponsavelCadastro::Cpf>(QStringLiteral("CPF")).Length(11).Required();
    m.Column<&TFornecedorResponsavelCadastro::Rg>(QStringLiteral("RG"));
    m.Column<&TFornecedorResponsavelCadastro::OrgaoExpedidor>(QStringLiteral("ORGAO_EXPEDIDOR"));
    m.Column<&TFornecedorResponsavelCadastro::UfRg>(QStringLiteral("UF_RG")).Length(2);
    m.Column<&TFornecedorResponsavelCadastro::DataExpedicaoRg>(QStringLiteral("DATA_EXPEDICAO_RG"));
}

// Each column is required here, so a representative cannot be saved without a post and a start
// date.
void TFornecedorRepresentante::Map(TEntityMap<TFornecedorRepresentante> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_REPRESENTANTE"));
    MapGuidKey(m);
    m.Column<&TFornecedorRepresentante::Nome>(QStringLiteral("NOME")).Length(100).Required();
    m.Column<&TFornecedorRepresentante::Cpf>(QStringLiteral("CPF")).Length(11).Required();
    m.Column<&TFornecedorRepresentante::Cargo>(QStringLiteral("CARGO")).Length(100).Required();
    m.Column<&TFornecedorRepresentante::DataInicio>(QStringLiteral("DATA_INICIO")).Required();
}

// None of the columns mapped here is marked required, so a qualification needs only its key and
// its technician. The technician's column, TECNICO_ID, comes from the list CapacidadesTecnicas in
// TProfissionalTecnico::Map.
void TTecnicoCapacidade::Map(TEntityMap<TTecnicoCapacidade> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_TECNICO_CAPACIDADE"));
    MapGuidKey(m);
    m.Column<&TTecnicoCapacidade::InstituicaoCertificadora>(QStringLiteral("INSTITUICAO_CERTIFICADORA")).Length(100);
    m.Column<&TTecnicoCapacidade::UfCertificadora>(QStringLiteral("UF_CERTIFICADORA")).Length(2);
    m.Column<&TTecnicoCapacidade::NaturezaCapacitacao>(QStringLiteral("NATUREZA_CAPACITACAO"));
    m.Column<&TTecnicoCapacidade::NumCertificado>(QStringLiteral("NUM_CERTIFICAO"));
    m.Column<&TTecnicoCapacidade::DataEmissaoCertificado>(QStringLiteral("DATA_CERTIFICADO"));
    m.Column<&TTecnicoCapacidade::CertificadoArquivo>(QStringLiteral("CERTIFICADO_ARQUIVO"));
}

// Follows the same pattern as the qualifications: TECNICO_ID comes from the list
// EntidadesProfissionais, and the body, its state and the registration number may be left out.
void TEntidadeProfissional::Map(TEntityMap<TEntidadeProfissional> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_TECNICO_ENTIDADE_PROFISSIONAL"));
    MapGuidKey(m);
    m.Column<&TEntidadeProfissional::Entidade>(QStringLiteral("ENTIDADE")).Length(100);
    m.Column<&TEntidadeProfissional::Uf>(QStringLiteral("UF")).Length(2);
    m.Column<&TEntidadeProfissional::NumRegistro>(QStringLiteral("NUM_REGISTRO"));
}

// TECNICO_ID in the unique pair is not a member of this class. It must match the column name given
// to the list AtestadosAptidao in TProfissionalTecnico::Map, so rename both together. By the pair,
// technicians A and B may each hold a certificate from CNPJ X, but a second one from X for A is
// refused.
void TAtestadoAptidao::Map(TEntityMap<TAtestadoAptidao> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_TECNICO_ATESTADO_APTIDAO"));
    // One issuing body signs certificates for many technicians: the CNPJ recurs across them.
    m.Unique({QStringLiteral("TECNICO_ID"), QStringLiteral("CNPJ")});
    MapGuidKey(m);
    m.Column<&TAtestadoAptidao::Entidade>(QStringLiteral("ENTIDADE")).Length(100);
    m.Column<&TAtestadoAptidao::Uf>(QStringLiteral("UF")).Length(2);
    // A CNPJ has 14 characters without punctuation; 00.000.000/0000-00 would take 18. It is
    // required, so each certificate has a value for the unique pair.
    m.Column<&TAtestadoAptidao::Cnpj>(QStringLiteral("CNPJ")).Length(14).Required();
    m.Column<&TAtestadoAptidao::DataExpedicao>(QStringLiteral("DATA_EXPEDICAO"));
    m.Column<&TAtestadoAptidao::AtestadoAptidaoArquivo>(QStringLiteral("ATESTADO_APTIDAO_ARQUIVO"));
}

// Joins the technician to one economic activity and three lists of evidence. Name, schooling and
// both aptitude descriptions have to be filled in before saving.
void TProfissionalTecnico::Map(TEntityMap<TProfissionalTecnico> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_TECNICO"));
    MapGuidKey(m);
    m.Column<&TProfissionalTecnico::Nome>(QStringLiteral("NOME")).Length(100).Required();
    m.Column<&TProfissionalTecnico::Escolaridade>(QStringLiteral("ESCOLARIDADE")).Required();
    m.Column<&TProfissionalTecnico::DescricaoAptidao01>(QStringLiteral("DESCRICAO_APTIDAO_01")).Required();
    m.Column<&TProfissionalTecnico::DescricaoAptidao02>(QStringLiteral("DESCRICAO_APTIDAO_02")).Required();
    // Not marked required, so a technician may be saved without an activity.
    MapAssociation<&TProfissionalTecnico::AtividadeCnae>(m, QStringLiteral("ATIVIDADE_CNAE_ID"));
    // The technician's certificates outlive it.
    m.List<&TProfissionalTecnico::CapacidadesTecnicas>(QStringLiteral("TECNICO_ID")).Required().Cascade(CascadeAllButRemove());
    // The three lists share a column name without colliding, because TECNICO_ID is a separate
    // column in each child table.
    m.List<&TProfissionalTecnico::EntidadesProfissionais>(QStringLiteral("TECNICO_ID")).Required().Cascade(CascadeAllButRemove());
    m.List<&TProfissionalTecnico::AtestadosAptidao>(QStringLiteral("TECNICO_ID")).Required().Cascade(CascadeAllButRemove());
}

// A lookup of regularity kinds that TFornecedorProvaRegularidade points to. The 36 on the
// description limits its text and is unrelated to the key's length.
void TTipoRegularidadeFiscal::Map(TEntityMap<TTipoRegularidadeFiscal> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_TIPO_REGULARIDADE"));
    MapGuidKey(m);
    m.Column<&TTipoRegularidadeFiscal::Descricao>(QStringLiteral("DESCRICAO")).Length(36).Required();
}

// The proof's own columns are all required, including the judicial description and the decision
// date, while the link to its kind may be empty.
void TFornecedorProvaRegularidade::Map(TEntityMap<TFornecedorProvaRegularidade> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_PROVA_REGULARIDADE"));
    MapGuidKey(m);
    m.Column<&TFornecedorProvaRegularidade::Tipo>(QStringLiteral("TIPO")).Length(20).Required();
    m.Column<&TFornecedorProvaRegularidade::CodigoControle>(QStringLiteral("CODIGO_CONTROLE")).Length(20).Required();
    m.Column<&TFornecedorProvaRegularidade::DataEmissao>(QStringLiteral("DATA_EMISSAO")).Required();
    m.Column<&TFornecedorProvaRegularidade::DescricaoCertidaoJudicial>(QStringLiteral("DESCRICAO_CERTIDAO_JUDICIAL")).Required();
    m.Column<&TFornecedorProvaRegularidade::DataDecisao>(QStringLiteral("DATA_DECISAO")).Required();
    m.Column<&TFornecedorProvaRegularidade::DataValidade>(QStringLiteral("DATA_VALIDADE")).Required();
    m.Column<&TFornecedorProvaRegularidade::Arquivo>(QStringLiteral("ARQUIVO")).Required();
    MapAssociation<&TFornecedorProvaRegularidade::TipoRegularidade>(m, QStringLiteral("TIPO_REGULARIDADE_ID"));
}

// The CNPJ is unique over the whole table, not per parent as in TAtestadoAptidao, so a taxpayer
// has a single registration proof here. Both registration numbers and the three document files are
// required.
void TFornecedorProvaInscricaoContribuinte::Map(TEntityMap<TFornecedorProvaInscricaoContribuinte> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_PROVA_INSCRICAO_CONTRIBUINTE"));
    m.Unique({QStringLiteral("CNPJ")});
    MapGuidKey(m);
    m.Column<&TFornecedorProvaInscricaoContribuinte::Cnpj>(QStringLiteral("CNPJ")).Length(14).Required();
    // The text is the stored column name. The schema update adds columns the database lacks, so
    // changing the text would bring a new column and leave the old data behind under the old name.
    m.Column<&TFornecedorProvaInscricaoContribuinte::InscricaoMunicipal>(QStringLiteral("INSCRICAO_MUNICPAL")).Required();
    m.Column<&TFornecedorProvaInscricaoContribuinte::InscricaoEstadual>(QStringLiteral("INSCRICAO_ESTADUAL")).Required();
    m.Column<&TFornecedorProvaInscricaoContribuinte::ArquivoCnpj>(QStringLiteral("ARQUIVO_CNPJ")).Required();
    m.Column<&TFornecedorProvaInscricaoContribuinte::ArquivoInscricaoEstadual>(QStringLiteral("ARQUIVO_INSC_ESTADUAL")).Required();
    m.Column<&TFornecedorProvaInscricaoContribuinte::ArquivoInscricaoMunicipal>(QStringLiteral("ARQUIVO_INSC_MUNICIPAL")).Required();
}

// The base table of a joined hierarchy: the GUID key and the common columns live here, and
// TTipoEmpresaAnexo adds a row in its own table that refers to this one.
void TFornecedorAnexo::Map(TEntityMap<TFornecedorAnexo> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_ANEXO"));
    m.InheritanceRoot();
    MapGuidKey(m);
    m.Column<&TFornecedorAnexo::Tipo>(QStringLiteral("TIPO")).Length(30).Required();
    m.Column<&TFornecedorAnexo::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    m.Column<&TFornecedorAnexo::Arquivo>(QStringLiteral("ARQUIVO")).Required();
}

// Maps nothing but the link to the base row. The company type's column comes from the list Anexos
// in TTipoEmpresa::Map.
void TTipoEmpresaAnexo::Map(TEntityMap<TTipoEmpresaAnexo> &m)
{
    MapTable(m, QStringLiteral("TB_TIPO_EMPRESA_ANEXO"));
    m.Joined<TFornecedorAnexo>(QStringLiteral("FORNECEDOR_ANEXO_ID"));
}

void TTipoEmpresa::Map(TEntityMap<TTipoEmpresa> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR_TIPO_EMPRESA"));
    MapGuidKey(m);
    m.Column<&TTipoEmpresa::Descricao>(QStringLiteral("DESCRICAO")).Required();
    // There is no Cascade call, unlike in the technician's lists, so the mapper's default for
    // lists applies. Required means that an attachment row always carries its company type.
    m.List<&TTipoEmpresa::Anexos>(QStringLiteral("FORNECEDOR_TIPO_EMPRESA_ID")).Required();
}

// A supplier may be saved before its responsible person, representative and proofs are known,
// since those links are not required. Company type and size, both registration numbers, the
// accounting statement and the negative certificate's kind, issuer and number must be there from
// the start.
void TFornecedor::Map(TEntityMap<TFornecedor> &m)
{
    MapTable(m, QStringLiteral("TB_FORNECEDOR"));
    // One supplier per person; company types and sizes are shared by many suppliers.
    m.Unique({QStringLiteral("PESSOA_ID")});
    MapGuidKey(m);
    m.Column<&TFornecedor::InscricaoMunicipal>(QStringLiteral("INSCRICAO_MUNICPAL")).Required();
    m.Column<&TFornecedor::InscricaoEstadual>(QStringLiteral("INSCRICAO_ESTADUAL")).Required();
    m.Column<&TFornecedor::UltimoBalancoPatrimonial>(QStringLiteral("ULTIMO_BALANCO_PATRIMONIAL"));
    m.Column<&TFornecedor::UltimoBalancoPatrimonialArquivo>(QStringLiteral("ULTIMO_BALANCO_PATRIMONIAL_ARQUIVO"));
    m.Column<&TFornecedor::DemonstracaoContabil>(QStringLiteral("DEMONSTRACAO_CONTABIL")).Required();
    // The statement's date and file may be missing although its text is required. The negative
    // certificate below follows the same rule for its dates and file.
    m.Column<&TFornecedor::DemonstracaoContabilDataElaboracao>(QStringLiteral("DEMONSTRACAO_CONTABIL_DATA_ELABORACAO"));
    m.Column<&TFornecedor::DemonstracaoContabilArquivo>(QStringLiteral("DEMONSTRACAO_CONTABIL_ARQUIVO"));
    m.Column<&TFornecedor::CertidaoNegativaTipo>(QStringLiteral("CERTIDAO_NEGATIVA_TIPO")).Required();
    m.Column<&TFornecedor::CertidaoNegativaOrgaoExpedidor>(QStringLiteral("CERTIDAO_NEGATIVA_ORGAO_EXPEDIDOR")).Required();
    m.Column<&TFornecedor::CertidaoNegativaNumero>(QStringLiteral("CERTIDAO_NEGATIVA_NUMERO")).Required();
    m.Column<&TFornecedor::CertidaoNegativaDataExpedicao>(QStringLiteral("CERTIDAO_NEGATIVA_DATA_EXPEDICAO"));
    m.Column<&TFornecedor::CertidaoNegativaDataValidade>(QStringLiteral("CERTIDAO_NEGATIVA_DATA_VALIDADE"));
    m.Column<&TFornecedor::CertidaoNegativaArquivo>(QStringLiteral("CERTIDAO_NEGATIVA_ARQUIVO"));
    m.Column<&TFornecedor::Compromisso>(QStringLiteral("COMPROMISSO"));
    m.Column<&TFornecedor::Garantia>(QStringLiteral("GARANTIA"));
    // The financial indices are not marked required, so a supplier can be stored before they are
    // worked out.
    MapIndice<&TFornecedor::IndiceLiquidez>(m, QStringLiteral("INDICE_LIQUIDEZ"));
    m.Column<&TFornecedor::IndiceLiquidezMesAno>(QStringLiteral("INDICE_LIQUIDEZ_MES_ANO"));
    MapIndice<&TFornecedor::IndiceEndividamanto>(m, QStringLiteral("INDICE_ENDIVIDAMENTO"));
    MapIndice<&TFornecedor::IndiceEndividamantoMesAno>(m, QStringLiteral("INDICE_ENDIVIDAMENTO_MES_ANO"));
    MapIndice<&TFornecedor::IndiceLiquidezCorrente>(m, QStringLiteral("INDICE_LIQUIDEZ_CORRENTE"));
    MapIndice<&TFornecedor::IndiceLiquidezCorrenteMesAno>(m, QStringLiteral("INDICE_LIQUIDEZ_CORRENTE_MES_ANO"));
    MapIndice<&TFornecedor::IndiceSolvenciaGeral>(m, QStringLiteral("INDICE_SOLVENCIA_GERAL"));
    MapIndice<&TFornecedor::IndiceSolvenciaGeralMesAno>(m, QStringLiteral("INDICE_SOLVENCIA_GERAL_MES_ANO"));
    // Money goes through MapValor because the precision of MapIndice would stop at 999.99.
    MapValor<&TFornecedor::CapitalRegistrado>(m, QStringLiteral("CAPITAL_REGISTRADO"));
    MapValor<&TFornecedor::CapitalIntegralizado>(m, QStringLiteral("CAPITAL_INTEGRALIZADO"));
    MapValor<&TFornecedor::PatrimonioLiquido>(m, QStringLiteral("PATRIMONIO_LIQUIDO"));
    MapIndice<&TFornecedor::LiquidezGeral>(m, QStringLiteral("LIQUIDEZ_GERAL"));
    MapIndice<&TFornecedor::LiquidezCorrente>(m, QStringLiteral("LIQUIDEZ_CORRENTE"));
    MapIndice<&TFornecedor::NivelEndividamento>(m, QStringLiteral("NIVEL_ENDIVIDAMENTO"));
    MapAssociation<&TFornecedor::TipoEmpresa>(m, QStringLiteral("TIPO_EMPRESA_ID")).Required();
    MapAssociation<&TFornecedor::PorteEmpresa>(m, QStringLiteral("PORTE_EMPRESA_ID")).Required();
    // May be null. PostgreSQL by default treats nulls in a unique constraint as distinct, so the
    // one-per-person rule applies once a person is set.
    MapAssociation<&TFornecedor::Pessoa>(m, QStringLiteral("PESSOA_ID"));
    // The column is placed in TB_FORNECEDOR_CONTA_BANCARIA, so the common account table stays free
    // of supplier data.
    m.List<&TFornecedor::ContasBancarias>(QStringLiteral("FORNECEDOR_ID")).Required();
    MapAssociation<&TFornecedor::ResponsavelCadastro>(m, QStringLiteral("RESPONSAVEL_CADASTRO_ID"));
    MapAssociation<&TFornecedor::Representante>(m, QStringLiteral("REPRESENTANTE_ID"));
    m.List<&TFornecedor::Tecnicos>(QStringLiteral("FORNECEDOR_ID")).Required();
    // The supplier's row holds the key of the proof, so it has at most one of each kind of proof;
    // keeping several would take a list instead.
    MapAssociation<&TFornecedor::ProvaRegularidade>(m, QStringLiteral("PROVA_REGULARIDADE_ID"));
    MapAssociation<&TFornecedor::ProvaInscricaoContribuinte>(m, QStringLiteral("PROVA_INSCRICAO_CONTRIBUINTE_ID"));
}

// Covers each class mapped above. A new class needs its own line here, or the Compras and Qen
// models will lack its table. The Comum classes used as a base or as link targets (TContaBancaria,
// TCnae, TPessoa, TPorteEmpresa) are not registered here.
void RegisterComprasEntities()
{
    TEntityCatalog::Register<TFornecedorContaBancaria>();
    TEntityCatalog::Register<TFornecedorResponsavelCadastro>();
    TEntityCatalog::Register<TFornecedorRepresentante>();
    TEntityCatalog::Register<TTecnicoCapacidade>();
    TEntityCatalog::Register<TEntidadeProfissional>();
    TEntityCatalog::Register<TAtestadoAptidao>();
    TEntityCatalog::Register<TProfissionalTecnico>();
    TEntityCatalog::Register<TTipoRegularidadeFiscal>();
    TEntityCatalog::Register<TFornecedorProvaRegularidade>();
    TEntityCatalog::Register<TFornecedorProvaInscricaoContribuinte>();
    TEntityCatalog::Register<TFornecedorAnexo>();
    TEntityCatalog::Register<TTipoEmpresaAnexo>();
    TEntityCatalog::Register<TTipoEmpresa>();
    TEntityCatalog::Register<TFornecedor>();
}

} // namespace Compras
