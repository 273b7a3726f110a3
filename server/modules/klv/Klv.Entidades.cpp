/*
 * Describes the tables of model "Klv" to the persistence layer. The static Map of a class names
 * its table, key, columns and links; RegisterKlvEntities then registers the logo class apart and
 * hands the list from KlvModelClasses to the mapping explorer. Keys come from a named sequence or
 * are natural, set by the caller. A field mapped as an association is reached as an object, while
 * a plain id column leaves it to the caller to look up the other record and to save the two in the
 * right order.
 */
#include "Klv.Entidades.h"

#include "Tarvik.Persistence.Explorer.h"

using namespace Tarvik;

namespace Klv {

namespace {

// Puts a table in schema klv and model Klv at once. TParametroLogomarca names its table directly
// and so gets neither.
template <class E> void MapTable(TEntityMap<E> &m, const QString &table)
{
    m.Table(table).Schema(QStringLiteral("klv")).Model(QStringLiteral("Klv"));
}

} // namespace

// One row holds the dates, the calculation base, five charge slots and the cancellation data. The
// activities are rows of a child table, and the type and the taxpayer are links.
void TAlvara::Map(TEntityMap<TAlvara> &m)
{
    MapTable(m, QStringLiteral("TB_ALVARA"));
    // The sequence name is the table name plus _PK, the pattern of most maps here. It is a plain
    // string, so a misspelling compiles and shows up later, when a key is drawn.
    m.Key<&TAlvara::IdAlvara>(QStringLiteral("ID_ALVARA")).Sequence(QStringLiteral("TB_ALVARA_PK"));
    m.Column<&TAlvara::DataLancamento>(QStringLiteral("DATA_LANCAMENTO")).Required();
    m.Column<&TAlvara::DataVencimento>(QStringLiteral("DATA_VENCIMENTO")).Required();
    m.Column<&TAlvara::DataInicio>(QStringLiteral("DATA_INICIO")).Required();
    m.Column<&TAlvara::DataFim>(QStringLiteral("DATA_FIM")).Required();
    m.Column<&TAlvara::Observacao>(QStringLiteral("OBSERVACAO"));
    // Fifteen digits with two decimals hold up to 9,999,999,999,999.99. The base inside a charge
    // slot has ten digits and ends at 99,999,999.99.
    m.Column<&TAlvara::BaseCalculo>(QStringLiteral("BASE_CALCULO")).Precision(15, 2);
    m.Column<&TAlvara::QtdImpressao>(QStringLiteral("QTD_IMPRESSAO"));
    m.Column<&TAlvara::HorarioFuncionamentoSem>(QStringLiteral("HORARIO_FUNCIONAMENTO_SEM")).Length(31);
    m.Column<&TAlvara::HorarioFuncionamentoSab>(QStringLiteral("HORARIO_FUNCIONAMENTO_SAB")).Length(31);
    m.Column<&TAlvara::HorarioFuncionamentoDom>(QStringLiteral("HORARIO_FUNCIONAMENTO_DOM")).Length(31);
    // Optional here, while TContribuinte and TIptuLote require their status, so code that reads a
    // licence must allow for an empty one.
    m.Column<&TAlvara::Status>(QStringLiteral("STATUS")).Length(1);
    // The date and the reason are both optional, and the mapping ties them neither to each other
    // nor to STATUS. Code that cancels a licence must keep the three in step.
    m.Column<&TAlvara::CancelamentoData>(QStringLiteral("CANCELAMENTO_DATA"));
    m.Column<&TAlvara::CancelamentoMotivo>(QStringLiteral("CANCELAMENTO_MOTIVO")).Length(255);
    // First of five numbered slots with the same columns. A slot is not a row of its own: a sixth
    // charge would need new columns, and an unused slot stays empty.
    m.Column<&TAlvara::Rec1TipoReceita>(QStringLiteral("REC1_TIPO_RECEITA")).Length(10);
    m.Column<&TAlvara::Rec1TipoValor>(QStringLiteral("REC1_TIPO_VALOR")).Length(1);
    m.Column<&TAlvara::Rec1BaseCalculo>(QStringLiteral("REC1_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TAlvara::Rec1Referencia>(QStringLiteral("REC1_REFERENCIA")).Precision(10, 2);
    // The charge gets the wider column, with thirteen whole digits against eight for the base and
    // the reference of the slot.
    m.Column<&TAlvara::Rec1Valor>(QStringLiteral("REC1_VALOR")).Precision(15, 2);
    m.Column<&TAlvara::Rec2TipoReceita>(QStringLiteral("REC2_TIPO_RECEITA")).Length(10);
    m.Column<&TAlvara::Rec2TipoValor>(QStringLiteral("REC2_TIPO_VALOR")).Length(1);
    m.Column<&TAlvara::Rec2BaseCalculo>(QStringLiteral("REC2_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TAlvara::Rec2Referencia>(QStringLiteral("REC2_REFERENCIA")).Precision(10, 2);
    m.Column<&TAlvara::Rec2Valor>(QStringLiteral("REC2_VALOR")).Precision(15, 2);
    m.Column<&TAlvara::Rec3TipoReceita>(QStringLiteral("REC3_TIPO_RECEITA")).Length(10);
    m.Column<&TAlvara::Rec3TipoValor>(QStringLiteral("REC3_TIPO_VALOR")).Length(1);
    m.Column<&TAlvara::Rec3BaseCalculo>(QStringLiteral("REC3_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TAlvara::Rec3Referencia>(QStringLiteral("REC3_REFERENCIA")).Precision(10, 2);
    m.Column<&TAlvara::Rec3Valor>(QStringLiteral("REC3_VALOR")).Precision(15, 2);
    m.Column<&TAlvara::Rec4TipoReceita>(QStringLiteral("REC4_TIPO_RECEITA")).Length(10);
    m.Column<&TAlvara::Rec4TipoValor>(QStringLiteral("REC4_TIPO_VALOR")).Length(1);
    m.Column<&TAlvara::Rec4BaseCalculo>(QStringLiteral("REC4_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TAlvara::Rec4Referencia>(QStringLiteral("REC4_REFERENCIA")).Precision(10, 2);
    m.Column<&TAlvara::Rec4Valor>(QStringLiteral("REC4_VALOR")).Precision(15, 2);
    m.Column<&TAlvara::Rec5TipoReceita>(QStringLiteral("REC5_TIPO_RECEITA")).Length(10);
    m.Column<&TAlvara::Rec5TipoValor>(QStringLiteral("REC5_TIPO_VALOR")).Length(1);
    m.Column<&TAlvara::Rec5BaseCalculo>(QStringLiteral("REC5_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TAlvara::Rec5Referencia>(QStringLiteral("REC5_REFERENCIA")).Precision(10, 2);
    m.Column<&TAlvara::Rec5Valor>(QStringLiteral("REC5_VALOR")).Precision(15, 2);
    // Stored beside the slots, not derived from them. If a slot value changes, this column keeps
    // its old figure until it too is written.
    m.Column<&TAlvara::ValorTotalReceitas>(QStringLiteral("VALOR_TOTAL_RECEITAS")).Precision(15, 2);
    // The slot ids stand apart from the other slot columns, so adding a slot means editing two
    // places. They are plain columns, and the mapping loads no linked record for them.
    m.Column<&TAlvara::Rec1Id>(QStringLiteral("REC1_ID"));
    m.Column<&TAlvara::Rec2Id>(QStringLiteral("REC2_ID"));
    m.Column<&TAlvara::Rec3Id>(QStringLiteral("REC3_ID"));
    m.Column<&TAlvara::Rec4Id>(QStringLiteral("REC4_ID"));
    m.Column<&TAlvara::Rec5Id>(QStringLiteral("REC5_ID"));
    // No cascade is named on these two links, so have the type and the taxpayer stored before the
    // licence that points to them.
    m.Association<&TAlvara::TipoAlvara>(QStringLiteral("ID_TIPO_ALVARA")).Required();
    m.Association<&TAlvara::Contribuinte>(QStringLiteral("ID_CONTRIBUINTE")).Required();
    // The reverse side of TAlvaraCnae::Alvara, which holds the foreign key in ALVARA_ID. An item
    // added to the list needs its Alvara set as well, because the column is on that side.
    m.List<&TAlvara::Cnaes>().MappedBy<&TAlvaraCnae::Alvara>();
}

// Keeps the code and description of an activity as text of its own instead of a link to TCnae, so
// a later edit in TI_CNAE does not change what an existing licence shows.
void TAlvaraCnae::Map(TEntityMap<TAlvaraCnae> &m)
{
    MapTable(m, QStringLiteral("TB_ALVARA_CNAE"));
    m.Key<&TAlvaraCnae::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_ALVARA_CNAE_PK"));
    // Nine characters, the width of SUBCLASSE in TI_CNAE; a longer code must be shortened before
    // it is stored.
    m.Column<&TAlvaraCnae::Cnae>(QStringLiteral("CNAE")).Length(9).Required();
    m.Column<&TAlvaraCnae::Descricao>(QStringLiteral("DESCRICAO")).Length(200).Required();
    m.Column<&TAlvaraCnae::Principal>(QStringLiteral("PRINCIPAL")).Length(1).Required();
    // Required, so an activity cannot be stored on its own; the licence needs a key first.
    m.Association<&TAlvaraCnae::Alvara>(QStringLiteral("ALVARA_ID")).Required();
}

void TAlvaraTipo::Map(TEntityMap<TAlvaraTipo> &m)
{
    MapTable(m, QStringLiteral("TB_ALVARA_TIPO"));
    // The words are in the opposite order to the class name. TB_ALVARA uses this same spelling for
    // its link column, so joins read ID_TIPO_ALVARA on both sides.
    m.Key<&TAlvaraTipo::IdTipoAlvara>(QStringLiteral("ID_TIPO_ALVARA")).Sequence(QStringLiteral("TB_ALVARA_TIPO_PK"));
    m.Column<&TAlvaraTipo::Descricao>(QStringLiteral("DESCRICAO")).Length(50).Required();
}

void TBairro::Map(TEntityMap<TBairro> &m)
{
    MapTable(m, QStringLiteral("TB_BAIRRO"));
    m.Key<&TBairro::IdBairro>(QStringLiteral("ID_BAIRRO")).Sequence(QStringLiteral("TB_BAIRRO_PK"));
    m.Column<&TBairro::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    // A save of the district carries on to its city, so the two can be created together. Save is
    // the one cascade named here; removing a district does not ask for the removal of the city.
    m.Association<&TBairro::Cidade>(QStringLiteral("ID_CIDADE")).Required().Cascade(TCascadeType::Save);
}

void TCartorio::Map(TEntityMap<TCartorio> &m)
{
    MapTable(m, QStringLiteral("TB_CARTORIO"));
    // TItbi stores this key in a plain column, ID_CARTORIO, so there is no object to follow from a
    // transfer to its TCartorio.
    m.Key<&TCartorio::IdCartorio>(QStringLiteral("ID_CARTORIO")).Sequence(QStringLiteral("TB_CARTORIO_PK"));
    m.Column<&TCartorio::Nome>(QStringLiteral("NOME")).Length(100).Required();
}

void TCertidaoNegativa::Map(TEntityMap<TCertidaoNegativa> &m)
{
    MapTable(m, QStringLiteral("TB_CERTIDAO_NEGATIVA"));
    m.Key<&TCertidaoNegativa::IdCertidao>(QStringLiteral("ID_CERTIDAO")).Sequence(QStringLiteral("TB_CERTIDAO_NEGATIVA_PK"));
    // Required but not declared unique. A search by number should allow for several rows; the
    // single-row lookup is by ID_CERTIDAO.
    m.Column<&TCertidaoNegativa::NumeroCertidao>(QStringLiteral("NUMERO_CERTIDAO")).Required();
    // May be empty, so a test for expiry has to decide first what a certificate without this value
    // means.
    m.Column<&TCertidaoNegativa::Validade>(QStringLiteral("VALIDADE"));
    m.Column<&TCertidaoNegativa::Resultado>(QStringLiteral("RESULTADO")).Length(1).Required();
    m.Column<&TCertidaoNegativa::Legislacao>(QStringLiteral("LEGISLACAO"));
    // Must be filled before the first save and takes at most 32 characters. The mapping declares
    // no unique constraint on it, so whatever makes the code has to see to its uniqueness.
    m.Column<&TCertidaoNegativa::CodigoAutenticidade>(QStringLiteral("CODIGO_AUTENTICIDADE")).Length(32).Required();
    m.Column<&TCertidaoNegativa::DataHoraEmissao>(QStringLiteral("DATA_HORA_EMISSAO")).Required();
    // The user is stored as text of up to 20 characters, the width of the key in TI_USUARIO_CONF,
    // with no link to that table.
    m.Column<&TCertidaoNegativa::Usuario>(QStringLiteral("USUARIO")).Length(20).Required();
    m.Association<&TCertidaoNegativa::Contribuinte>(QStringLiteral("ID_CONTRIBUINTE")).Required();
}

// Other tables store this key as ID_CONTRIBUINTE: TAlvara, TCertidaoNegativa, TDam and THabite
// through associations, TIptuLancamento in a plain column. Its activities and representatives are
// child rows reached through the two lists at the end.
void TContribuinte::Map(TEntityMap<TContribuinte> &m)
{
    MapTable(m, QStringLiteral("TB_CONTRIBUINTE"));
    m.Key<&TContribuinte::IdContribuinte>(QStringLiteral("ID_CONTRIBUINTE")).Sequence(QStringLiteral("TB_CONTRIBUINTE_PK"));
    m.Column<&TContribuinte::Status>(QStringLiteral("STATUS")).Length(1).Required();
    m.Column<&TContribuinte::Tipo>(QStringLiteral("TIPO")).Length(1).Required();
    // Holds a bare CNPJ of 14 digits or a CPF of 11; a punctuated CNPJ has 18 characters and does
    // not fit. It is not declared unique, so two taxpayers may share a document.
    m.Column<&TContribuinte::CpfCnpj>(QStringLiteral("CPF_CNPJ")).Length(14).Required();
    m.Column<&TContribuinte::DataAbertura>(QStringLiteral("DATA_ABERTURA"));
    m.Column<&TContribuinte::RegimeTributacao>(QStringLiteral("REGIME_TRIBUTACAO")).Required();
    m.Column<&TContribuinte::PorteEmpresa>(QStringLiteral("PORTE_EMPRESA"));
    m.Column<&TContribuinte::Nome>(QStringLiteral("NOME")).Length(150).Required();
    m.Column<&TContribuinte::NomeFantasia>(QStringLiteral("NOME_FANTASIA")).Length(100);
    m.Column<&TContribuinte::InscricaoMunicipal>(QStringLiteral("INSCRICAO_MUNICIPAL")).Length(10);
    m.Column<&TContribuinte::InscricaoEstadual>(QStringLiteral("INSCRICAO_ESTADUAL")).Length(20);
    m.Column<&TContribuinte::InscricaoCadastroImob>(QStringLiteral("INSCRICAO_CADASTRO_IMOB")).Length(13);
    m.Column<&TContribuinte::OutroDocumento>(QStringLiteral("OUTRO_DOCUMENTO")).Length(30);
    // A NIT or PIS number has eleven digits, which leaves no room for dots or a dash.
    m.Column<&TContribuinte::NitPis>(QStringLiteral("NIT_PIS")).Length(11);
    m.Column<&TContribuinte::SimplesNacional>(QStringLiteral("SIMPLES_NACIONAL")).Length(1);
    m.Column<&TContribuinte::AutonomoComTll>(QStringLiteral("AUTONOMO_COM_TLL")).Length(1);
    m.Column<&TContribuinte::Observacao>(QStringLiteral("OBSERVACAO"));
    // Eight characters hold a CEP as digits alone: 12345678 fits, while 12345-678 has nine. Strip
    // the dash before saving.
    m.Column<&TContribuinte::Cep>(QStringLiteral("CEP")).Length(8).Required();
    m.Column<&TContribuinte::EnderecoNumero>(QStringLiteral("ENDERECO_NUMERO")).Length(20).Required();
    m.Column<&TContribuinte::EnderecoComplemento>(QStringLiteral("ENDERECO_COMPLEMENTO")).Length(50);
    m.Column<&TContribuinte::PagamentoBanco>(QStringLiteral("PAGAMENTO_BANCO")).Length(50);
    m.Column<&TContribuinte::PagamentoAgencia>(QStringLiteral("PAGAMENTO_AGENCIA")).Length(15);
    m.Column<&TContribuinte::PagamentoConta>(QStringLiteral("PAGAMENTO_CONTA")).Length(15);
    // This and the nine measures after it are optional. The area keeps two decimals and the counts
    // keep none, so an empty measure must be told apart from zero before it enters a calculation.
    m.Column<&TContribuinte::TllAreaComercial>(QStringLiteral("TLL_AREA_COMERCIAL")).Precision(15, 2);
    // A decimal column with no places after the point holds whole numbers: 12 is kept as it is,
    // 12.5 is not.
    m.Column<&TContribuinte::TllNumeroEmpregados>(QStringLiteral("TLL_NUMERO_EMPREGADOS")).Precision(15, 0);
    m.Column<&TContribuinte::TllHoteisNumeroQuartos>(QStringLiteral("TLL_HOTEIS_NUMERO_QUARTOS")).Precision(15, 0);
    m.Column<&TContribuinte::TllHospitaisNumeroLeitos>(QStringLiteral("TLL_HOSPITAIS_NUMERO_LEITOS")).Precision(15, 0);
    m.Column<&TContribuinte::TllBarbeiroNumeroCadeiras>(QStringLiteral("TLL_BARBEIRO_NUMERO_CADEIRAS")).Precision(15, 0);
    m.Column<&TContribuinte::TllCinemaTeatroNumLugares>(QStringLiteral("TLL_CINEMA_TEATRO_NUM_LUGARES")).Precision(15, 0);
    m.Column<&TContribuinte::TllEnsinoNumeroSalas>(QStringLiteral("TLL_ENSINO_NUMERO_SALAS")).Precision(15, 0);
    m.Column<&TContribuinte::TllJogosNumeroMesas>(QStringLiteral("TLL_JOGOS_NUMERO_MESAS")).Precision(15, 0);
    m.Column<&TContribuinte::TllJogosNumeroPistas>(QStringLiteral("TLL_JOGOS_NUMERO_PISTAS")).Precision(15, 0);
    m.Column<&TContribuinte::TllJogosNumeroAparelhos>(QStringLiteral("TLL_JOGOS_NUMERO_APARELHOS")).Precision(15, 0);
    // Saving a taxpayer reaches the street, the district and the service, and from the first two
    // goes on to their cities, since TLogradouro and TBairro name the same cascade. A taxpayer
    // built from new objects can therefore be stored with one save.
    m.Association<&TContribuinte::Logradouro>(QStringLiteral("ID_LOGRADOURO")).Required().Cascade(TCascadeType::Save);
    m.Association<&TContribuinte::Bairro>(QStringLiteral("ID_BAIRRO")).Required().Cascade(TCascadeType::Save);
    m.Association<&TContribuinte::Servico>(QStringLiteral("ID_SERVICO")).Required().Cascade(TCascadeType::Save);
    // Both lists are reverse sides: the child tables hold the key in CONTRIBUINTE_ID, so this
    // table gains no column from them. Set Contribuinte on a child as well as adding it to its
    // list.
    m.List<&TContribuinte::Cnaes>().MappedBy<&TContribuinteCnae::Contribuinte>();
    m.List<&TContribuinte::Representantes>().MappedBy<&TContribuinteRepresentante::Contribuinte>();
}

void TContribuinteCnae::Map(TEntityMap<TContribuinteCnae> &m)
{
    MapTable(m, QStringLiteral("TB_CONTRIBUINTE_CNAE"));
    m.Key<&TContribuinteCnae::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_CONTRIBUINTE_CNAE_PK"));
    m.Column<&TContribuinteCnae::Cnae>(QStringLiteral("CNAE")).Length(9).Required();
    m.Column<&TContribuinteCnae::Denominacao>(QStringLiteral("DENOMINACAO")).Length(200).Required();
    // Optional, while TB_ALVARA_CNAE requires the same flag. Copying an activity with no value
    // here into a licence needs a default.
    m.Column<&TContribuinteCnae::Principal>(QStringLiteral("PRINCIPAL")).Length(1);
    // The two child tables of a taxpayer spell the link CONTRIBUINTE_ID, while TB_ALVARA and
    // others use ID_CONTRIBUINTE. Hand-written queries must use the spelling of the table they
    // read.
    m.Association<&TContribuinteCnae::Contribuinte>(QStringLiteral("CONTRIBUINTE_ID")).Required();
}

// A representative is described by document, name and type in the row itself, with no link to
// another person. The same one acting for two taxpayers is two rows, and a correction must be made
// in both.
void TContribuinteRepresentante::Map(TEntityMap<TContribuinteRepresentante> &m)
{
    MapTable(m, QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE"));
    // The name is shortened and does not follow the pattern of table name plus _PK. Do not rebuild
    // it from the table name.
    m.Key<&TContribuinteRepresentante::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_CONTRIBUINTE_REPRESEN_PK"));
    m.Column<&TContribuinteRepresentante::CpfCnpj>(QStringLiteral("CPF_CNPJ")).Length(14).Required();
    m.Column<&TContribuinteRepresentante::NomeRazaoSocial>(QStringLiteral("NOME_RAZAO_SOCIAL")).Length(200).Required();
    m.Column<&TContribuinteRepresentante::Tipo>(QStringLiteral("TIPO")).Length(1).Required();
    m.Association<&TContribuinteRepresentante::Contribuinte>(QStringLiteral("CONTRIBUINTE_ID")).Required();
}

// Holds two groups of optional columns, prefixed FEBRABAN_ and BACEN_. No column of either group
// is required, so a reader must allow for empty fields in both before building anything from them.
void TConvenio::Map(TEntityMap<TConvenio> &m)
{
    MapTable(m, QStringLiteral("TB_CONVENIO"));
    m.Key<&TConvenio::IdConvenio>(QStringLiteral("ID_CONVENIO")).Sequence(QStringLiteral("TB_CONVENIO_PK"));
    m.Column<&TConvenio::Data>(QStringLiteral("DATA")).Required();
    m.Column<&TConvenio::BancoAgencia>(QStringLiteral("BANCO_AGENCIA")).Length(100);
    m.Column<&TConvenio::Tipo>(QStringLiteral("TIPO")).Length(8);
    m.Column<&TConvenio::FebrabanProduto>(QStringLiteral("FEBRABAN_PRODUTO")).Length(1);
    m.Column<&TConvenio::FebrabanSegmento>(QStringLiteral("FEBRABAN_SEGMENTO")).Length(1);
    m.Column<&TConvenio::FebrabanValor>(QStringLiteral("FEBRABAN_VALOR")).Length(1);
    m.Column<&TConvenio::FebrabanEmpresa>(QStringLiteral("FEBRABAN_EMPRESA")).Length(4);
    // Up to eight characters, while TB_RETORNO_BANCARIO keeps a number of six. Matching the two as
    // text needs an agreed form, since 001234 and 1234 are different strings.
    m.Column<&TConvenio::NumeroConvenio>(QStringLiteral("NUMERO_CONVENIO")).Length(8);
    m.Column<&TConvenio::BacenAgencia>(QStringLiteral("BACEN_AGENCIA")).Length(5);
    // The check digit has a column of its own, as for the account and the assignor below. Being
    // text, it can hold a letter such as X.
    m.Column<&TConvenio::BacenAgenciaDv>(QStringLiteral("BACEN_AGENCIA_DV")).Length(1);
    m.Column<&TConvenio::BacenConta>(QStringLiteral("BACEN_CONTA")).Length(8);
    m.Column<&TConvenio::BacenContaDv>(QStringLiteral("BACEN_CONTA_DV")).Length(1);
    m.Column<&TConvenio::BacenCedente>(QStringLiteral("BACEN_CEDENTE")).Length(8);
    m.Column<&TConvenio::BacenCedenteDv>(QStringLiteral("BACEN_CEDENTE_DV")).Length(1);
    m.Column<&TConvenio::BacenCarteira>(QStringLiteral("BACEN_CARTEIRA")).Length(2);
    // A save of the agreement carries on to its bank. The bank code is unique in TC_BANCO, so a
    // new bank object with an existing code would clash; link the bank that is already stored.
    m.Association<&TConvenio::Banco>(QStringLiteral("ID_BANCO")).Required().Cascade(TCascadeType::Save);
}

// A payment slip can stand without a type, a taxpayer or an agreement, since none of its three
// links is required. The installment figures, the base and its rate are required.
void TDam::Map(TEntityMap<TDam> &m)
{
    MapTable(m, QStringLiteral("TB_DAM"));
    m.Key<&TDam::IdDam>(QStringLiteral("ID_DAM")).Sequence(QStringLiteral("TB_DAM_PK"));
    m.Column<&TDam::DataLancamento>(QStringLiteral("DATA_LANCAMENTO"));
    m.Column<&TDam::DataPagamento>(QStringLiteral("DATA_PAGAMENTO"));
    m.Column<&TDam::DataVencimento>(QStringLiteral("DATA_VENCIMENTO"));
    // A plain optional column: the mapping does not say which table the document is in, so code
    // that follows it must know that from its own context.
    m.Column<&TDam::IdDocumento>(QStringLiteral("ID_DOCUMENTO"));
    // Refers to a property by its code, not by the ID key of TB_IMOVEL. TImovel::Map does not
    // declare CODIGO unique, so a join on it may return several rows.
    m.Column<&TDam::CodigoImovel>(QStringLiteral("CODIGO_IMOVEL"));
    m.Column<&TDam::Observacao>(QStringLiteral("OBSERVACAO"));
    // The number and the count are both required, so a slip for a single payment still needs
    // values, for instance 1 and 1.
    m.Column<&TDam::ParcelaNum>(QStringLiteral("PARCELA_NUM")).Required();
    m.Column<&TDam::ParcelaQtd>(QStringLiteral("PARCELA_QTD")).Required();
    m.Column<&TDam::BaseCalculoValor>(QStringLiteral("BASE_CALCULO_VALOR")).Precision(15, 2).Required();
    // Two decimals for the rate: 2.75 is kept as it is, 2.755 is not.
    m.Column<&TDam::BaseCalculoAliquota>(QStringLiteral("BASE_CALCULO_ALIQUOTA")).Precision(15, 2).Required();
    m.Column<&TDam::ValorTotal>(QStringLiteral("VALOR_TOTAL")).Precision(15, 2);
    m.Column<&TDam::ValorParcela>(QStringLiteral("VALOR_PARCELA")).Precision(15, 2);
    // Interest, fine, discount and paid amount are separate optional columns, and the mapping adds
    // nothing up. An empty one has to be treated as missing before it goes into a sum.
    m.Column<&TDam::Juros>(QStringLiteral("JUROS")).Precision(15, 2);
    m.Column<&TDam::Multa>(QStringLiteral("MULTA")).Precision(15, 2);
    m.Column<&TDam::Desconto>(QStringLiteral("DESCONTO")).Precision(15, 2);
    m.Column<&TDam::ValorPago>(QStringLiteral("VALOR_PAGO")).Precision(15, 2);
    // Takes up to 48 characters, and the typed line below up to 70. Separators count towards these
    // limits.
    m.Column<&TDam::CodigoBarras>(QStringLiteral("CODIGO_BARRAS")).Length(48);
    m.Column<&TDam::LinhaDigitavel>(QStringLiteral("LINHA_DIGITAVEL")).Length(70);
    m.Column<&TDam::QtdImpressao>(QStringLiteral("QTD_IMPRESSAO"));
    // The slots match those of TAlvara except that there is no TIPO_RECEITA column. When a
    // licence's charges are copied to a slip, that text has no place to go.
    m.Column<&TDam::Rec1TipoValor>(QStringLiteral("REC1_TIPO_VALOR")).Length(1);
    m.Column<&TDam::Rec1BaseCalculo>(QStringLiteral("REC1_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TDam::Rec1Referencia>(QStringLiteral("REC1_REFERENCIA")).Precision(10, 2);
    m.Column<&TDam::Rec1Valor>(QStringLiteral("REC1_VALOR")).Precision(15, 2);
    m.Column<&TDam::Rec2TipoValor>(QStringLiteral("REC2_TIPO_VALOR")).Length(1);
    m.Column<&TDam::Rec2BaseCalculo>(QStringLiteral("REC2_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TDam::Rec2Referencia>(QStringLiteral("REC2_REFERENCIA")).Precision(10, 2);
    m.Column<&TDam::Rec2Valor>(QStringLiteral("REC2_VALOR")).Precision(15, 2);
    m.Column<&TDam::Rec3TipoValor>(QStringLiteral("REC3_TIPO_VALOR")).Length(1);
    m.Column<&TDam::Rec3BaseCalculo>(QStringLiteral("REC3_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TDam::Rec3Referencia>(QStringLiteral("REC3_REFERENCIA")).Precision(10, 2);
    m.Column<&TDam::Rec3Valor>(QStringLiteral("REC3_VALOR")).Precision(15, 2);
    m.Column<&TDam::Rec4TipoValor>(QStringLiteral("REC4_TIPO_VALOR")).Length(1);
    m.Column<&TDam::Rec4BaseCalculo>(QStringLiteral("REC4_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TDam::Rec4Referencia>(QStringLiteral("REC4_REFERENCIA")).Precision(10, 2);
    m.Column<&TDam::Rec4Valor>(QStringLiteral("REC4_VALOR")).Precision(15, 2);
    m.Column<&TDam::Rec5TipoValor>(QStringLiteral("REC5_TIPO_VALOR")).Length(1);
    m.Column<&TDam::Rec5BaseCalculo>(QStringLiteral("REC5_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TDam::Rec5Referencia>(QStringLiteral("REC5_REFERENCIA")).Precision(10, 2);
    m.Column<&TDam::Rec5Valor>(QStringLiteral("REC5_VALOR")).Precision(15, 2);
    m.Column<&TDam::Status>(QStringLiteral("STATUS")).Length(1);
    m.Column<&TDam::CancelamentoData>(QStringLiteral("CANCELAMENTO_DATA"));
    m.Column<&TDam::CancelamentoMotivo>(QStringLiteral("CANCELAMENTO_MOTIVO")).Length(255);
    m.Column<&TDam::TipoBaixa>(QStringLiteral("TIPO_BAIXA")).Length(1);
    // With the next column this gives a slip the pair that TB_RETORNO_BANCARIO_REGISTROS calls
    // ID_RETORNO and SEQUENCIAL_REGISTRO. Both are optional and neither is a link, so a match has
    // to be looked up by the two values.
    m.Column<&TDam::RetornoId>(QStringLiteral("RETORNO_ID"));
    m.Column<&TDam::RetornoSequencialRegistro>(QStringLiteral("RETORNO_SEQUENCIAL_REGISTRO"));
    // The number in the name is what ties an id to its slot: REC2_ID goes with the REC2_ columns
    // above. Moving a charge from one slot to another means moving its id too.
    m.Column<&TDam::Rec1Id>(QStringLiteral("REC1_ID"));
    m.Column<&TDam::Rec2Id>(QStringLiteral("REC2_ID"));
    m.Column<&TDam::Rec3Id>(QStringLiteral("REC3_ID"));
    m.Column<&TDam::Rec4Id>(QStringLiteral("REC4_ID"));
    m.Column<&TDam::Rec5Id>(QStringLiteral("REC5_ID"));
    // An empty link is allowed on these three, and a filled one is saved along with the slip. For
    // the taxpayer the save goes further, through the cascades in its own map.
    m.Association<&TDam::TipoDam>(QStringLiteral("ID_TIPO_DAM")).Cascade(TCascadeType::Save);
    m.Association<&TDam::Contribuinte>(QStringLiteral("ID_CONTRIBUINTE")).Cascade(TCascadeType::Save);
    m.Association<&TDam::Convenio>(QStringLiteral("ID_CONVENIO")).Cascade(TCascadeType::Save);
}

// The name is here and the dated figures are in TB_FATOR_LOCALIZACAO_VALORES, so a figure for a
// new date is a new row there and leaves this one untouched.
void TFatorLocalizacao::Map(TEntityMap<TFatorLocalizacao> &m)
{
    MapTable(m, QStringLiteral("TB_FATOR_LOCALIZACAO"));
    m.Key<&TFatorLocalizacao::IdFatorLocalizacao>(QStringLiteral("ID_FATOR_LOCALIZACAO")).Sequence(QStringLiteral("TB_FATOR_LOCALIZACAO_PK"));
    m.Column<&TFatorLocalizacao::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
}

void TFatorLocalizacaoValor::Map(TEntityMap<TFatorLocalizacaoValor> &m)
{
    MapTable(m, QStringLiteral("TB_FATOR_LOCALIZACAO_VALORES"));
    m.Key<&TFatorLocalizacaoValor::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_FATOR_LOCALIZACAO_VALORES_PK"));
    // Four decimals, so 1.0525 is kept. The value is optional although the location and the date
    // are not, so a row can exist with no figure.
    m.Column<&TFatorLocalizacaoValor::ValorFator>(QStringLiteral("VALOR_FATOR")).Precision(15, 4);
    // A plain column, so the location must be stored and its key copied here first. No unique
    // constraint covers location and date together, so a lookup has to cope with two rows for one
    // date.
    m.Column<&TFatorLocalizacaoValor::IdFatorLocalizacao>(QStringLiteral("ID_FATOR_LOCALIZACAO")).Required();
    m.Column<&TFatorLocalizacaoValor::Data>(QStringLiteral("DATA")).Required();
}

// The same shape as the location values, for factor items: a dated figure with four decimals,
// found by ID_ITEM.
void TFatorValor::Map(TEntityMap<TFatorValor> &m)
{
    MapTable(m, QStringLiteral("TB_FATOR_VALORES"));
    m.Key<&TFatorValor::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_FATOR_VALORES_PK"));
    m.Column<&TFatorValor::ValorFator>(QStringLiteral("VALOR_FATOR")).Precision(15, 4);
    // Holds a key of TI_FATOR_ITENS as a plain column, not the COD_ITEM that is numbered within a
    // factor. Mixing the two up would give a valid-looking number for the wrong item.
    m.Column<&TFatorValor::IdItem>(QStringLiteral("ID_ITEM")).Required();
    m.Column<&TFatorValor::Data>(QStringLiteral("DATA")).Required();
}

// Describes a work, the person responsible for it, its address and the charges in one row. The
// charge slots have the same columns and widths as in TAlvara, so a slot can be copied between the
// two field by field.
void THabite::Map(TEntityMap<THabite> &m)
{
    MapTable(m, QStringLiteral("TB_HABITE"));
    m.Key<&THabite::IdHabite>(QStringLiteral("ID_HABITE")).Sequence(QStringLiteral("TB_HABITE_PK"));
    m.Column<&THabite::Tipo>(QStringLiteral("TIPO")).Length(1).Required();
    m.Column<&THabite::DataEmissao>(QStringLiteral("DATA_EMISSAO")).Required();
    m.Column<&THabite::DataVencimento>(QStringLiteral("DATA_VENCIMENTO")).Required();
    m.Column<&THabite::ObraNome>(QStringLiteral("OBRA_NOME")).Length(200).Required();
    m.Column<&THabite::ObraArt>(QStringLiteral("OBRA_ART")).Length(30);
    // Required, unlike the areas in TImovel, so the calculation can count on a value being
    // present, though zero is still possible.
    m.Column<&THabite::ObraAreaTotal>(QStringLiteral("OBRA_AREA_TOTAL")).Precision(15, 2).Required();
    m.Column<&THabite::ObraQtdUnidades>(QStringLiteral("OBRA_QTD_UNIDADES")).Required();
    m.Column<&THabite::ObraDataInicial>(QStringLiteral("OBRA_DATA_INICIAL")).Required();
    // The start is required and the end is not, so a work without an end can be stored. Test for
    // an empty end before computing a duration.
    m.Column<&THabite::ObraDataFinal>(QStringLiteral("OBRA_DATA_FINAL"));
    // The licence is quoted as text of up to 40 characters and not linked to TB_ALVARA, so the
    // number is not checked against that table.
    m.Column<&THabite::NumeroAlvara>(QStringLiteral("NUMERO_ALVARA")).Length(40).Required();
    m.Column<&THabite::EnderecoNumero>(QStringLiteral("ENDERECO_NUMERO")).Length(15).Required();
    m.Column<&THabite::EnderecoComplemento>(QStringLiteral("ENDERECO_COMPLEMENTO")).Length(100);
    m.Column<&THabite::Cep>(QStringLiteral("CEP")).Length(8).Required();
    m.Column<&THabite::ResponsavelTecnico>(QStringLiteral("RESPONSAVEL_TECNICO")).Length(200).Required();
    m.Column<&THabite::CreaNum>(QStringLiteral("CREA_NUM")).Length(50).Required();
    m.Column<&THabite::CreaUf>(QStringLiteral("CREA_UF")).Length(2).Required();
    // Required and mapped without a length, like the other long texts in this file, while the
    // remark after it may be left out.
    m.Column<&THabite::Especificacao>(QStringLiteral("ESPECIFICACAO")).Required();
    m.Column<&THabite::Observacao>(QStringLiteral("OBSERVACAO"));
    m.Column<&THabite::BaseCalculo>(QStringLiteral("BASE_CALCULO")).Precision(15, 2);
    m.Column<&THabite::Rec1TipoReceita>(QStringLiteral("REC1_TIPO_RECEITA")).Length(10);
    m.Column<&THabite::Rec1TipoValor>(QStringLiteral("REC1_TIPO_VALOR")).Length(1);
    m.Column<&THabite::Rec1BaseCalculo>(QStringLiteral("REC1_BASE_CALCULO")).Precision(10, 2);
    m.Column<&THabite::Rec1Referencia>(QStringLiteral("REC1_REFERENCIA")).Precision(10, 2);
    m.Column<&THabite::Rec1Valor>(QStringLiteral("REC1_VALOR")).Precision(15, 2);
    m.Column<&THabite::Rec2TipoReceita>(QStringLiteral("REC2_TIPO_RECEITA")).Length(10);
    m.Column<&THabite::Rec2TipoValor>(QStringLiteral("REC2_TIPO_VALOR")).Length(1);
    m.Column<&THabite::Rec2BaseCalculo>(QStringLiteral("REC2_BASE_CALCULO")).Precision(10, 2);
    m.Column<&THabite::Rec2Referencia>(QStringLiteral("REC2_REFERENCIA")).Precision(10, 2);
    m.Column<&THabite::Rec2Valor>(QStringLiteral("REC2_VALOR")).Precision(15, 2);
    m.Column<&THabite::Rec3TipoReceita>(QStringLiteral("REC3_TIPO_RECEITA")).Length(10);
    m.Column<&THabite::Rec3TipoValor>(QStringLiteral("REC3_TIPO_VALOR")).Length(1);
    m.Column<&THabite::Rec3BaseCalculo>(QStringLiteral("REC3_BASE_CALCULO")).Precision(10, 2);
    m.Column<&THabite::Rec3Referencia>(QStringLiteral("REC3_REFERENCIA")).Precision(10, 2);
    m.Column<&THabite::Rec3Valor>(QStringLiteral("REC3_VALOR")).Precision(15, 2);
    m.Column<&THabite::Rec4TipoReceita>(QStringLiteral("REC4_TIPO_RECEITA")).Length(10);
    m.Column<&THabite::Rec4TipoValor>(QStringLiteral("REC4_TIPO_VALOR")).Length(1);
    m.Column<&THabite::Rec4BaseCalculo>(QStringLiteral("REC4_BASE_CALCULO")).Precision(10, 2);
    m.Column<&THabite::Rec4Referencia>(QStringLiteral("REC4_REFERENCIA")).Precision(10, 2);
    m.Column<&THabite::Rec4Valor>(QStringLiteral("REC4_VALOR")).Precision(15, 2);
    m.Column<&THabite::Rec5TipoReceita>(QStringLiteral("REC5_TIPO_RECEITA")).Length(10);
    m.Column<&THabite::Rec5TipoValor>(QStringLiteral("REC5_TIPO_VALOR")).Length(1);
    m.Column<&THabite::Rec5BaseCalculo>(QStringLiteral("REC5_BASE_CALCULO")).Precision(10, 2);
    m.Column<&THabite::Rec5Referencia>(QStringLiteral("REC5_REFERENCIA")).Precision(10, 2);
    m.Column<&THabite::Rec5Valor>(QStringLiteral("REC5_VALOR")).Precision(15, 2);
    m.Column<&THabite::ValorTotalReceitas>(QStringLiteral("VALOR_TOTAL_RECEITAS")).Precision(15, 2);
    m.Column<&THabite::QtdImpressao>(QStringLiteral("QTD_IMPRESSAO"));
    m.Column<&THabite::Status>(QStringLiteral("STATUS")).Length(1);
    m.Column<&THabite::CancelamentoData>(QStringLiteral("CANCELAMENTO_DATA"));
    m.Column<&THabite::CancelamentoMotivo>(QStringLiteral("CANCELAMENTO_MOTIVO")).Length(255);
    m.Column<&THabite::Rec1Id>(QStringLiteral("REC1_ID"));
    m.Column<&THabite::Rec2Id>(QStringLiteral("REC2_ID"));
    m.Column<&THabite::Rec3Id>(QStringLiteral("REC3_ID"));
    m.Column<&THabite::Rec4Id>(QStringLiteral("REC4_ID"));
    m.Column<&THabite::Rec5Id>(QStringLiteral("REC5_ID"));
    // Three required links with no cascade named. Street and district must be stored beforehand,
    // whereas TContribuinte saves its own along with itself.
    m.Association<&THabite::Contribuinte>(QStringLiteral("ID_CONTRIBUINTE")).Required();
    m.Association<&THabite::Logradouro>(QStringLiteral("ID_LOGRADOURO")).Required();
    m.Association<&THabite::Bairro>(QStringLiteral("ID_BAIRRO")).Required();
}

// A property row carries the owner, two addresses, measures, services and factors. Apart from the
// cancellation reason its references are plain id columns, so loading a property brings no street,
// district or factor with it; these need lookups of their own.
void TImovel::Map(TEntityMap<TImovel> &m)
{
    MapTable(m, QStringLiteral("TB_IMOVEL"));
    m.Key<&TImovel::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_IMOVEL_PK"));
    // Distinct from the key ID. TIptuLancamento stores ID_IMOVEL, while TDam and TImovelHistorico
    // store CODIGO_IMOVEL, so choose the field that matches when joining.
    m.Column<&TImovel::Codigo>(QStringLiteral("CODIGO")).Required();
    m.Column<&TImovel::Sequencial>(QStringLiteral("SEQUENCIAL")).Required();
    m.Column<&TImovel::Comando>(QStringLiteral("COMANDO")).Length(1).Required();
    // Five required parts in the same order as the range columns of TIptuLote. Sorting on them in
    // this order puts 1-2-9 before 1-3-1, because an earlier part outweighs the later ones.
    m.Column<&TImovel::InscricaoDistrito>(QStringLiteral("INSCRICAO_DISTRITO")).Required();
    m.Column<&TImovel::InscricaoSetor>(QStringLiteral("INSCRICAO_SETOR")).Required();
    m.Column<&TImovel::InscricaoQuadra>(QStringLiteral("INSCRICAO_QUADRA")).Required();
    m.Column<&TImovel::InscricaoLote>(QStringLiteral("INSCRICAO_LOTE")).Required();
    m.Column<&TImovel::InscricaoUnidade>(QStringLiteral("INSCRICAO_UNIDADE")).Required();
    m.Column<&TImovel::ProprietarioTipo>(QStringLiteral("PROPRIETARIO_TIPO")).Length(1).Required();
    // The owner's document may be empty while the name may not. Searches and joins on the document
    // have to leave the empty rows out, or unrelated owners would be taken for one.
    m.Column<&TImovel::ProprietarioCpfCnpj>(QStringLiteral("PROPRIETARIO_CPF_CNPJ")).Length(14);
    m.Column<&TImovel::ProprietarioNome>(QStringLiteral("PROPRIETARIO_NOME")).Length(100).Required();
    m.Column<&TImovel::LogradouroNumero>(QStringLiteral("LOGRADOURO_NUMERO")).Length(20);
    m.Column<&TImovel::LogradouroComplemento>(QStringLiteral("LOGRADOURO_COMPLEMENTO")).Length(50);
    m.Column<&TImovel::LogradouroCep>(QStringLiteral("LOGRADOURO_CEP")).Length(8);
    // The mailing address repeats the three free-text parts of the property's own address. Its
    // street and district ids come further down and are required, even when both addresses are the
    // same.
    m.Column<&TImovel::CorrespondenciaNumero>(QStringLiteral("CORRESPONDENCIA_NUMERO")).Length(20);
    m.Column<&TImovel::CorrespondenciaComplemento>(QStringLiteral("CORRESPONDENCIA_COMPLEMENTO")).Length(50);
    m.Column<&TImovel::CorrespondenciaCep>(QStringLiteral("CORRESPONDENCIA_CEP")).Length(8);
    // The areas and the frontage are optional. A ratio of two of them needs a test for empty and
    // for zero first.
    m.Column<&TImovel::AreaTerreno>(QStringLiteral("AREA_TERRENO")).Precision(15, 2);
    m.Column<&TImovel::AreaUnidade>(QStringLiteral("AREA_UNIDADE")).Precision(15, 2);
    m.Column<&TImovel::AreaTotalEdificacao>(QStringLiteral("AREA_TOTAL_EDIFICACAO")).Precision(15, 2);
    m.Column<&TImovel::QtdPavimentosEdificacao>(QStringLiteral("QTD_PAVIMENTOS_EDIFICACAO"));
    m.Column<&TImovel::TestadaImovel>(QStringLiteral("TESTADA_IMOVEL")).Precision(15, 2);
    // The service columns hold required one-character flags. Paving, lighting and cleaning also
    // have an optional frontage measure, so a flag can be set while its measure is missing.
    m.Column<&TImovel::SuCalcamento>(QStringLiteral("SU_CALCAMENTO")).Length(1).Required();
    m.Column<&TImovel::SuCalcamentoTipo>(QStringLiteral("SU_CALCAMENTO_TIPO")).Length(30);
    m.Column<&TImovel::SuCalcamentoTestada>(QStringLiteral("SU_CALCAMENTO_TESTADA")).Precision(15, 2);
    m.Column<&TImovel::SuIluminacao>(QStringLiteral("SU_ILUMINACAO")).Length(1).Required();
    m.Column<&TImovel::SuIluminacaoTestada>(QStringLiteral("SU_ILUMINACAO_TESTADA")).Precision(15, 2);
    m.Column<&TImovel::SuLimpeza>(QStringLiteral("SU_LIMPEZA")).Length(1).Required();
    m.Column<&TImovel::SuLimpezaTestada>(QStringLiteral("SU_LIMPEZA_TESTADA")).Precision(15, 2);
    m.Column<&TImovel::SuAgua>(QStringLiteral("SU_AGUA")).Length(1).Required();
    m.Column<&TImovel::SuColetaLixo>(QStringLiteral("SU_COLETA_LIXO")).Length(1).Required();
    m.Column<&TImovel::SuEsgoto>(QStringLiteral("SU_ESGOTO")).Length(1).Required();
    m.Column<&TImovel::SuSarjeta>(QStringLiteral("SU_SARJETA")).Length(1).Required();
    m.Column<&TImovel::SuGaleriaPluvial>(QStringLiteral("SU_GALERIA_PLUVIAL")).Length(1).Required();
    m.Column<&TImovel::SuTelefone>(QStringLiteral("SU_TELEFONE")).Length(1).Required();
    m.Column<&TImovel::SuFossa>(QStringLiteral("SU_FOSSA")).Length(1).Required();
    m.Column<&TImovel::SuPoco>(QStringLiteral("SU_POCO")).Length(1).Required();
    m.Column<&TImovel::Data>(QStringLiteral("DATA")).Required();
    // This and DATA are required but carry no default in the mapping, so whoever saves the
    // property must set both.
    m.Column<&TImovel::Usuario>(QStringLiteral("USUARIO")).Length(20).Required();
    // The one column in this file marked Secret. The mark is all that sets it apart from other
    // short texts, so an edit that drops it would still compile and go unnoticed.
    m.Column<&TImovel::SenhaWeb>(QStringLiteral("SENHA_WEB")).Length(10).Secret();
    m.Column<&TImovel::ForoDataExpedicao>(QStringLiteral("FORO_DATA_EXPEDICAO"));
    m.Column<&TImovel::ForoLivroRegistroNumero>(QStringLiteral("FORO_LIVRO_REGISTRO_NUMERO")).Length(20);
    m.Column<&TImovel::ForoLivroRegistroFolha>(QStringLiteral("FORO_LIVRO_REGISTRO_FOLHA")).Length(20);
    m.Column<&TImovel::ForoProprietarioTipo>(QStringLiteral("FORO_PROPRIETARIO_TIPO"));
    // Optional and separate from the PROPRIETARIO_ text above. The mapping refreshes neither from
    // the other, so after a change of owner both need to be written.
    m.Column<&TImovel::IdProprietario>(QStringLiteral("ID_PROPRIETARIO"));
    // Required, unlike the other factor columns below, so the location must exist before a
    // property can be stored.
    m.Column<&TImovel::IdFatorLocalizacao>(QStringLiteral("ID_FATOR_LOCALIZACAO")).Required();
    // Street and district are two independent ids. Each of those records has a city of its own,
    // and the mapping does not compare them.
    m.Column<&TImovel::LogradouroId>(QStringLiteral("LOGRADOURO_ID")).Required();
    m.Column<&TImovel::LogradouroIdBairro>(QStringLiteral("LOGRADOURO_ID_BAIRRO")).Required();
    m.Column<&TImovel::CorrespondenciaId>(QStringLiteral("CORRESPONDENCIA_ID")).Required();
    m.Column<&TImovel::CorrespondenciaIdBairro>(QStringLiteral("CORRESPONDENCIA_ID_BAIRRO")).Required();
    // From here to FATOR_FACHADA the columns may be empty. A calculation has to decide what a
    // missing factor counts as, since taking it as 0 wipes out a product and taking it as 1 leaves
    // it unchanged.
    m.Column<&TImovel::FatorOcupacao>(QStringLiteral("FATOR_OCUPACAO"));
    m.Column<&TImovel::FatorTopografia>(QStringLiteral("FATOR_TOPOGRAFIA"));
    m.Column<&TImovel::FatorSituacaoTerreno>(QStringLiteral("FATOR_SITUACAO_TERRENO"));
    m.Column<&TImovel::FatorPedologia>(QStringLiteral("FATOR_PEDOLOGIA"));
    m.Column<&TImovel::FatorUtilizacao>(QStringLiteral("FATOR_UTILIZACAO"));
    m.Column<&TImovel::FatorPatrimonio>(QStringLiteral("FATOR_PATRIMONIO"));
    m.Column<&TImovel::FatorIsentoIptu>(QStringLiteral("FATOR_ISENTO_IPTU"));
    m.Column<&TImovel::FatorIsentoTsu>(QStringLiteral("FATOR_ISENTO_TSU"));
    m.Column<&TImovel::FatorUsoImovel>(QStringLiteral("FATOR_USO_IMOVEL"));
    m.Column<&TImovel::FatorLimitacao>(QStringLiteral("FATOR_LIMITACAO"));
    m.Column<&TImovel::FatorCaracterizacao>(QStringLiteral("FATOR_CARACTERIZACAO"));
    m.Column<&TImovel::FatorRevestimentoExterno>(QStringLiteral("FATOR_REVESTIMENTO_EXTERNO"));
    m.Column<&TImovel::FatorPiso>(QStringLiteral("FATOR_PISO"));
    m.Column<&TImovel::FatorForro>(QStringLiteral("FATOR_FORRO"));
    m.Column<&TImovel::FatorCobertura>(QStringLiteral("FATOR_COBERTURA"));
    m.Column<&TImovel::FatorInstalacaoSanitaria>(QStringLiteral("FATOR_INSTALACAO_SANITARIA"));
    m.Column<&TImovel::FatorPosicao>(QStringLiteral("FATOR_POSICAO"));
    m.Column<&TImovel::FatorTipoConstrucao>(QStringLiteral("FATOR_TIPO_CONSTRUCAO"));
    m.Column<&TImovel::FatorEstrutura>(QStringLiteral("FATOR_ESTRUTURA"));
    m.Column<&TImovel::FatorEstadoConservacao>(QStringLiteral("FATOR_ESTADO_CONSERVACAO"));
    m.Column<&TImovel::FatorInstalacaoEletrica>(QStringLiteral("FATOR_INSTALACAO_ELETRICA"));
    m.Column<&TImovel::FatorFachada>(QStringLiteral("FATOR_FACHADA"));
    m.Column<&TImovel::IdIsencao>(QStringLiteral("ID_ISENCAO"));
    // The one association of a property. It may be empty, and no cascade is named, so the reason
    // must already be stored when it is set.
    m.Association<&TImovel::MotivoCancelamento>(QStringLiteral("ID_MOTIVO_CANCELAMENTO"));
}

// A trail of events for a property, with the user and the time of each. It names the property by
// code and not by a link, so the mapping does not make a history row depend on the property row.
void TImovelHistorico::Map(TEntityMap<TImovelHistorico> &m)
{
    MapTable(m, QStringLiteral("TB_IMOVEL_HISTORICO"));
    m.Key<&TImovelHistorico::IdHistorico>(QStringLiteral("ID_HISTORICO")).Sequence(QStringLiteral("TB_IMOVEL_HISTORICO_PK"));
    m.Column<&TImovelHistorico::CodigoImovel>(QStringLiteral("CODIGO_IMOVEL")).Required();
    // Free text of up to 20 characters and no table of types, so the spelling must be the same
    // wherever rows are written, or a filter will miss some.
    m.Column<&TImovelHistorico::TipoHistorico>(QStringLiteral("TIPO_HISTORICO")).Length(20).Required();
    m.Column<&TImovelHistorico::IdDocumento>(QStringLiteral("ID_DOCUMENTO"));
    // The text is required and has no length set, so a long description does not have to be cut.
    m.Column<&TImovelHistorico::Historico>(QStringLiteral("HISTORICO")).Required();
    m.Column<&TImovelHistorico::Usuario>(QStringLiteral("USUARIO")).Length(20).Required();
    m.Column<&TImovelHistorico::DataHora>(QStringLiteral("DATA_HORA")).Required();
}

// A rate and its ceiling by date. A new rate is a new row, which keeps the earlier ones available
// for older documents.
void TInss::Map(TEntityMap<TInss> &m)
{
    MapTable(m, QStringLiteral("TB_INSS"));
    // At most one row for a date, so saving a second rate for the same day is refused; change the
    // existing row instead.
    m.Unique({QStringLiteral("DATA")});
    m.Key<&TInss::IdInss>(QStringLiteral("ID_INSS")).Sequence(QStringLiteral("TB_INSS_PK"));
    m.Column<&TInss::Data>(QStringLiteral("DATA"));
    // Four decimals for the rate, so 7.6543 is kept in full, while the ceiling below has the two
    // of a money amount.
    m.Column<&TInss::Aliquota>(QStringLiteral("ALIQUOTA")).Precision(10, 4).Required();
    m.Column<&TInss::ValorTeto>(QStringLiteral("VALOR_TETO")).Precision(10, 2).Required();
}

// One assessment of a property within a batch. The row keeps the results and also the formula and
// variables behind them, so a figure can still be explained after the parameters of the year have
// changed.
void TIptuLancamento::Map(TEntityMap<TIptuLancamento> &m)
{
    MapTable(m, QStringLiteral("TB_IPTU_LANCAMENTOS"));
    m.Key<&TIptuLancamento::IdLancamento>(QStringLiteral("ID_LANCAMENTO")).Sequence(QStringLiteral("TB_IPTU_LANCAMENTOS_PK"));
    m.Column<&TIptuLancamento::Status>(QStringLiteral("STATUS")).Length(1).Required();
    // The time and the user of the status are required too, so a change of status has to write
    // three columns. The reason is the optional fourth.
    m.Column<&TIptuLancamento::StatusDatahora>(QStringLiteral("STATUS_DATAHORA")).Required();
    m.Column<&TIptuLancamento::StatusUsuario>(QStringLiteral("STATUS_USUARIO")).Length(20).Required();
    m.Column<&TIptuLancamento::StatusMotivo>(QStringLiteral("STATUS_MOTIVO")).Length(255);
    m.Column<&TIptuLancamento::SequencialProcessamento>(QStringLiteral("SEQUENCIAL_PROCESSAMENTO"));
    m.Column<&TIptuLancamento::QtdParcelas>(QStringLiteral("QTD_PARCELAS"));
    // Two separate flags, so a property can be exempt from one charge and still pay the other.
    // Either may be empty, which is a third state beside yes and no.
    m.Column<&TIptuLancamento::IsentoIptu>(QStringLiteral("ISENTO_IPTU")).Length(1);
    m.Column<&TIptuLancamento::IsentoTsu>(QStringLiteral("ISENTO_TSU")).Length(1);
    m.Column<&TIptuLancamento::VvtValor>(QStringLiteral("VVT_VALOR")).Precision(15, 2);
    m.Column<&TIptuLancamento::VveValor>(QStringLiteral("VVE_VALOR")).Precision(15, 2);
    m.Column<&TIptuLancamento::VviValor>(QStringLiteral("VVI_VALOR")).Precision(15, 2);
    // Two IPTU figures stand side by side, and the mapping copies neither into the other. Code
    // that means to preserve the first amount must fill the second column before changing this
    // one.
    m.Column<&TIptuLancamento::IptuValor>(QStringLiteral("IPTU_VALOR")).Precision(15, 2);
    m.Column<&TIptuLancamento::IptuValorOriginal>(QStringLiteral("IPTU_VALOR_ORIGINAL")).Precision(15, 2);
    m.Column<&TIptuLancamento::TclValor>(QStringLiteral("TCL_VALOR")).Precision(15, 2);
    m.Column<&TIptuLancamento::TccValor>(QStringLiteral("TCC_VALOR")).Precision(15, 2);
    m.Column<&TIptuLancamento::TipValor>(QStringLiteral("TIP_VALOR")).Precision(15, 2);
    m.Column<&TIptuLancamento::TlpValor>(QStringLiteral("TLP_VALOR")).Precision(15, 2);
    // A stored total, optional like its parts. It does not follow a later change to one of them.
    m.Column<&TIptuLancamento::IptuValorTotal>(QStringLiteral("IPTU_VALOR_TOTAL")).Precision(15, 2);
    // Formula and variables come in pairs, one pair for each of eight results, with 500 characters
    // for each text. TParametroIptu sets no length on its formulas, so a text that fits there may
    // be too long for this column.
    m.Column<&TIptuLancamento::VvtFormula>(QStringLiteral("VVT_FORMULA")).Length(500);
    m.Column<&TIptuLancamento::VvtVariaveis>(QStringLiteral("VVT_VARIAVEIS")).Length(500);
    m.Column<&TIptuLancamento::VveFormula>(QStringLiteral("VVE_FORMULA")).Length(500);
    m.Column<&TIptuLancamento::VveVariaveis>(QStringLiteral("VVE_VARIAVEIS")).Length(500);
    m.Column<&TIptuLancamento::VviFormula>(QStringLiteral("VVI_FORMULA")).Length(500);
    m.Column<&TIptuLancamento::VviVariaveis>(QStringLiteral("VVI_VARIAVEIS")).Length(500);
    m.Column<&TIptuLancamento::IptuFormula>(QStringLiteral("IPTU_FORMULA")).Length(500);
    m.Column<&TIptuLancamento::IptuVariaveis>(QStringLiteral("IPTU_VARIAVEIS")).Length(500);
    m.Column<&TIptuLancamento::TclFormula>(QStringLiteral("TCL_FORMULA")).Length(500);
    m.Column<&TIptuLancamento::TclVariaveis>(QStringLiteral("TCL_VARIAVEIS")).Length(500);
    m.Column<&TIptuLancamento::TccFormula>(QStringLiteral("TCC_FORMULA")).Length(500);
    m.Column<&TIptuLancamento::TccVariaveis>(QStringLiteral("TCC_VARIAVEIS")).Length(500);
    m.Column<&TIptuLancamento::TipFormula>(QStringLiteral("TIP_FORMULA")).Length(500);
    m.Column<&TIptuLancamento::TipVariaveis>(QStringLiteral("TIP_VARIAVEIS")).Length(500);
    m.Column<&TIptuLancamento::TlpFormula>(QStringLiteral("TLP_FORMULA")).Length(500);
    m.Column<&TIptuLancamento::TlpVariaveis>(QStringLiteral("TLP_VARIAVEIS")).Length(500);
    // The batch and the property are required but plain columns, so the batch must be saved first
    // and its key copied here. The mapping does not stop a property from appearing twice in a
    // batch.
    m.Column<&TIptuLancamento::IdLote>(QStringLiteral("ID_LOTE")).Required();
    m.Column<&TIptuLancamento::IdImovel>(QStringLiteral("ID_IMOVEL")).Required();
    // Optional, so a property can be assessed with no taxpayer attached. Do not use an inner join
    // on it when counting assessments.
    m.Column<&TIptuLancamento::IdContribuinte>(QStringLiteral("ID_CONTRIBUINTE"));
    // Five of the eight results have an id column; VVT, VVE and VVI have none. The prefix is what
    // ties an id to its value, formula and variables.
    m.Column<&TIptuLancamento::IptuId>(QStringLiteral("IPTU_ID"));
    m.Column<&TIptuLancamento::TclId>(QStringLiteral("TCL_ID"));
    m.Column<&TIptuLancamento::TccId>(QStringLiteral("TCC_ID"));
    m.Column<&TIptuLancamento::TipId>(QStringLiteral("TIP_ID"));
    m.Column<&TIptuLancamento::TlpId>(QStringLiteral("TLP_ID"));
}

// A batch holds its due dates, the range of properties it covers, its status and its counts. The
// assessments point back to it through a plain ID_LOTE column and no list is mapped, so they have
// to be queried.
void TIptuLote::Map(TEntityMap<TIptuLote> &m)
{
    MapTable(m, QStringLiteral("TB_IPTU_LOTES"));
    m.Key<&TIptuLote::IdLote>(QStringLiteral("ID_LOTE")).Sequence(QStringLiteral("TB_IPTU_LOTES_PK"));
    m.Column<&TIptuLote::Descricao>(QStringLiteral("DESCRICAO")).Length(100);
    m.Column<&TIptuLote::DataLancamento>(QStringLiteral("DATA_LANCAMENTO")).Required();
    m.Column<&TIptuLote::DataVencimentoCotaUnica>(QStringLiteral("DATA_VENCIMENTO_COTA_UNICA")).Required();
    // The single-payment date is required and the three installment dates are not, so a batch
    // without installments is valid. A fourth installment would need a new column here, whatever
    // count a rule gives.
    m.Column<&TIptuLote::DataVencimento1aParcela>(QStringLiteral("DATA_VENCIMENTO_1A_PARCELA"));
    m.Column<&TIptuLote::DataVencimento2aParcela>(QStringLiteral("DATA_VENCIMENTO_2A_PARCELA"));
    m.Column<&TIptuLote::DataVencimento3aParcela>(QStringLiteral("DATA_VENCIMENTO_3A_PARCELA"));
    // The district is required at both ends of the range, while the finer parts may be empty. An
    // empty sector has to be told apart from sector 0 when the range is turned into a filter.
    m.Column<&TIptuLote::FaixaInicialDistrito>(QStringLiteral("FAIXA_INICIAL_DISTRITO")).Required();
    m.Column<&TIptuLote::FaixaInicialSetor>(QStringLiteral("FAIXA_INICIAL_SETOR"));
    m.Column<&TIptuLote::FaixaInicialQuadra>(QStringLiteral("FAIXA_INICIAL_QUADRA"));
    m.Column<&TIptuLote::FaixaInicialLote>(QStringLiteral("FAIXA_INICIAL_LOTE"));
    m.Column<&TIptuLote::FaixaInicialUnidade>(QStringLiteral("FAIXA_INICIAL_UNIDADE"));
    m.Column<&TIptuLote::FaixaFinalDistrito>(QStringLiteral("FAIXA_FINAL_DISTRITO")).Required();
    m.Column<&TIptuLote::FaixaFinalSetor>(QStringLiteral("FAIXA_FINAL_SETOR"));
    m.Column<&TIptuLote::FaixaFinalQuadra>(QStringLiteral("FAIXA_FINAL_QUADRA"));
    m.Column<&TIptuLote::FaixaFinalLote>(QStringLiteral("FAIXA_FINAL_LOTE"));
    m.Column<&TIptuLote::FaixaFinalUnidade>(QStringLiteral("FAIXA_FINAL_UNIDADE"));
    m.Column<&TIptuLote::Status>(QStringLiteral("STATUS")).Length(1).Required();
    // Same rule as for an assessment: status, time and user are all required, so they are written
    // together. There is no reason column here.
    m.Column<&TIptuLote::StatusDatahora>(QStringLiteral("STATUS_DATAHORA")).Required();
    m.Column<&TIptuLote::StatusUsuario>(QStringLiteral("STATUS_USUARIO")).Length(20).Required();
    // The counts and sums are stored figures, not computed from the assessments by the mapping.
    // After an assessment is added, cancelled or recalculated they stay as they were until the
    // batch is updated.
    m.Column<&TIptuLote::QtdLancamentos>(QStringLiteral("QTD_LANCAMENTOS"));
    m.Column<&TIptuLote::ValorProcessado>(QStringLiteral("VALOR_PROCESSADO")).Precision(15, 2);
    m.Column<&TIptuLote::ValorEmitido>(QStringLiteral("VALOR_EMITIDO")).Precision(15, 2);
    m.Column<&TIptuLote::ValorIsento>(QStringLiteral("VALOR_ISENTO")).Precision(15, 2);
    m.Column<&TIptuLote::QtdNovo>(QStringLiteral("QTD_NOVO"));
    m.Column<&TIptuLote::QtdProcessado>(QStringLiteral("QTD_PROCESSADO"));
    m.Column<&TIptuLote::QtdEmitido>(QStringLiteral("QTD_EMITIDO"));
    m.Column<&TIptuLote::QtdInconsistente>(QStringLiteral("QTD_INCONSISTENTE"));
    m.Column<&TIptuLote::QtdIsento>(QStringLiteral("QTD_ISENTO"));
    m.Column<&TIptuLote::QtdCancelado>(QStringLiteral("QTD_CANCELADO"));
    // A plain required column that corresponds to the key of TParametroIptu. To find the
    // parameters of the batch, the value must equal that key exactly.
    m.Column<&TIptuLote::DataExercicio>(QStringLiteral("DATA_EXERCICIO")).Required();
    m.Column<&TIptuLote::DamLinha1>(QStringLiteral("DAM_LINHA1")).Length(40);
    m.Column<&TIptuLote::DamLinha2>(QStringLiteral("DAM_LINHA2")).Length(100);
}

// One bracket of a rate table: the rate for an item within a range of values, from a given date.
// Several rows together make up the table for an item.
void TIptuRegraAliquota::Map(TEntityMap<TIptuRegraAliquota> &m)
{
    MapTable(m, QStringLiteral("TB_IPTU_REGRA_ALIQUOTA"));
    m.Key<&TIptuRegraAliquota::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_IPTU_REGRA_ALIQUOTA_PK"));
    m.Column<&TIptuRegraAliquota::IdItem>(QStringLiteral("ID_ITEM")).Required();
    // Three whole digits and two decimals: 1.25 is kept as it is, 0.125 is not.
    m.Column<&TIptuRegraAliquota::Aliquota>(QStringLiteral("ALIQUOTA")).Precision(5, 2).Required();
    m.Column<&TIptuRegraAliquota::ValorVenalMinimo>(QStringLiteral("VALOR_VENAL_MINIMO")).Precision(15, 2).Required();
    // Required, so an open-ended top bracket needs a large figure in place of an empty one. The
    // column takes up to 9,999,999,999,999.99.
    m.Column<&TIptuRegraAliquota::ValorVenalMaximo>(QStringLiteral("VALOR_VENAL_MAXIMO")).Precision(15, 2).Required();
    m.Column<&TIptuRegraAliquota::Data>(QStringLiteral("DATA")).Required();
}

// Gives a number of installments for a range of tax amounts, with a date on each row so that rules
// of different dates can stand side by side.
void TIptuRegraParcela::Map(TEntityMap<TIptuRegraParcela> &m)
{
    MapTable(m, QStringLiteral("TB_IPTU_REGRA_PARCELAS"));
    m.Key<&TIptuRegraParcela::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_IPTU_REGRA_PARCELAS_PK"));
    m.Column<&TIptuRegraParcela::QtdParcelas>(QStringLiteral("QTD_PARCELAS")).Required();
    m.Column<&TIptuRegraParcela::ValorIptuMinimo>(QStringLiteral("VALOR_IPTU_MINIMO")).Precision(15, 2).Required();
    // The mapping does not say whether a bound is included or whether ranges may overlap. With
    // ranges 0.00 to 100.00 and 100.00 to 200.00, an amount of 100.00 matches both; starting the
    // second at 100.01 avoids that.
    m.Column<&TIptuRegraParcela::ValorIptuMaximo>(QStringLiteral("VALOR_IPTU_MAXIMO")).Precision(15, 2).Required();
    m.Column<&TIptuRegraParcela::Data>(QStringLiteral("DATA")).Required();
}

// Two required amounts with a date. The date is not declared unique, unlike in TB_IR, TB_INSS and
// TB_UFIR, so a lookup by date may find more than one row.
void TIptuRegraPrevio::Map(TEntityMap<TIptuRegraPrevio> &m)
{
    MapTable(m, QStringLiteral("TB_IPTU_REGRA_PREVIO"));
    m.Key<&TIptuRegraPrevio::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_IPTU_REGRA_PREVIO_PK"));
    m.Column<&TIptuRegraPrevio::ValorIptu1>(QStringLiteral("VALOR_IPTU1")).Precision(15, 2).Required();
    m.Column<&TIptuRegraPrevio::ValorIptu2>(QStringLiteral("VALOR_IPTU2")).Precision(15, 2).Required();
    m.Column<&TIptuRegraPrevio::Data>(QStringLiteral("DATA")).Required();
}

// A whole table of brackets for one date lies in a single row, with the bracket number in the
// column names. A fifth bracket would need three new columns.
void TIr::Map(TEntityMap<TIr> &m)
{
    MapTable(m, QStringLiteral("TB_IR"));
    // One table per date, so correcting the brackets of a day means changing that row, not adding
    // another.
    m.Unique({QStringLiteral("DATA")});
    m.Key<&TIr::IdIr>(QStringLiteral("ID_IR")).Sequence(QStringLiteral("TB_IR_PK"));
    m.Column<&TIr::Data>(QStringLiteral("DATA")).Required();
    // The first bracket is complete by rule: limit, rate and deduction are all required.
    m.Column<&TIr::Faixa1>(QStringLiteral("FAIXA1")).Precision(10, 2).Required();
    m.Column<&TIr::Aliquota1>(QStringLiteral("ALIQUOTA1")).Precision(10, 2).Required();
    m.Column<&TIr::Deducao1>(QStringLiteral("DEDUCAO1")).Precision(10, 2).Required();
    // Brackets two to four are optional, column by column. A table with two brackets leaves the
    // last six columns empty, and a loop over the brackets should stop at the first missing limit
    // and not read it as 0.
    m.Column<&TIr::Faixa2>(QStringLiteral("FAIXA2")).Precision(10, 2);
    m.Column<&TIr::Aliquota2>(QStringLiteral("ALIQUOTA2")).Precision(10, 2);
    m.Column<&TIr::Deducao2>(QStringLiteral("DEDUCAO2")).Precision(10, 2);
    m.Column<&TIr::Faixa3>(QStringLiteral("FAIXA3")).Precision(10, 2);
    m.Column<&TIr::Aliquota3>(QStringLiteral("ALIQUOTA3")).Precision(10, 2);
    m.Column<&TIr::Deducao3>(QStringLiteral("DEDUCAO3")).Precision(10, 2);
    m.Column<&TIr::Faixa4>(QStringLiteral("FAIXA4")).Precision(10, 2);
    m.Column<&TIr::Aliquota4>(QStringLiteral("ALIQUOTA4")).Precision(10, 2);
    m.Column<&TIr::Deducao4>(QStringLiteral("DEDUCAO4")).Precision(10, 2);
    // Outside the brackets and required: one rate with no limit or deduction beside it.
    m.Column<&TIr::AliquotaIrpj>(QStringLiteral("ALIQUOTA_IRPJ")).Precision(10, 2).Required();
}

// TImovel holds this key in its optional plain column ID_ISENCAO, so a property without one has no
// exemption record to look up.
void TIsencao::Map(TEntityMap<TIsencao> &m)
{
    MapTable(m, QStringLiteral("TB_ISENCAO"));
    m.Key<&TIsencao::IdIsencao>(QStringLiteral("ID_ISENCAO")).Sequence(QStringLiteral("TB_ISENCAO_PK"));
    m.Column<&TIsencao::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
}

// A transfer of a property, with its terms, charges and cancellation in one row. The property is a
// link; the parties, the nature and the TCartorio are plain columns whose records must be fetched
// separately.
void TItbi::Map(TEntityMap<TItbi> &m)
{
    MapTable(m, QStringLiteral("TB_ITBI"));
    m.Key<&TItbi::IdItbi>(QStringLiteral("ID_ITBI")).Sequence(QStringLiteral("TB_ITBI_PK"));
    m.Column<&TItbi::DataTransacao>(QStringLiteral("DATA_TRANSACAO")).Required();
    m.Column<&TItbi::DataVencimento>(QStringLiteral("DATA_VENCIMENTO")).Required();
    m.Column<&TItbi::Observacao>(QStringLiteral("OBSERVACAO"));
    // The flag is required, but the type and the amount of financing are not. The mapping does not
    // tie them together, so the code that fills the row must see that they agree.
    m.Column<&TItbi::Financiado>(QStringLiteral("FINANCIADO")).Length(1).Required();
    m.Column<&TItbi::TipoFinanciamento>(QStringLiteral("TIPO_FINANCIAMENTO"));
    m.Column<&TItbi::TipoInstrumento>(QStringLiteral("TIPO_INSTRUMENTO")).Required();
    // The office is written out as text with its state and town, all optional, apart from the
    // required ID_CARTORIO further down. The two sets are independent.
    m.Column<&TItbi::CartorioNotas>(QStringLiteral("CARTORIO_NOTAS")).Length(100);
    m.Column<&TItbi::CartorioNotasUf>(QStringLiteral("CARTORIO_NOTAS_UF")).Length(2);
    m.Column<&TItbi::CartorioNotasMunicipio>(QStringLiteral("CARTORIO_NOTAS_MUNICIPIO")).Length(100);
    m.Column<&TItbi::TransmitidaTotalidade>(QStringLiteral("TRANSMITIDA_TOTALIDADE")).Length(1).Required();
    // Optional companion of the flag above: a partial transfer needs a figure here, and the
    // mapping will not ask for it when it is missing.
    m.Column<&TItbi::PorcaoTransmitida>(QStringLiteral("PORCAO_TRANSMITIDA")).Precision(15, 2);
    m.Column<&TItbi::HouveCorretagem>(QStringLiteral("HOUVE_CORRETAGEM")).Length(1).Required();
    m.Column<&TItbi::MatriculaCartorio>(QStringLiteral("MATRICULA_CARTORIO")).Length(20);
    m.Column<&TItbi::ValorTransacao>(QStringLiteral("VALOR_TRANSACAO")).Precision(15, 2);
    m.Column<&TItbi::ValorFinanciado>(QStringLiteral("VALOR_FINANCIADO")).Precision(15, 2);
    m.Column<&TItbi::BaseCalculo>(QStringLiteral("BASE_CALCULO")).Precision(15, 2);
    // Five slots with the same columns as in TAlvara and THabite, including the TIPO_RECEITA text
    // that TDam lacks.
    m.Column<&TItbi::Rec1TipoReceita>(QStringLiteral("REC1_TIPO_RECEITA")).Length(10);
    m.Column<&TItbi::Rec1TipoValor>(QStringLiteral("REC1_TIPO_VALOR")).Length(1);
    m.Column<&TItbi::Rec1BaseCalculo>(QStringLiteral("REC1_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TItbi::Rec1Referencia>(QStringLiteral("REC1_REFERENCIA")).Precision(10, 2);
    m.Column<&TItbi::Rec1Valor>(QStringLiteral("REC1_VALOR")).Precision(15, 2);
    m.Column<&TItbi::Rec2TipoReceita>(QStringLiteral("REC2_TIPO_RECEITA")).Length(10);
    m.Column<&TItbi::Rec2TipoValor>(QStringLiteral("REC2_TIPO_VALOR")).Length(1);
    m.Column<&TItbi::Rec2BaseCalculo>(QStringLiteral("REC2_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TItbi::Rec2Referencia>(QStringLiteral("REC2_REFERENCIA")).Precision(10, 2);
    m.Column<&TItbi::Rec2Valor>(QStringLiteral("REC2_VALOR")).Precision(15, 2);
    m.Column<&TItbi::Rec3TipoReceita>(QStringLiteral("REC3_TIPO_RECEITA")).Length(10);
    m.Column<&TItbi::Rec3TipoValor>(QStringLiteral("REC3_TIPO_VALOR")).Length(1);
    m.Column<&TItbi::Rec3BaseCalculo>(QStringLiteral("REC3_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TItbi::Rec3Referencia>(QStringLiteral("REC3_REFERENCIA")).Precision(10, 2);
    m.Column<&TItbi::Rec3Valor>(QStringLiteral("REC3_VALOR")).Precision(15, 2);
    m.Column<&TItbi::Rec4TipoReceita>(QStringLiteral("REC4_TIPO_RECEITA")).Length(10);
    m.Column<&TItbi::Rec4TipoValor>(QStringLiteral("REC4_TIPO_VALOR")).Length(1);
    m.Column<&TItbi::Rec4BaseCalculo>(QStringLiteral("REC4_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TItbi::Rec4Referencia>(QStringLiteral("REC4_REFERENCIA")).Precision(10, 2);
    m.Column<&TItbi::Rec4Valor>(QStringLiteral("REC4_VALOR")).Precision(15, 2);
    m.Column<&TItbi::Rec5TipoReceita>(QStringLiteral("REC5_TIPO_RECEITA")).Length(10);
    m.Column<&TItbi::Rec5TipoValor>(QStringLiteral("REC5_TIPO_VALOR")).Length(1);
    m.Column<&TItbi::Rec5BaseCalculo>(QStringLiteral("REC5_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TItbi::Rec5Referencia>(QStringLiteral("REC5_REFERENCIA")).Precision(10, 2);
    m.Column<&TItbi::Rec5Valor>(QStringLiteral("REC5_VALOR")).Precision(15, 2);
    // Written separately from the slots, as in TAlvara, so a change to one charge calls for a new
    // total.
    m.Column<&TItbi::ValorTotalReceitas>(QStringLiteral("VALOR_TOTAL_RECEITAS")).Precision(15, 2);
    m.Column<&TItbi::QtdImpressao>(QStringLiteral("QTD_IMPRESSAO"));
    m.Column<&TItbi::Status>(QStringLiteral("STATUS")).Length(1);
    m.Column<&TItbi::CancelamentoData>(QStringLiteral("CANCELAMENTO_DATA"));
    m.Column<&TItbi::CancelamentoMotivo>(QStringLiteral("CANCELAMENTO_MOTIVO")).Length(255);
    // The one object link of a transfer. It is required with no cascade named, so the property
    // must already be stored.
    m.Association<&TItbi::Imovel>(QStringLiteral("ID_IMOVEL")).Required();
    // The mapping asks for one party and lets the other be empty. TNaturezaItbi has a required
    // flag, PERMITIR_TRANSMITENTE, to consult when deciding whether ID_TRANSMITENTE may be filled.
    m.Column<&TItbi::IdAdquirente>(QStringLiteral("ID_ADQUIRENTE")).Required();
    m.Column<&TItbi::IdTransmitente>(QStringLiteral("ID_TRANSMITENTE"));
    // Two characters of text, as in the natural key of TB_NATUREZA_ITBI. Being text, a code such
    // as 01 keeps its zero; written as a number it would no longer match.
    m.Column<&TItbi::NaturezaTransacao>(QStringLiteral("NATUREZA_TRANSACAO")).Length(2).Required();
    m.Column<&TItbi::IdCartorio>(QStringLiteral("ID_CARTORIO")).Required();
    m.Column<&TItbi::Rec1Id>(QStringLiteral("REC1_ID"));
    m.Column<&TItbi::Rec2Id>(QStringLiteral("REC2_ID"));
    m.Column<&TItbi::Rec3Id>(QStringLiteral("REC3_ID"));
    m.Column<&TItbi::Rec4Id>(QStringLiteral("REC4_ID"));
    m.Column<&TItbi::Rec5Id>(QStringLiteral("REC5_ID"));
}

// People attached to a transfer, with document and name held in the row. TItbi::Map declares no
// list of them, so they are found by a query on ID_ITBI.
void TItbiContribuinte::Map(TEntityMap<TItbiContribuinte> &m)
{
    MapTable(m, QStringLiteral("TB_ITBI_CONTRIBUINTES"));
    m.Key<&TItbiContribuinte::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_ITBI_CONTRIBUINTES_PK"));
    m.Column<&TItbiContribuinte::Tipo>(QStringLiteral("TIPO")).Length(1).Required();
    m.Column<&TItbiContribuinte::CpfCnpj>(QStringLiteral("CPF_CNPJ")).Length(14).Required();
    m.Column<&TItbiContribuinte::Nome>(QStringLiteral("NOME")).Length(200).Required();
    // Optional, although the transfer itself requires a flag that says whether there was
    // brokerage. An empty amount should not be read as a payment of 0.00.
    m.Column<&TItbiContribuinte::ValorPagoCorretagem>(QStringLiteral("VALOR_PAGO_CORRETAGEM")).Precision(15, 2);
    // Copy the key here after the transfer has been saved, since before that its sequence has not
    // given it one.
    m.Column<&TItbiContribuinte::IdItbi>(QStringLiteral("ID_ITBI")).Required();
}

void TLogradouro::Map(TEntityMap<TLogradouro> &m)
{
    MapTable(m, QStringLiteral("TB_LOGRADOURO"));
    m.Key<&TLogradouro::IdLogradouro>(QStringLiteral("ID_LOGRADOURO")).Sequence(QStringLiteral("TB_LOGRADOURO_PK"));
    m.Column<&TLogradouro::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    // The column is ID_LOGRADOURO_TIPO, while the key it points to is ID_TIPO_LOGRADOURO. A join
    // has to use both spellings.
    m.Association<&TLogradouro::LogradouroTipo>(QStringLiteral("ID_LOGRADOURO_TIPO")).Required().Cascade(TCascadeType::Save);
    // Saving a street carries on to its type and its city. Both links are required, so neither can
    // be left for later.
    m.Association<&TLogradouro::Cidade>(QStringLiteral("ID_CIDADE")).Required().Cascade(TCascadeType::Save);
}

void TLogradouroTipo::Map(TEntityMap<TLogradouroTipo> &m)
{
    MapTable(m, QStringLiteral("TB_LOGRADOURO_TIPO"));
    m.Key<&TLogradouroTipo::IdTipoLogradouro>(QStringLiteral("ID_TIPO_LOGRADOURO")).Sequence(QStringLiteral("TB_LOGRADOURO_TIPO_PK"));
    // Twenty characters, against a hundred for the street's own description, so the type needs a
    // short form.
    m.Column<&TLogradouroTipo::Descricao>(QStringLiteral("DESCRICAO")).Length(20).Required();
}

// Properties choose their cancellation reason from this table. Licences, slips and transfers do
// not: they keep the reason as free text in CANCELAMENTO_MOTIVO.
void TMotivoCancelamento::Map(TEntityMap<TMotivoCancelamento> &m)
{
    MapTable(m, QStringLiteral("TB_MOTIVO_CANCELAMENTO"));
    m.Key<&TMotivoCancelamento::IdMotivoCancelamento>(QStringLiteral("ID_MOTIVO_CANCELAMENTO")).Sequence(QStringLiteral("TB_MOTIVO_CANCELAMENTO_PK"));
    m.Column<&TMotivoCancelamento::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
}

void TNaturezaItbi::Map(TEntityMap<TNaturezaItbi> &m)
{
    MapTable(m, QStringLiteral("TB_NATUREZA_ITBI"));
    // The code is chosen by the caller and ends up in NATUREZA_TRANSACAO of a transfer. As that is
    // a plain column, changing a code here does not update the transfers that use it.
    m.Key<&TNaturezaItbi::Codigo>(QStringLiteral("CODIGO")).Length(2).Natural();
    m.Column<&TNaturezaItbi::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    m.Column<&TNaturezaItbi::PermitirTransmitente>(QStringLiteral("PERMITIR_TRANSMITENTE")).Length(1).Required();
    // Two decimals: 0.50 and 0.67 are kept, while 0.125 would have to be rounded. The required
    // value means a nature always has a fraction to apply.
    m.Column<&TNaturezaItbi::FracaoSobreValorVenal>(QStringLiteral("FRACAO_SOBRE_VALOR_VENAL")).Precision(15, 2).Required();
}

// A service invoice with its charges and the explanation of each calculation in the row. Its items
// are in TB_NOTA_FISCAL_ITEM and no list is mapped for them, so they are loaded and saved apart.
void TNotaFiscal::Map(TEntityMap<TNotaFiscal> &m)
{
    MapTable(m, QStringLiteral("TB_NOTA_FISCAL"));
    // The automatic code is unique and required but is not the key; links use ID_NOTA_FISCAL. The
    // mapping names no generator for it, so the caller must supply a free value.
    m.Unique({QStringLiteral("CODIGO_AUTOMATICO")});
    m.Key<&TNotaFiscal::IdNotaFiscal>(QStringLiteral("ID_NOTA_FISCAL")).Sequence(QStringLiteral("TB_NOTA_FISCAL_PK"));
    m.Column<&TNotaFiscal::CodigoAutomatico>(QStringLiteral("CODIGO_AUTOMATICO")).Required();
    m.Column<&TNotaFiscal::NotaSerie>(QStringLiteral("NOTA_SERIE")).Length(3).Required();
    m.Column<&TNotaFiscal::DataLancamento>(QStringLiteral("DATA_LANCAMENTO")).Required();
    m.Column<&TNotaFiscal::DataVencimento>(QStringLiteral("DATA_VENCIMENTO")).Required();
    m.Column<&TNotaFiscal::Historico>(QStringLiteral("HISTORICO"));
    m.Column<&TNotaFiscal::QtdEmitida>(QStringLiteral("QTD_EMITIDA")).Required();
    m.Column<&TNotaFiscal::TipoRecibo>(QStringLiteral("TIPO_RECIBO")).Length(1).Required();
    // The amounts of an invoice are optional, though its dates, status and quantity are required.
    // An invoice can therefore be stored before it has been calculated.
    m.Column<&TNotaFiscal::ValorTotal>(QStringLiteral("VALOR_TOTAL")).Precision(15, 2);
    m.Column<&TNotaFiscal::AliquotaBaseCalculo>(QStringLiteral("ALIQUOTA_BASE_CALCULO")).Precision(15, 2);
    m.Column<&TNotaFiscal::ValorBaseCalculo>(QStringLiteral("VALOR_BASE_CALCULO")).Precision(15, 2);
    // ISS, TAXA, INSS, IR and REC1 repeat one shape: kind, base, reference and value. Code written
    // for one serves the others by changing the prefix, provided all five get the same treatment.
    m.Column<&TNotaFiscal::IssTipoValor>(QStringLiteral("ISS_TIPO_VALOR")).Length(1);
    m.Column<&TNotaFiscal::IssBaseCalculo>(QStringLiteral("ISS_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TNotaFiscal::IssReferencia>(QStringLiteral("ISS_REFERENCIA")).Precision(10, 2);
    m.Column<&TNotaFiscal::IssValor>(QStringLiteral("ISS_VALOR")).Precision(15, 2);
    m.Column<&TNotaFiscal::TaxaTipoValor>(QStringLiteral("TAXA_TIPO_VALOR")).Length(1);
    m.Column<&TNotaFiscal::TaxaBaseCalculo>(QStringLiteral("TAXA_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TNotaFiscal::TaxaReferencia>(QStringLiteral("TAXA_REFERENCIA")).Precision(10, 2);
    m.Column<&TNotaFiscal::TaxaValor>(QStringLiteral("TAXA_VALOR")).Precision(15, 2);
    m.Column<&TNotaFiscal::InssTipoValor>(QStringLiteral("INSS_TIPO_VALOR")).Length(1);
    m.Column<&TNotaFiscal::InssBaseCalculo>(QStringLiteral("INSS_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TNotaFiscal::InssReferencia>(QStringLiteral("INSS_REFERENCIA")).Precision(10, 2);
    m.Column<&TNotaFiscal::InssValor>(QStringLiteral("INSS_VALOR")).Precision(15, 2);
    m.Column<&TNotaFiscal::IrTipoValor>(QStringLiteral("IR_TIPO_VALOR")).Length(1);
    m.Column<&TNotaFiscal::IrBaseCalculo>(QStringLiteral("IR_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TNotaFiscal::IrReferencia>(QStringLiteral("IR_REFERENCIA")).Precision(10, 2);
    m.Column<&TNotaFiscal::IrValor>(QStringLiteral("IR_VALOR")).Precision(15, 2);
    m.Column<&TNotaFiscal::Rec1TipoValor>(QStringLiteral("REC1_TIPO_VALOR")).Length(1);
    m.Column<&TNotaFiscal::Rec1BaseCalculo>(QStringLiteral("REC1_BASE_CALCULO")).Precision(10, 2);
    m.Column<&TNotaFiscal::Rec1Referencia>(QStringLiteral("REC1_REFERENCIA")).Precision(10, 2);
    m.Column<&TNotaFiscal::Rec1Valor>(QStringLiteral("REC1_VALOR")).Precision(15, 2);
    m.Column<&TNotaFiscal::Status>(QStringLiteral("STATUS")).Length(1).Required();
    m.Column<&TNotaFiscal::CancelamentoData>(QStringLiteral("CANCELAMENTO_DATA"));
    m.Column<&TNotaFiscal::CancelamentoMotivo>(QStringLiteral("CANCELAMENTO_MOTIVO")).Length(255);
    // Up to 1,000 characters explain each of the four named charges; there is no such column for
    // REC1. A longer explanation has to be cut before the save.
    m.Column<&TNotaFiscal::DetalheCalculoIss>(QStringLiteral("DETALHE_CALCULO_ISS")).Length(1000);
    m.Column<&TNotaFiscal::DetalheCalculoInss>(QStringLiteral("DETALHE_CALCULO_INSS")).Length(1000);
    m.Column<&TNotaFiscal::DetalheCalculoIr>(QStringLiteral("DETALHE_CALCULO_IR")).Length(1000);
    m.Column<&TNotaFiscal::DetalheCalculoTaxa>(QStringLiteral("DETALHE_CALCULO_TAXA")).Length(1000);
    // A one-character flag with an optional text of its own below. The flag can be set while the
    // text is empty.
    m.Column<&TNotaFiscal::InssComplemento>(QStringLiteral("INSS_COMPLEMENTO")).Length(1);
    m.Column<&TNotaFiscal::InssComplementoDescricao>(QStringLiteral("INSS_COMPLEMENTO_DESCRICAO")).Length(1000);
    // As with the slots elsewhere, the ids are grouped away from the amounts they belong to, and
    // the prefix is what connects them.
    m.Column<&TNotaFiscal::IssId>(QStringLiteral("ISS_ID"));
    m.Column<&TNotaFiscal::TaxaId>(QStringLiteral("TAXA_ID"));
    m.Column<&TNotaFiscal::InssId>(QStringLiteral("INSS_ID"));
    m.Column<&TNotaFiscal::IrId>(QStringLiteral("IR_ID"));
    m.Column<&TNotaFiscal::Rec1Id>(QStringLiteral("REC1_ID"));
    // Provider and customer are required and have no cascade named, so they must be stored before
    // the invoice.
    m.Association<&TNotaFiscal::Prestador>(QStringLiteral("ID_PRESTADOR")).Required();
    m.Association<&TNotaFiscal::Tomador>(QStringLiteral("ID_TOMADOR")).Required();
    // Here everything but removal cascades: a save of the invoice goes on to the service and,
    // through TServico::Map, to its LCP 116 entry. Deleting the invoice leaves the service in
    // place.
    m.Association<&TNotaFiscal::Servico>(QStringLiteral("ID_SERVICO")).Required().Cascade(CascadeAllButRemove());
}

// A line of an invoice. The class, the table and the key use three different words for it, so
// search for TB_NOTA_FISCAL_ITEM and ID_NF_LANCAMENTO in the database.
void TNotaFiscalServico::Map(TEntityMap<TNotaFiscalServico> &m)
{
    MapTable(m, QStringLiteral("TB_NOTA_FISCAL_ITEM"));
    m.Key<&TNotaFiscalServico::IdNfLancamento>(QStringLiteral("ID_NF_LANCAMENTO")).Sequence(QStringLiteral("TB_NOTA_FISCAL_ITEM_PK"));
    // Gives the place of the line within the invoice. It is required but not declared unique, so
    // two lines may hold the same place and a sort needs a second column to be stable.
    m.Column<&TNotaFiscalServico::Ordem>(QStringLiteral("ORDEM")).Required();
    m.Column<&TNotaFiscalServico::Unidade>(QStringLiteral("UNIDADE")).Length(5);
    m.Column<&TNotaFiscalServico::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    // Three decimals here times two in the unit price can give five: 1.125 times 10.01 is
    // 11.26125, while VALOR_TOTAL keeps two. The product must be rounded before it is stored, and
    // the lines added after rounding.
    m.Column<&TNotaFiscalServico::Quantidade>(QStringLiteral("QUANTIDADE")).Precision(10, 3).Required();
    m.Column<&TNotaFiscalServico::ValorUnitario>(QStringLiteral("VALOR_UNITARIO")).Precision(15, 2).Required();
    // Optional, though it can be worked out from the two required figures above. A reader that
    // finds it empty can compute it.
    m.Column<&TNotaFiscalServico::ValorTotal>(QStringLiteral("VALOR_TOTAL")).Precision(15, 2);
    // The invoice has to be saved first so that its key exists. Deleting an invoice is not
    // declared here to reach its lines.
    m.Column<&TNotaFiscalServico::IdNotaFiscal>(QStringLiteral("ID_NOTA_FISCAL")).Required();
}

// Settings of the body that uses the system, one row for a CNPJ. They cover the address,
// signatures, fines, printing rules and the revenue records to use for each charge.
void TParametro::Map(TEntityMap<TParametro> &m)
{
    MapTable(m, QStringLiteral("TB_PARAMETROS"));
    // The document itself is the key, 14 digits with no punctuation. Correcting a wrong CNPJ means
    // changing a key, and TParametroLogomarca repeats the same value.
    m.Key<&TParametro::Cnpj>(QStringLiteral("CNPJ")).Length(14).Natural();
    m.Column<&TParametro::Nome>(QStringLiteral("NOME")).Length(100).Required();
    m.Column<&TParametro::SloganPrefeito>(QStringLiteral("SLOGAN_PREFEITO")).Length(100);
    // Month and year are text of two and four characters. A month written as 3 and one written as
    // 03 compare as different.
    m.Column<&TParametro::Mes>(QStringLiteral("MES")).Length(2);
    m.Column<&TParametro::Ano>(QStringLiteral("ANO")).Length(4);
    m.Column<&TParametro::EnderecoNumero>(QStringLiteral("ENDERECO_NUMERO")).Length(15);
    m.Column<&TParametro::EnderecoComplemento>(QStringLiteral("ENDERECO_COMPLEMENTO")).Length(100);
    m.Column<&TParametro::Cep>(QStringLiteral("CEP")).Length(8).Required();
    m.Column<&TParametro::ImprimirOp>(QStringLiteral("IMPRIMIR_OP")).Length(1);
    // Required, while the printing flags on either side of it may be empty. Code that reads those
    // two needs a default.
    m.Column<&TParametro::PreencherDataNaOp>(QStringLiteral("PREENCHER_DATA_NA_OP")).Length(1).Required();
    m.Column<&TParametro::UsaCalendario>(QStringLiteral("USA_CALENDARIO")).Length(1);
    m.Column<&TParametro::GestorNome>(QStringLiteral("GESTOR_NOME")).Length(100);
    m.Column<&TParametro::GestorCargo>(QStringLiteral("GESTOR_CARGO")).Length(100);
    m.Column<&TParametro::SecretarioNome>(QStringLiteral("SECRETARIO_NOME")).Length(100);
    m.Column<&TParametro::SecretarioCargo>(QStringLiteral("SECRETARIO_CARGO")).Length(100);
    // Six kinds of document have two optional signature lines each. A third signature would need a
    // new column for its document.
    m.Column<&TParametro::AssinaturaNota1>(QStringLiteral("ASSINATURA_NOTA1")).Length(100);
    m.Column<&TParametro::AssinaturaNota2>(QStringLiteral("ASSINATURA_NOTA2")).Length(100);
    m.Column<&TParametro::AssinaturaOp1>(QStringLiteral("ASSINATURA_OP1")).Length(100);
    m.Column<&TParametro::AssinaturaOp2>(QStringLiteral("ASSINATURA_OP2")).Length(100);
    m.Column<&TParametro::AssinaturaAlvara1>(QStringLiteral("ASSINATURA_ALVARA1")).Length(100);
    m.Column<&TParametro::AssinaturaAlvara2>(QStringLiteral("ASSINATURA_ALVARA2")).Length(100);
    m.Column<&TParametro::AssinaturaItbi1>(QStringLiteral("ASSINATURA_ITBI1")).Length(100);
    m.Column<&TParametro::AssinaturaItbi2>(QStringLiteral("ASSINATURA_ITBI2")).Length(100);
    m.Column<&TParametro::AssinaturaHabite1>(QStringLiteral("ASSINATURA_HABITE1")).Length(100);
    m.Column<&TParametro::AssinaturaHabite2>(QStringLiteral("ASSINATURA_HABITE2")).Length(100);
    m.Column<&TParametro::AssinaturaCertidao1>(QStringLiteral("ASSINATURA_CERTIDAO1")).Length(100);
    m.Column<&TParametro::AssinaturaCertidao2>(QStringLiteral("ASSINATURA_CERTIDAO2")).Length(100);
    // The daily fine and its ceiling are both optional. A missing ceiling is not the same as a
    // ceiling of 0.00, which would cancel the fine.
    m.Column<&TParametro::MultaDiaria>(QStringLiteral("MULTA_DIARIA")).Precision(15, 2);
    m.Column<&TParametro::MultaTeto>(QStringLiteral("MULTA_TETO")).Precision(15, 2);
    m.Column<&TParametro::ExibirMultaJuros>(QStringLiteral("EXIBIR_MULTA_JUROS")).Length(1).Required();
    m.Column<&TParametro::CertidaoValidade>(QStringLiteral("CERTIDAO_VALIDADE")).Required();
    m.Column<&TParametro::CertidaoProxNumero>(QStringLiteral("CERTIDAO_PROX_NUMERO")).Required();
    m.Column<&TParametro::CertidaoLegislacao>(QStringLiteral("CERTIDAO_LEGISLACAO"));
    m.Column<&TParametro::HabiteTipoCalculo>(QStringLiteral("HABITE_TIPO_CALCULO")).Length(1).Required();
    m.Column<&TParametro::HabiteCobrarTxExpediente>(QStringLiteral("HABITE_COBRAR_TX_EXPEDIENTE")).Length(1).Required();
    m.Column<&TParametro::HabiteTexto1>(QStringLiteral("HABITE_TEXTO1"));
    m.Column<&TParametro::HabiteTexto2>(QStringLiteral("HABITE_TEXTO2"));
    m.Column<&TParametro::ExibirBancoPrestador>(QStringLiteral("EXIBIR_BANCO_PRESTADOR")).Length(10);
    // Four pairs share this form, for invoices, licences, transfers and THabite: a one-character
    // flag and a companion ending in _TE. All eight columns are required, so a new settings row
    // needs a value in each.
    m.Column<&TParametro::ImpNotaAposPagamento>(QStringLiteral("IMP_NOTA_APOS_PAGAMENTO")).Length(1).Required();
    m.Column<&TParametro::ImpNotaAposPagamentoTe>(QStringLiteral("IMP_NOTA_APOS_PAGAMENTO_TE")).Required();
    m.Column<&TParametro::ImpAlvAposPagamento>(QStringLiteral("IMP_ALV_APOS_PAGAMENTO")).Length(1).Required();
    m.Column<&TParametro::ImpAlvAposPagamentoTe>(QStringLiteral("IMP_ALV_APOS_PAGAMENTO_TE")).Required();
    m.Column<&TParametro::ImpItbiAposPagamento>(QStringLiteral("IMP_ITBI_APOS_PAGAMENTO")).Length(1).Required();
    m.Column<&TParametro::ImpItbiAposPagamentoTe>(QStringLiteral("IMP_ITBI_APOS_PAGAMENTO_TE")).Required();
    m.Column<&TParametro::ImpHabAposPagamento>(QStringLiteral("IMP_HAB_APOS_PAGAMENTO")).Length(1).Required();
    m.Column<&TParametro::ImpHabAposPagamentoTe>(QStringLiteral("IMP_HAB_APOS_PAGAMENTO_TE")).Required();
    m.Column<&TParametro::ExibirCarimboOpNota>(QStringLiteral("EXIBIR_CARIMBO_OP_NOTA")).Length(1).Required();
    m.Column<&TParametro::AlvaraCobrarTaxa>(QStringLiteral("ALVARA_COBRAR_TAXA")).Length(1).Required();
    // From here to ID_RECEITA_MULTA the columns hold optional ids and no links. Before raising a
    // charge, code must check that its id is filled and then fetch the record, as the settings do
    // not bring it along.
    m.Column<&TParametro::IdReceitaIss>(QStringLiteral("ID_RECEITA_ISS"));
    m.Column<&TParametro::IdReceitaTaxa>(QStringLiteral("ID_RECEITA_TAXA"));
    m.Column<&TParametro::IdReceitaTll>(QStringLiteral("ID_RECEITA_TLL"));
    m.Column<&TParametro::IdReceitaIrpf>(QStringLiteral("ID_RECEITA_IRPF"));
    m.Column<&TParametro::IdReceitaIrpj>(QStringLiteral("ID_RECEITA_IRPJ"));
    m.Column<&TParametro::IdReceitaInss>(QStringLiteral("ID_RECEITA_INSS"));
    m.Column<&TParametro::IdReceitaHabite>(QStringLiteral("ID_RECEITA_HABITE"));
    m.Column<&TParametro::IdReceitaIptu>(QStringLiteral("ID_RECEITA_IPTU"));
    m.Column<&TParametro::IdReceitaItbi>(QStringLiteral("ID_RECEITA_ITBI"));
    m.Column<&TParametro::IdReceitaTcc>(QStringLiteral("ID_RECEITA_TCC"));
    m.Column<&TParametro::IdReceitaTcl>(QStringLiteral("ID_RECEITA_TCL"));
    m.Column<&TParametro::IdReceitaTip>(QStringLiteral("ID_RECEITA_TIP"));
    m.Column<&TParametro::IdReceitaTlp>(QStringLiteral("ID_RECEITA_TLP"));
    m.Column<&TParametro::IdReceitaJuros>(QStringLiteral("ID_RECEITA_JUROS"));
    m.Column<&TParametro::IdReceitaMulta>(QStringLiteral("ID_RECEITA_MULTA"));
    // Three characters, the same width as NOTA_SERIE in TB_NOTA_FISCAL, so the value can be
    // carried over to an invoice without cutting.
    m.Column<&TParametro::NotaSerie>(QStringLiteral("NOTA_SERIE")).Length(3).Required();
    // The links to street and district may be empty although CEP is required, so printing the
    // address has to cope with a missing street or district.
    m.Association<&TParametro::Logradouro>(QStringLiteral("ID_LOGRADOURO"));
    m.Association<&TParametro::Bairro>(QStringLiteral("ID_BAIRRO"));
    // The link holds the one-character natural key of TI_NOTA_NUMERACAO, hence COD_ and not ID_ in
    // the column name.
    m.Association<&TParametro::NotaNumeracao>(QStringLiteral("COD_NOTA_NUMERACAO"));
}

// Skips MapTable and so has neither schema nor model, and it is the one class here marked
// NotAudited. RegisterKlvEntities puts it in the catalogue by itself, outside the list of model
// classes.
void TParametroLogomarca::Map(TEntityMap<TParametroLogomarca> &m)
{
    // The logos travel apart from the parameters; no module maps them.
    m.Table(QStringLiteral("ParametroLogomarca")).NotAudited();
    // The same key as TParametro. The two records are matched by equal CNPJ and not by a link, so
    // one can exist without the other.
    m.Key<&TParametroLogomarca::Cnpj>(QStringLiteral("CNPJ")).Length(14).Natural();
    m.Column<&TParametroLogomarca::Logomarca1>(QStringLiteral("LOGOMARCA1"));
    m.Column<&TParametroLogomarca::Logomarca2>(QStringLiteral("LOGOMARCA2"));
    // Thirty-two characters have room for 16 bytes in hexadecimal. A hash describes the image it
    // was made from, so it must be replaced whenever that image is.
    m.Column<&TParametroLogomarca::Logomarca1Hash>(QStringLiteral("LOGOMARCA1_HASH")).Length(32);
    m.Column<&TParametroLogomarca::Logomarca2Hash>(QStringLiteral("LOGOMARCA2_HASH")).Length(32);
}

// Parameters of a tax year: due dates, rates and the formulas for the results that TIptuLancamento
// stores.
void TParametroIptu::Map(TEntityMap<TParametroIptu> &m)
{
    MapTable(m, QStringLiteral("TB_PARAMETROS_IMOVEL_IPTU"));
    // The date is the key, so a year needs one agreed day. Saving 1 January and 31 December of the
    // same year would create two sets of parameters.
    m.Key<&TParametroIptu::DataExercicio>(QStringLiteral("DATA_EXERCICIO")).Natural();
    m.Column<&TParametroIptu::DataVencimentoCotaUnica>(QStringLiteral("DATA_VENCIMENTO_COTA_UNICA")).Required();
    // Installment dates are optional, as in TIptuLote, which has the same four due-date columns.
    // The batch keeps its own values, so a change here does not reach batches already made.
    m.Column<&TParametroIptu::DataVencimento1aParcela>(QStringLiteral("DATA_VENCIMENTO_1A_PARCELA"));
    m.Column<&TParametroIptu::DataVencimento2aParcela>(QStringLiteral("DATA_VENCIMENTO_2A_PARCELA"));
    m.Column<&TParametroIptu::DataVencimento3aParcela>(QStringLiteral("DATA_VENCIMENTO_3A_PARCELA"));
    m.Column<&TParametroIptu::ExercicioEncerrado>(QStringLiteral("EXERCICIO_ENCERRADO")).Length(1).Required();
    // Two decimals and optional, so the absence of a discount can be stored as empty as well as
    // 0.00; treat both alike.
    m.Column<&TParametroIptu::DescontoCotaUnica>(QStringLiteral("DESCONTO_COTA_UNICA")).Precision(5, 2);
    m.Column<&TParametroIptu::ValorM2Terreno>(QStringLiteral("VALOR_M2_TERRENO")).Precision(15, 2);
    m.Column<&TParametroIptu::ValorMinimoIptu>(QStringLiteral("VALOR_MINIMO_IPTU")).Precision(15, 2);
    // One whole digit and four decimals, at most 9.9999, so a figure of 10 or more does not fit.
    // There is no such column for TCL, though it has a formula below.
    m.Column<&TParametroIptu::ValorTcc>(QStringLiteral("VALOR_TCC")).Precision(5, 4);
    m.Column<&TParametroIptu::ValorTip>(QStringLiteral("VALOR_TIP")).Precision(5, 4);
    m.Column<&TParametroIptu::ValorTlp>(QStringLiteral("VALOR_TLP")).Precision(5, 4);
    m.Column<&TParametroIptu::TipoAliquotaIptu>(QStringLiteral("TIPO_ALIQUOTA_IPTU")).Length(1).Required();
    // Eight required formulas, matching the eight formula and variables pairs of TIptuLancamento.
    // Parameters for a new year cannot be saved until all of them are filled in.
    m.Column<&TParametroIptu::FormulaVvt>(QStringLiteral("FORMULA_VVT")).Required();
    m.Column<&TParametroIptu::FormulaVve>(QStringLiteral("FORMULA_VVE")).Required();
    m.Column<&TParametroIptu::FormulaVvi>(QStringLiteral("FORMULA_VVI")).Required();
    m.Column<&TParametroIptu::FormulaIptu>(QStringLiteral("FORMULA_IPTU")).Required();
    m.Column<&TParametroIptu::FormulaTcl>(QStringLiteral("FORMULA_TCL")).Required();
    m.Column<&TParametroIptu::FormulaTcc>(QStringLiteral("FORMULA_TCC")).Required();
    m.Column<&TParametroIptu::FormulaTip>(QStringLiteral("FORMULA_TIP")).Required();
    m.Column<&TParametroIptu::FormulaTlp>(QStringLiteral("FORMULA_TLP")).Required();
    // Optional text of 20 characters, the width of the key in TI_FATOR, but not linked to it. A
    // misspelled name is not caught by the mapping.
    m.Column<&TParametroIptu::FatorAliquotaIptu>(QStringLiteral("FATOR_ALIQUOTA_IPTU")).Length(20);
}

// A revenue record with its amount, ceiling and agreement. The ID_RECEITA_ columns of TParametro
// are plain ids and do not load it.
void TReceita::Map(TEntityMap<TReceita> &m)
{
    MapTable(m, QStringLiteral("TB_RECEITA"));
    m.Key<&TReceita::IdReceita>(QStringLiteral("ID_RECEITA")).Sequence(QStringLiteral("TB_RECEITA_PK"));
    m.Column<&TReceita::Codigo>(QStringLiteral("CODIGO")).Length(8);
    m.Column<&TReceita::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    // One optional character, the width of the key in TI_VALOR, with no link to that table. It
    // should be read before VALOR, which alone does not say what kind of figure it is.
    m.Column<&TReceita::ValorTipo>(QStringLiteral("VALOR_TIPO")).Length(1);
    m.Column<&TReceita::Valor>(QStringLiteral("VALOR")).Precision(15, 2).Required();
    // The flag is required and the ceiling is not. Test the flag first, then allow for an empty
    // VALOR_TETO, since nothing here ties the two.
    m.Column<&TReceita::PossuiTeto>(QStringLiteral("POSSUI_TETO")).Length(1).Required();
    m.Column<&TReceita::ValorTeto>(QStringLiteral("VALOR_TETO")).Precision(15, 2);
    // Optional, but a filled agreement is saved along with the revenue record and from there its
    // bank. Removal stops here, as several revenue records may share an agreement.
    m.Association<&TReceita::Convenio>(QStringLiteral("ID_CONVENIO")).Cascade(CascadeAllButRemove());
}

// A return file from a bank, with its content kept in the row. Its records are in
// TB_RETORNO_BANCARIO_REGISTROS and point back by id.
void TRetornoBancario::Map(TEntityMap<TRetornoBancario> &m)
{
    MapTable(m, QStringLiteral("TB_RETORNO_BANCARIO"));
    m.Key<&TRetornoBancario::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_RETORNO_BANCARIO_PK"));
    // Three characters, while codes in TC_BANCO may have four. A comparison has to settle how they
    // are padded, since 001 and 0001 are different strings.
    m.Column<&TRetornoBancario::Banco>(QStringLiteral("BANCO")).Length(3).Required();
    m.Column<&TRetornoBancario::NumeroConvenio>(QStringLiteral("NUMERO_CONVENIO")).Length(6).Required();
    // A sequence number held as text: 000012 and 12 do not match. Bank, agreement and sequence are
    // not declared unique together, so code that must refuse a file loaded twice has to query
    // first.
    m.Column<&TRetornoBancario::SequencialArquivo>(QStringLiteral("SEQUENCIAL_ARQUIVO")).Length(6).Required();
    m.Column<&TRetornoBancario::NomeArquivo>(QStringLiteral("NOME_ARQUIVO")).Length(100).Required();
    m.Column<&TRetornoBancario::LeiauteArquivo>(QStringLiteral("LEIAUTE_ARQUIVO")).Length(100).Required();
    m.Column<&TRetornoBancario::QtdRegistros>(QStringLiteral("QTD_REGISTROS")).Required();
    m.Column<&TRetornoBancario::Status>(QStringLiteral("STATUS")).Length(1).Required();
    m.Column<&TRetornoBancario::DataHora>(QStringLiteral("DATA_HORA")).Required();
    m.Column<&TRetornoBancario::Usuario>(QStringLiteral("USUARIO")).Length(20).Required();
    // No length is set and the column is optional, so a file can be registered without its
    // content.
    m.Column<&TRetornoBancario::Conteudo>(QStringLiteral("CONTEUDO"));
}

// One record of a return file, with its own status and error. A record that could not be applied
// can be kept with its message while the others go through.
void TRetornoBancarioRegistro::Map(TEntityMap<TRetornoBancarioRegistro> &m)
{
    MapTable(m, QStringLiteral("TB_RETORNO_BANCARIO_REGISTROS"));
    // The sequence name is cut short and does not follow the table name. Copy it as it stands.
    m.Key<&TRetornoBancarioRegistro::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_RETORNO_BANCARIO_R_PK"));
    m.Column<&TRetornoBancarioRegistro::SequencialRegistro>(QStringLiteral("SEQUENCIAL_REGISTRO")).Required();
    m.Column<&TRetornoBancarioRegistro::TipoRegistro>(QStringLiteral("TIPO_REGISTRO")).Length(1).Required();
    // Optional, so a record whose slip was not found can still be stored. Check it before looking
    // up the slip.
    m.Column<&TRetornoBancarioRegistro::IdDam>(QStringLiteral("ID_DAM"));
    // The type is written as text of up to 50 characters and is not a link to TI_DAM_TIPO, where
    // descriptions have at most 20.
    m.Column<&TRetornoBancarioRegistro::TipoDam>(QStringLiteral("TIPO_DAM")).Length(50).Required();
    m.Column<&TRetornoBancarioRegistro::DataVencimento>(QStringLiteral("DATA_VENCIMENTO")).Required();
    m.Column<&TRetornoBancarioRegistro::DataPagamento>(QStringLiteral("DATA_PAGAMENTO")).Required();
    // The amount of the slip and the amount received are both required, so a difference can be
    // worked out: 100.00 against 98.50 leaves 1.50 short.
    m.Column<&TRetornoBancarioRegistro::ValorDam>(QStringLiteral("VALOR_DAM")).Precision(15, 2).Required();
    m.Column<&TRetornoBancarioRegistro::ValorRecebido>(QStringLiteral("VALOR_RECEBIDO")).Precision(15, 2).Required();
    m.Column<&TRetornoBancarioRegistro::Status>(QStringLiteral("STATUS")).Length(1).Required();
    m.Column<&TRetornoBancarioRegistro::Erro>(QStringLiteral("ERRO")).Length(255);
    m.Column<&TRetornoBancarioRegistro::DataHora>(QStringLiteral("DATA_HORA")).Required();
    m.Column<&TRetornoBancarioRegistro::Usuario>(QStringLiteral("USUARIO")).Length(20).Required();
    m.Column<&TRetornoBancarioRegistro::Conteudo>(QStringLiteral("CONTEUDO"));
    // The file row must be saved before its records, as its key is copied here by hand.
    m.Column<&TRetornoBancarioRegistro::IdRetorno>(QStringLiteral("ID_RETORNO")).Required();
}

// A service with the rates and reductions used to charge for it. TContribuinte and TNotaFiscal
// link here, with different cascades, so a change to a shared service affects all that refer to
// it.
void TServico::Map(TEntityMap<TServico> &m)
{
    MapTable(m, QStringLiteral("TB_SERVICO"));
    m.Key<&TServico::IdServico>(QStringLiteral("ID_SERVICO")).Sequence(QStringLiteral("TB_SERVICO_PK"));
    m.Column<&TServico::Descricao>(QStringLiteral("DESCRICAO")).Length(150).Required();
    m.Column<&TServico::IssAliquota>(QStringLiteral("ISS_ALIQUOTA")).Precision(10, 2).Required();
    // The flags for INSS and the fee are required, while the deductions may be empty. A flag can
    // be set with no deduction given.
    m.Column<&TServico::InssCobranca>(QStringLiteral("INSS_COBRANCA")).Length(1).Required();
    m.Column<&TServico::InssDeducao>(QStringLiteral("INSS_DEDUCAO")).Precision(10, 2);
    m.Column<&TServico::IrDeducao>(QStringLiteral("IR_DEDUCAO")).Precision(10, 2);
    m.Column<&TServico::TaxaCobranca>(QStringLiteral("TAXA_COBRANCA")).Length(1).Required();
    // Required, so a service without a reduction needs an explicit 0.00.
    m.Column<&TServico::ReducaoBaseCalculo>(QStringLiteral("REDUCAO_BASE_CALCULO")).Precision(10, 2).Required();
    m.Column<&TServico::Observacao>(QStringLiteral("OBSERVACAO"));
    // CODIGO_SERVICO holds the five-character key of TI_LCP116, not an ID_SERVICO. The link is
    // optional, and saving a service reaches the entry but removing it does not.
    m.Association<&TServico::Lcp116>(QStringLiteral("CODIGO_SERVICO")).Cascade(CascadeAllButRemove());
}

// Lists the items that make up a combination, one row for each. Rows with the same COD_COMBINACAO
// belong together.
void TTbSubtipo::Map(TEntityMap<TTbSubtipo> &m)
{
    MapTable(m, QStringLiteral("TB_SUBTIPOS"));
    m.Key<&TTbSubtipo::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_SUBTIPOS_PK"));
    // Neither the key nor a link, and no sequence is named for it. The code that creates a
    // combination must choose a free number and use it in TB_SUBTIPOS_VALORES too.
    m.Column<&TTbSubtipo::CodCombinacao>(QStringLiteral("COD_COMBINACAO")).Required();
    m.Column<&TTbSubtipo::Fator>(QStringLiteral("FATOR")).Length(20).Required();
    m.Column<&TTbSubtipo::IdItem>(QStringLiteral("ID_ITEM")).Required();
}

// The dated value of a combination. To price a set of items, find the COD_COMBINACAO whose rows in
// TB_SUBTIPOS hold exactly those items, then look here by number, factor and date.
void TSubtipoValor::Map(TEntityMap<TSubtipoValor> &m)
{
    MapTable(m, QStringLiteral("TB_SUBTIPOS_VALORES"));
    m.Key<&TSubtipoValor::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TB_SUBTIPOS_VALORES_PK"));
    m.Column<&TSubtipoValor::CodCombinacao>(QStringLiteral("COD_COMBINACAO")).Required();
    // Optional with four decimals, as in the other factor tables, so a row may carry a date and no
    // figure.
    m.Column<&TSubtipoValor::Valor>(QStringLiteral("VALOR")).Precision(15, 4);
    m.Column<&TSubtipoValor::Fator>(QStringLiteral("FATOR")).Length(20).Required();
    m.Column<&TSubtipoValor::Data>(QStringLiteral("DATA")).Required();
}

// The customer side of an invoice, kept in a table of its own and not in TB_CONTRIBUINTE. The same
// person may appear in both, and an edit in one does not change the other.
void TTomador::Map(TEntityMap<TTomador> &m)
{
    MapTable(m, QStringLiteral("TB_TOMADOR"));
    m.Key<&TTomador::IdTomador>(QStringLiteral("ID_TOMADOR")).Sequence(QStringLiteral("TB_TOMADOR_PK"));
    m.Column<&TTomador::Tipo>(QStringLiteral("TIPO")).Length(1).Required();
    m.Column<&TTomador::Nome>(QStringLiteral("NOME")).Length(100).Required();
    m.Column<&TTomador::EnderecoNumero>(QStringLiteral("ENDERECO_NUMERO")).Length(20).Required();
    m.Column<&TTomador::EnderecoComplemento>(QStringLiteral("ENDERECO_COMPLEMENTO")).Length(50);
    m.Column<&TTomador::Cep>(QStringLiteral("CEP")).Length(8).Required();
    // Required but not declared unique. Search by document before adding a customer, and expect
    // that more than one row may come back.
    m.Column<&TTomador::CpfCnpj>(QStringLiteral("CPF_CNPJ")).Length(14).Required();
    m.Column<&TTomador::Email>(QStringLiteral("EMAIL")).Length(100);
    m.Column<&TTomador::OrgaoPublico>(QStringLiteral("ORGAO_PUBLICO")).Length(1).Required();
    m.Column<&TTomador::GestorNome>(QStringLiteral("GESTOR_NOME")).Length(100);
    m.Column<&TTomador::GestorCargo>(QStringLiteral("GESTOR_CARGO")).Length(100);
    // No cascade is named, unlike in TContribuinte. A street or district that is new must be saved
    // before the customer.
    m.Association<&TTomador::Logradouro>(QStringLiteral("ID_LOGRADOURO")).Required();
    m.Association<&TTomador::Bairro>(QStringLiteral("ID_BAIRRO")).Required();
}

void TUfir::Map(TEntityMap<TUfir> &m)
{
    MapTable(m, QStringLiteral("TB_UFIR"));
    // At most one value per date; a second row for the same day is refused.
    m.Unique({QStringLiteral("DATA")});
    m.Key<&TUfir::IdUfir>(QStringLiteral("ID_UFIR")).Sequence(QStringLiteral("TB_UFIR_PK"));
    m.Column<&TUfir::Data>(QStringLiteral("DATA"));
    // Four decimals, so an amount in UFIR should be rounded after the multiplication: 10 times
    // 1.0641 is 10.641, or 10.64 in a money column.
    m.Column<&TUfir::Valor>(QStringLiteral("VALOR")).Precision(10, 4).Required();
}

// Shares its name with Comum::TBanco but not its table or key: this one is numbered by a sequence,
// the other by GUID. The namespace decides which is meant.
void TBanco::Map(TEntityMap<TBanco> &m)
{
    MapTable(m, QStringLiteral("TC_BANCO"));
    // Unique but not the key. TConvenio stores ID_BANCO, so a corrected code needs no change
    // there.
    m.Unique({QStringLiteral("CODIGO")});
    m.Key<&TBanco::IdBanco>(QStringLiteral("ID_BANCO")).Sequence(QStringLiteral("TC_BANCO_PK"));
    m.Column<&TBanco::Codigo>(QStringLiteral("CODIGO")).Length(4).Required();
    m.Column<&TBanco::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
}

// Here the city has a sequence key and its code is an ordinary column, while Comum::TCidade uses
// the code as its key. An id from one schema cannot be used in the other; match by code.
void TCidade::Map(TEntityMap<TCidade> &m)
{
    MapTable(m, QStringLiteral("TC_CIDADE"));
    m.Key<&TCidade::IdCidade>(QStringLiteral("ID_CIDADE")).Sequence(QStringLiteral("TC_CIDADE_PK"));
    // Required and not declared unique, so a match by code should expect that several rows are
    // possible.
    m.Column<&TCidade::Codigo>(QStringLiteral("CODIGO")).Length(7).Required();
    m.Column<&TCidade::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    m.Column<&TCidade::Uf>(QStringLiteral("UF")).Length(2).Required();
    m.Column<&TCidade::Cep>(QStringLiteral("CEP")).Length(5);
}

// A rate for a month, with year and month in separate required columns. No unique constraint
// covers the pair, so importing the same month twice would add a second row.
void TSelic::Map(TEntityMap<TSelic> &m)
{
    MapTable(m, QStringLiteral("TC_SELIC"));
    m.Key<&TSelic::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TC_SELIC_PK"));
    m.Column<&TSelic::Ano>(QStringLiteral("ANO")).Required();
    m.Column<&TSelic::Mes>(QStringLiteral("MES")).Required();
    // Optional with two decimals. A sum over several months has to skip or reject a month without
    // a value.
    m.Column<&TSelic::Valor>(QStringLiteral("VALOR")).Precision(15, 2);
}

// The reference list of activities. TAlvaraCnae and TContribuinteCnae copy text of their own and
// do not link here, so an entry can change without altering them.
void TCnae::Map(TEntityMap<TCnae> &m)
{
    MapTable(m, QStringLiteral("TI_CNAE"));
    // The caller supplies the key, which is named CODIGO here and ID in Comum::TCnae. The columns
    // after it have the same names and widths in both.
    m.Key<&TCnae::Codigo>(QStringLiteral("CODIGO")).Natural();
    m.Column<&TCnae::Sessao>(QStringLiteral("SESSAO")).Length(1).Required();
    // The levels below the section are optional, so an entry for a whole section leaves them
    // empty.
    m.Column<&TCnae::Divisao>(QStringLiteral("DIVISAO")).Length(2);
    m.Column<&TCnae::Grupo>(QStringLiteral("GRUPO")).Length(4);
    m.Column<&TCnae::Classe>(QStringLiteral("CLASSE")).Length(7);
    m.Column<&TCnae::Subclasse>(QStringLiteral("SUBCLASSE")).Length(9);
    m.Column<&TCnae::Denominacao>(QStringLiteral("DENOMINACAO")).Length(200).Required();
    m.Column<&TCnae::NotaExplicativa>(QStringLiteral("NOTA_EXPLICATIVA"));
}

void TDamTipo::Map(TEntityMap<TDamTipo> &m)
{
    MapTable(m, QStringLiteral("TI_DAM_TIPO"));
    // TDam stores this key in a column named ID_TIPO_DAM. The code is given, not generated, so
    // rows can be loaded with fixed numbers that the program relies on.
    m.Key<&TDamTipo::CodDamTipo>(QStringLiteral("COD_DAM_TIPO")).Natural();
    m.Column<&TDamTipo::Descricao>(QStringLiteral("DESCRICAO")).Length(20).Required();
}

// A factor is named by its own text key, which TI_FATOR_ITENS, TB_SUBTIPOS and TB_SUBTIPOS_VALORES
// repeat in plain columns. Renaming a factor means updating those tables too.
void TFator::Map(TEntityMap<TFator> &m)
{
    MapTable(m, QStringLiteral("TI_FATOR"));
    m.Key<&TFator::Fator>(QStringLiteral("FATOR")).Length(20).Natural();
    m.Column<&TFator::Descricao>(QStringLiteral("DESCRICAO")).Length(200).Required();
    m.Column<&TFator::Subtipo>(QStringLiteral("SUBTIPO")).Length(1).Required();
}

void TFatorItem::Map(TEntityMap<TFatorItem> &m)
{
    MapTable(m, QStringLiteral("TI_FATOR_ITENS"));
    // An item code may repeat between factors but not within one: code 1 can exist under two
    // factors, yet a second code 1 under the same factor is refused. Dated values refer to
    // ID_ITEM, which is free of this ambiguity.
    m.Unique({QStringLiteral("FATOR"), QStringLiteral("COD_ITEM")});
    m.Key<&TFatorItem::IdItem>(QStringLiteral("ID_ITEM")).Sequence(QStringLiteral("TI_FATOR_ITENS_PK"));
    m.Column<&TFatorItem::CodItem>(QStringLiteral("COD_ITEM")).Required();
    m.Column<&TFatorItem::Descricao>(QStringLiteral("DESCRICAO")).Length(200).Required();
    m.Column<&TFatorItem::Fator>(QStringLiteral("FATOR")).Length(20).Required();
}

// Many small code lists in one table, told apart by the name in TABELA.
void TGenerica::Map(TEntityMap<TGenerica> &m)
{
    MapTable(m, QStringLiteral("TI_GENERICA"));
    // The code is unique within its list, so code 1 may occur once for each value of TABELA. A
    // query that leaves the list name out would mix them.
    m.Unique({QStringLiteral("TABELA"), QStringLiteral("CODIGO")});
    m.Key<&TGenerica::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TI_GENERICA_PK"));
    m.Column<&TGenerica::Tabela>(QStringLiteral("TABELA")).Length(50).Required();
    m.Column<&TGenerica::Codigo>(QStringLiteral("CODIGO")).Required();
    m.Column<&TGenerica::Descricao>(QStringLiteral("DESCRICAO")).Length(200).Required();
}

void TLcp116::Map(TEntityMap<TLcp116> &m)
{
    MapTable(m, QStringLiteral("TI_LCP116"));
    // Text of five characters, so a code such as 07.02 keeps its dot and its leading zero.
    // TServico holds it in CODIGO_SERVICO.
    m.Key<&TLcp116::Codigo>(QStringLiteral("CODIGO")).Length(5).Natural();
    m.Column<&TLcp116::Descricao>(QStringLiteral("DESCRICAO")).Length(500).Required();
}

void TNotaNumeracao::Map(TEntityMap<TNotaNumeracao> &m)
{
    MapTable(m, QStringLiteral("TI_NOTA_NUMERACAO"));
    // One character as a key allows few entries and makes the value readable in TB_PARAMETROS,
    // which stores it in COD_NOTA_NUMERACAO.
    m.Key<&TNotaNumeracao::CodNumeracao>(QStringLiteral("COD_NUMERACAO")).Length(1).Natural();
    m.Column<&TNotaNumeracao::Descricao>(QStringLiteral("DESCRICAO")).Length(20).Required();
}

void TSegmento::Map(TEntityMap<TSegmento> &m)
{
    MapTable(m, QStringLiteral("TI_SEGMENTOS"));
    // FEBRABAN_SEGMENTO in TB_CONVENIO is also one character, but it is not linked, so the mapping
    // accepts a value that is missing from this table.
    m.Key<&TSegmento::Codigo>(QStringLiteral("CODIGO")).Length(1).Natural();
    m.Column<&TSegmento::Descricao>(QStringLiteral("DESCRICAO")).Length(50).Required();
}

// One row for each user, with the settings held as a single JSON text. A save replaces the whole
// text, so a writer that changes one setting must keep the others it has read.
void TUsuarioConf::Map(TEntityMap<TUsuarioConf> &m)
{
    MapTable(m, QStringLiteral("TI_USUARIO_CONF"));
    m.Key<&TUsuarioConf::Usuario>(QStringLiteral("USUARIO")).Length(20).Natural();
    m.Column<&TUsuarioConf::ConteudoJson>(QStringLiteral("CONTEUDO_JSON")).Required();
}

// Describes one-character codes. Columns of the same width, such as VALOR_TIPO in TB_RECEITA, are
// not linked to it, so removing a code here is not stopped by the mapping.
void TValor::Map(TEntityMap<TValor> &m)
{
    MapTable(m, QStringLiteral("TI_VALOR"));
    m.Key<&TValor::Codigo>(QStringLiteral("CODIGO")).Length(1).Natural();
    m.Column<&TValor::Descricao>(QStringLiteral("DESCRICAO")).Length(50).Required();
}

// Registers the classes and returns their descriptors, so calling it has an effect beyond the
// result. A new class needs both a Map and an entry here, or the model will not contain it.
// TParametroLogomarca is left out because it has no model.
std::vector<const TEntityDescriptor *> KlvModelClasses()
{
    // Elements in braces are evaluated from left to right, so the classes are registered in the
    // order written. The vector holds addresses of descriptors and does not own them; they must
    // outlive its use.
    return {
        &TEntityCatalog::Register<TAlvara>(),
        &TEntityCatalog::Register<TAlvaraCnae>(),
        &TEntityCatalog::Register<TAlvaraTipo>(),
        &TEntityCatalog::Register<TBairro>(),
        &TEntityCatalog::Register<TCartorio>(),
        &TEntityCatalog::Register<TCertidaoNegativa>(),
        &TEntityCatalog::Register<TContribuinte>(),
        &TEntityCatalog::Register<TContribuinteCnae>(),
        &TEntityCatalog::Register<TContribuinteRepresentante>(),
        &TEntityCatalog::Register<TConvenio>(),
        &TEntityCatalog::Register<TDam>(),
        &TEntityCatalog::Register<TFatorLocalizacao>(),
        &TEntityCatalog::Register<TFatorLocalizacaoValor>(),
        &TEntityCatalog::Register<TFatorValor>(),
        &TEntityCatalog::Register<THabite>(),
        &TEntityCatalog::Register<TImovel>(),
        &TEntityCatalog::Register<TImovelHistorico>(),
        &TEntityCatalog::Register<TInss>(),
        &TEntityCatalog::Register<TIptuLancamento>(),
        &TEntityCatalog::Register<TIptuLote>(),
        &TEntityCatalog::Register<TIptuRegraAliquota>(),
        &TEntityCatalog::Register<TIptuRegraParcela>(),
        &TEntityCatalog::Register<TIptuRegraPrevio>(),
        &TEntityCatalog::Register<TIr>(),
        &TEntityCatalog::Register<TIsencao>(),
        &TEntityCatalog::Register<TItbi>(),
        &TEntityCatalog::Register<TItbiContribuinte>(),
        &TEntityCatalog::Register<TLogradouro>(),
        &TEntityCatalog::Register<TLogradouroTipo>(),
        &TEntityCatalog::Register<TMotivoCancelamento>(),
        &TEntityCatalog::Register<TNaturezaItbi>(),
        &TEntityCatalog::Register<TNotaFiscal>(),
        &TEntityCatalog::Register<TNotaFiscalServico>(),
        &TEntityCatalog::Register<TParametro>(),
        &TEntityCatalog::Register<TParametroIptu>(),
        &TEntityCatalog::Register<TReceita>(),
        &TEntityCatalog::Register<TRetornoBancario>(),
        &TEntityCatalog::Register<TRetornoBancarioRegistro>(),
        &TEntityCatalog::Register<TServico>(),
        &TEntityCatalog::Register<TTbSubtipo>(),
        &TEntityCatalog::Register<TSubtipoValor>(),
        &TEntityCatalog::Register<TTomador>(),
        &TEntityCatalog::Register<TUfir>(),
        &TEntityCatalog::Register<TBanco>(),
        &TEntityCatalog::Register<TCidade>(),
        &TEntityCatalog::Register<TSelic>(),
        &TEntityCatalog::Register<TCnae>(),
        &TEntityCatalog::Register<TDamTipo>(),
        &TEntityCatalog::Register<TFator>(),
        &TEntityCatalog::Register<TFatorItem>(),
        &TEntityCatalog::Register<TGenerica>(),
        &TEntityCatalog::Register<TLcp116>(),
        &TEntityCatalog::Register<TNotaNumeracao>(),
        &TEntityCatalog::Register<TSegmento>(),
        &TEntityCatalog::Register<TUsuarioConf>(),
        &TEntityCatalog::Register<TValor>(),
    };
}

// The one entry point for this model's classes. Run it before a module over model "Klv" is built,
// since the mapping is looked up by that name.
void RegisterKlvEntities()
{
    // Registered by itself so that the catalogue knows the class while the list of model classes,
    // and with it the model's tables, does not include it.
    TEntityCatalog::Register<TParametroLogomarca>();
    // The name must equal the one MapTable gives to Model. If one is changed without the other,
    // the explorer and the class maps would speak of different models.
    TMappingExplorer::RegisterModelClasses(QStringLiteral("Klv"), KlvModelClasses());
}

} // namespace Klv
