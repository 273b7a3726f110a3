/*
 * Binds the module's entities to the tables of the zar schema. Small templates at the top set the
 * table, the key, the associations, the lists and the column groups that several entities share;
 * the static Map of an entity calls them for its members and adds its unique keys, lengths and
 * precisions. RegisterZarEntities then hands the entity types to the catalogue. Tables belong to
 * one of two models: Zar by default, ZarGlobal for the account and revenue templates.
 */
#include "Zar.Entidades.h"

#include "Tarvik.Persistence.Id.SmartGuid36.h"

#include <QDateTime>

using namespace Tarvik;

namespace Zar {

namespace {

// These strings are built during static initialisation, so no Map may run from another file's
// static initialiser, where they might still be unconstructed.
const QString Schema = QStringLiteral("zar");
const QString Model = QStringLiteral("Zar");
// Only the model name differs for the templates: MapTable gives their tables the same schema as
// the others.
const QString GlobalModel = QStringLiteral("ZarGlobal");

template <class E> void MapTable(TEntityMap<E> &m, const QString &table, const QString &model = Model)
{
    m.Table(table).Schema(Schema).Model(model);
}

// Needs a member named Id. The length fits a GUID in text with hyphens and without braces: 32
// hexadecimal digits plus 4 hyphens make 36.
template <class E> void MapGuidKey(TEntityMap<E> &m)
{
    m.template Key<&E::Id>(QStringLiteral("ID")).Length(36).Guid();
}

// Associations load on first use and cascade everything but removal.
template <auto M> void MapAssociation(auto &m, const QString &column)
{
    m.template Association<M>(column).Required().Cascade(CascadeAllButRemove());
}

// The same cascade without Required: the column stays null when nothing is referenced.
template <auto M> void MapOptionalAssociation(auto &m, const QString &column)
{
    m.template Association<M>(column).Cascade(CascadeAllButRemove());
}

// Lists that cascade everything but removal: taking an item out deletes nothing.
template <auto M, auto Back> void MapList(auto &m)
{
    m.template List<M>().template MappedBy<Back>().Cascade(CascadeAllButRemove());
}

// For tables keyed by their own number. Natural means that no key is generated, so the code has to
// be set before the row is inserted. The length concerns the description only.
template <class E> void MapCodigoDescricao(TEntityMap<E> &m, const QString &table, int descricaoLength = 255)
{
    MapTable(m, table);
    m.template Key<&E::Codigo>(QStringLiteral("CODIGO")).Natural();
    m.template Column<&E::Descricao>(QStringLiteral("DESCRICAO")).Length(descricaoLength).Required();
}

// Unlike MapCodigoDescricao, the code here is an ordinary text of up to 3 characters beside a
// generated ID, and it is kept unique by a key of its own. It suits only tables in which the code
// alone identifies a row.
template <class E> void MapFonteCodigoDescricao(TEntityMap<E> &m, const QString &table)
{
    MapTable(m, table);
    m.Unique({QStringLiteral("CODIGO")});
    MapGuidKey(m);
    m.template Column<&E::Codigo>(QStringLiteral("CODIGO")).Length(3).Required();
    m.template Column<&E::Descricao>(QStringLiteral("DESCRICAO")).Length(50).Required();
}

// The members of an account, in the tenant's chart and in the states' templates alike.
template <class E> void MapContaMembros(TEntityMap<E> &m)
{
    m.template Column<&E::Classe>(QStringLiteral("CLASSE")).Required();
    m.template Column<&E::Grupo>(QStringLiteral("GRUPO")).Required();
    m.template Column<&E::Subgrupo>(QStringLiteral("SUBGRUPO")).Required();
    m.template Column<&E::Titulo>(QStringLiteral("TITULO")).Required();
    m.template Column<&E::Subtitulo>(QStringLiteral("SUBTITULO")).Required();
    m.template Column<&E::Item>(QStringLiteral("ITEM")).Required();
    m.template Column<&E::Subitem>(QStringLiteral("SUBITEM")).Required();
    m.template Column<&E::Nivel>(QStringLiteral("NIVEL")).Required();
    m.template Column<&E::Conta>(QStringLiteral("CONTA")).Length(16).Required();
    m.template Column<&E::TituloDescricao>(QStringLiteral("TITULO_DESCRICAO")).Length(150).Required();
    m.template Column<&E::Funcao>(QStringLiteral("FUNCAO")).Required(); // a long text
    // The text is taken by the position of the value: Credito is 1, so "C" is stored. The length
    // has to cover the longest code in the list.
    m.template Enumeration<&E::NaturezaSaldo>(QStringLiteral("NATUREZA_SALDO"), CodigosNaturezaSaldo()).Length(1).Required();
    m.template Column<&E::PcaspFederacao>(QStringLiteral("PCASP_FEDERACAO")).Required();
    // Not required, because the member is optional: an account without the attribute stores null.
    m.template Enumeration<&E::AtributoSuperFinanceiro>(QStringLiteral("ATRIBUTO_SUPER_FINANCEIRO"),
                                                        CodigosAtributoSuperavitFinanceiro())
        .Length(1);
    m.template Enumeration<&E::Escrituracao>(QStringLiteral("ESCRITURACAO"), CodigosEscrituracao()).Length(1).Required();
    // Two characters, for "NE", "13" and "14". NaoEncerra is a stored value, "NE", and differs
    // from an empty member, which is null.
    m.template Enumeration<&E::Encerramento>(QStringLiteral("ENCERRAMENTO"), CodigosEncerramento()).Length(2);
    // Stores the number itself, from 0 to 20, as the count passed is 21.
    m.template OrdinalEnumeration<&E::AtributoContaCorrente>(QStringLiteral("ATRIBUTO_CONTA_CORRENTE"),
                                                             AtributoContaCorrenteCount);
    // Both dates belong to the unique keys of the two account tables, and many databases do not
    // treat nulls in such a key as equal, so a null date could let duplicates in.
    m.template Column<&E::VigenciaInicio>(QStringLiteral("VIGENCIA_INICIO")).Required();
    m.template Column<&E::VigenciaFim>(QStringLiteral("VIGENCIA_FIM")).Required();
}

} // namespace

// Code tables

void TPeriodicidadeRelLrf::Map(TEntityMap<TPeriodicidadeRelLrf> &m) { MapCodigoDescricao(m, QStringLiteral("TI_PERIODICIDADE_REL_LRF")); }
void TTipoAtoJuridico::Map(TEntityMap<TTipoAtoJuridico> &m) { MapCodigoDescricao(m, QStringLiteral("TI_TIPO_ATO_JURIDICO")); }
void TTipoCredor::Map(TEntityMap<TTipoCredor> &m) { MapCodigoDescricao(m, QStringLiteral("TI_TIPO_CREDOR")); }
void TTipoEntidade::Map(TEntityMap<TTipoEntidade> &m) { MapCodigoDescricao(m, QStringLiteral("TI_TIPO_ENTIDADE")); }
void TTipoAgentePolitico::Map(TEntityMap<TTipoAgentePolitico> &m) { MapCodigoDescricao(m, QStringLiteral("TI_TIPO_AGENTE_POLITICO")); }
void TTipoRegimePrevidenciario::Map(TEntityMap<TTipoRegimePrevidenciario> &m)
{
    // The description column of this table holds 50 characters instead of the default 255.
    MapCodigoDescricao(m, QStringLiteral("TI_TIPO_REGIME_PREVIDENCIARIO"), 50);
}
void TFuncaoGoverno::Map(TEntityMap<TFuncaoGoverno> &m) { MapCodigoDescricao(m, QStringLiteral("TI_FUNCAO_GOVERNO")); }
void TSubFuncaoGoverno::Map(TEntityMap<TSubFuncaoGoverno> &m) { MapCodigoDescricao(m, QStringLiteral("TI_SUBFUNCAO_GOVERNO")); }
void TDespesaCategoriaEconomica::Map(TEntityMap<TDespesaCategoriaEconomica> &m)
{
    MapCodigoDescricao(m, QStringLiteral("TI_DESPESA_CATEGORIA_ECONOMICA"));
}
void TDespesaGrupoNatureza::Map(TEntityMap<TDespesaGrupoNatureza> &m) { MapCodigoDescricao(m, QStringLiteral("TI_DESPESA_GRUPO_NATUREZA")); }
void TDespesaModalidadeAplicacao::Map(TEntityMap<TDespesaModalidadeAplicacao> &m)
{
    MapCodigoDescricao(m, QStringLiteral("TI_DESPESA_MODALIDADE_APLICACAO"));
}
void TDespesaElemento::Map(TEntityMap<TDespesaElemento> &m) { MapCodigoDescricao(m, QStringLiteral("TI_DESPESA_ELEMENTO")); }

// Fiscal year, preferences, parameters, creditors

void TExercicio::Map(TEntityMap<TExercicio> &m)
{
    MapTable(m, QStringLiteral("TB_EXERCICIO"));
    m.Unique({QStringLiteral("ANO")});
    MapGuidKey(m);
    m.Column<&TExercicio::Ano>(QStringLiteral("ANO")).Required();
    m.Column<&TExercicio::Encerrado>(QStringLiteral("ENCERRADO")).Required();
    // The one list that owns its items.
    m.List<&TExercicio::Competencias>().MappedBy<&TCompetencia::Exercicio>().Cascade(CascadeAll());
}

void TCompetencia::Map(TEntityMap<TCompetencia> &m)
{
    MapTable(m, QStringLiteral("TB_COMPETENCIA"));
    // The month is unique only together with the year: month 3 may occur in every year, but once
    // in each.
    m.Unique({QStringLiteral("EXERCICIO_ID"), QStringLiteral("MES")});
    MapGuidKey(m);
    m.Column<&TCompetencia::Mes>(QStringLiteral("MES")).Required();
    m.Column<&TCompetencia::Encerrado>(QStringLiteral("ENCERRADO")).Required();
    MapAssociation<&TCompetencia::Exercicio>(m, QStringLiteral("EXERCICIO_ID"));
}

void TUsuarioPreferencia::Map(TEntityMap<TUsuarioPreferencia> &m)
{
    MapTable(m, QStringLiteral("TB_USUARIO_PREFERENCIA"));
    // A 36-character key like the others, but natural: nothing generates it, so the caller must
    // set Id before the first save.
    m.Key<&TUsuarioPreferencia::Id>(QStringLiteral("ID")).Length(36).Natural();
    // These two are plain nullable columns and not associations, so loading a preference brings no
    // year object with it, and removing a year does not clear them.
    m.Column<&TUsuarioPreferencia::ExercicioAtual>(QStringLiteral("EXERCICIO_ATUAL"));
    m.Column<&TUsuarioPreferencia::CompetenciaAtual>(QStringLiteral("COMPETENCIA_ATUAL"));
}

void TParametroEndereco::Map(TEntityMap<TParametroEndereco> &m)
{
    MapTable(m, QStringLiteral("TB_PARAMETRO_ENDERECO"));
    // Joined inheritance: the address members are stored in the row of Comum::TEndereco, and
    // ENDERECO_ID links this row to it. This table adds no columns of its own.
    m.Joined<Comum::TEndereco>(QStringLiteral("ENDERECO_ID"));
}

void TParametro::Map(TEntityMap<TParametro> &m)
{
    MapTable(m, QStringLiteral("TB_PARAMETRO"));
    m.Unique({QStringLiteral("CNPJ")});
    MapGuidKey(m);
    // Room for the 14 digits of a CNPJ only; the punctuated form 00.000.000/0000-00 has 18
    // characters, so the punctuation must be removed first.
    m.Column<&TParametro::Cnpj>(QStringLiteral("CNPJ")).Length(14).Required();
    m.Column<&TParametro::RazaoSocial>(QStringLiteral("RAZAO_SOCIAL")).Length(100).Required();
    m.Column<&TParametro::SagresCodigo>(QStringLiteral("SAGRES_CODIGO")).Length(10).Required();
    m.Column<&TParametro::ResolucaoTce>(QStringLiteral("RESOLUCAO_TCE")).Length(100).Required();
    m.Column<&TParametro::NomeEscritorio>(QStringLiteral("NOME_ESCRITORIO")).Length(100).Required();
    m.Column<&TParametro::NumeracaoAutomatica>(QStringLiteral("NUMERACAO_AUTOMATICA")).Required();
    MapAssociation<&TParametro::PeriodicidadeRelLrf>(m, QStringLiteral("PERIODICIDADE_REL_LRF_CODIGO"));
    MapAssociation<&TParametro::TipoPoder>(m, QStringLiteral("TIPO_PODER_CODIGO"));
    MapAssociation<&TParametro::TipoAtoJuridicoPosse>(m, QStringLiteral("TIPO_ATO_JURIDICO_POSSE_CODIGO"));
    m.Column<&TParametro::Logomarca1>(QStringLiteral("LOGOMARCA1"));
    m.Column<&TParametro::Logomarca2>(QStringLiteral("LOGOMARCA2"));
    // The address is saved along with the parameters through the cascade but is not removed with
    // them.
    MapAssociation<&TParametro::Endereco>(m, QStringLiteral("ENDERECO_ID"));
}

void TCredorContaBancaria::Map(TEntityMap<TCredorContaBancaria> &m)
{
    MapTable(m, QStringLiteral("TB_CREDOR_CONTA_BANCARIA"));
    // The account's members stay in the row of Comum::TContaBancaria; this table holds just the
    // link to it.
    m.Joined<Comum::TContaBancaria>(QStringLiteral("CONTA_BANCARIA_ID"));
}

// CredorId is an ordinary column and not the key, so the mapping generates nothing for it. Filling
// it in the constructor gives each new creditor a value and satisfies Required without any step by
// the caller.
TCredor::TCredor() : CredorId(TSmartGuid36Generator::NewKey(QDateTime::currentDateTime())) {}

void TCredor::Map(TEntityMap<TCredor> &m)
{
    MapTable(m, QStringLiteral("TB_CREDOR"));
    // The key and the personal data come from the row of Comum::TPessoa, so a creditor takes a row
    // in both tables.
    m.Joined<Comum::TPessoa>(QStringLiteral("PESSOA_ID"));
    // Not "ID": the joined row already reads the person's key under that name.
    m.Column<&TCredor::CredorId>(QStringLiteral("CREDOR_ID")).Length(36).Required();
    m.Column<&TCredor::FolhaPagamento>(QStringLiteral("FOLHA_PAGAMENTO")).Required();
    // The only reference here that may be empty: a creditor can be saved without an account for
    // payment.
    MapOptionalAssociation<&TCredor::ContaBancariaPagamento>(m, QStringLiteral("CONTA_BANCARIA_PAGAMENTO_ID"));
}

// Budget and classification

void TDespesaSubElemento::Map(TEntityMap<TDespesaSubElemento> &m)
{
    MapTable(m, QStringLiteral("TI_DESPESA_SUBELEMENTO"));
    // The pair is the key: 30 with 1 and 39 with 1 may both exist, but a second 30 with 1 is
    // refused.
    m.Unique({QStringLiteral("DESPESA_ELEMENTO_CODIGO"), QStringLiteral("CODIGO")});
    MapGuidKey(m);
    // Holds the element's number and not a GUID, since the elements are keyed by Codigo.
    MapAssociation<&TDespesaSubElemento::DespesaElemento>(m, QStringLiteral("DESPESA_ELEMENTO_CODIGO"));
    m.Column<&TDespesaSubElemento::Codigo>(QStringLiteral("CODIGO")).Required();
    m.Column<&TDespesaSubElemento::Descricao>(QStringLiteral("DESCRICAO")).Length(255).Required();
}

void TDespesaOrcamentaria::Map(TEntityMap<TDespesaOrcamentaria> &m)
{
    MapTable(m, QStringLiteral("TB_DESPESA_ORCAMENTARIA"));
    // Here the code alone identifies the row, so it may not repeat even with a different
    // classification below.
    m.Unique({QStringLiteral("CODIGO")});
    MapGuidKey(m);
    m.Column<&TDespesaOrcamentaria::Codigo>(QStringLiteral("CODIGO")).Length(8).Required();
    m.Column<&TDespesaOrcamentaria::Descricao>(QStringLiteral("DESCRICAO")).Length(255).Required();
    MapAssociation<&TDespesaOrcamentaria::CategoriaEconomica>(m, QStringLiteral("CATEGORIA_ECONOMICA_CODIGO"));
    MapAssociation<&TDespesaOrcamentaria::GrupoNatureza>(m, QStringLiteral("GRUPO_NATUREZA_CODIGO"));
    MapAssociation<&TDespesaOrcamentaria::ModalidadeAplicacao>(m, QStringLiteral("MODALIDADE_APLICACAO_CODIGO"));
    MapAssociation<&TDespesaOrcamentaria::Elemento>(m, QStringLiteral("ELEMENTO_CODIGO"));
}

void TContaContabil::Map(TEntityMap<TContaContabil> &m)
{
    MapTable(m, QStringLiteral("TB_CONTA_CONTABIL"));
    // Only an exact repeat of account, start and end is refused. The same account from January to
    // December and from June to December makes two different keys, so this constraint does not
    // detect overlapping periods.
    m.Unique({QStringLiteral("CONTA"), QStringLiteral("VIGENCIA_INICIO"), QStringLiteral("VIGENCIA_FIM")});
    MapGuidKey(m);
    MapContaMembros(m);
}

void TOrcamento::Map(TEntityMap<TOrcamento> &m)
{
    MapTable(m, QStringLiteral("TB_ORCAMENTO"));
    // This key is what limits a year to one budget; a second one for the same year fails when it
    // is written.
    m.Unique({QStringLiteral("EXERCICIO_ID")});
    MapGuidKey(m);
    MapAssociation<&TOrcamento::Exercicio>(m, QStringLiteral("EXERCICIO_ID"));
    m.Column<&TOrcamento::LoaAnoVigencia>(QStringLiteral("LOA_ANO_VIGENCIA"));
    m.Column<&TOrcamento::LoaDataPublicacao>(QStringLiteral("LOA_DATA_PUBLICACAO"));
    m.Column<&TOrcamento::LoaNumeroLei>(QStringLiteral("LOA_NUMERO_LEI"));
    // 18 digits in all, 2 of them decimals, which leaves 16 before the point. The member is a
    // double, so a value such as 12.345 cannot be kept exactly in the column.
    m.Column<&TOrcamento::LoaPercentualAutoSupl>(QStringLiteral("LOA_PERCENTUAL_AUTO_SUPL")).Precision(18, 2);
    m.Column<&TOrcamento::LdoDataPublicacao>(QStringLiteral("LDO_DATA_PUBLICACAO"));
    m.Column<&TOrcamento::LdoNumero>(QStringLiteral("LDO_NUMERO"));
    m.Column<&TOrcamento::LdoAno>(QStringLiteral("LDO_ANO"));
    m.Column<&TOrcamento::PpaNumero>(QStringLiteral("PPA_NUMERO"));
    m.Column<&TOrcamento::PpaAno>(QStringLiteral("PPA_ANO"));
    m.Column<&TOrcamento::PpaDataPublicacao>(QStringLiteral("PPA_DATA_PUBLICACAO"));
    m.Column<&TOrcamento::PpaAltNumero>(QStringLiteral("PPA_ALT_NUMERO"));
    m.Column<&TOrcamento::PpaAltAno>(QStringLiteral("PPA_ALT_ANO"));
    m.Column<&TOrcamento::PpaAltDataPublicacao>(QStringLiteral("PPA_ALT_DATA_PUBLICACAO"));
    m.Column<&TOrcamento::MetaResultadoNominal>(QStringLiteral("META_RESULTADO_NOMINAL")).Precision(18, 2);
    m.Column<&TOrcamento::MetaResultadoPrimario>(QStringLiteral("META_RESULTADO_PRIMARIO")).Precision(18, 2);
    m.Column<&TOrcamento::ValorReceitaPrevista>(QStringLiteral("VALOR_RECEITA_PREVISTA")).Precision(18, 2);
    m.Column<&TOrcamento::ValorDespesaFixada>(QStringLiteral("VALOR_DESPESA_FIXADA")).Precision(18, 2);
}

void TGrupoFonteRecurso::Map(TEntityMap<TGrupoFonteRecurso> &m) { MapFonteCodigoDescricao(m, QStringLiteral("TB_GRUPO_FONTE_RECURSO")); }

void TAplicacaoFonteRecurso::Map(TEntityMap<TAplicacaoFonteRecurso> &m)
{
    MapFonteCodigoDescricao(m, QStringLiteral("TB_APLICACAO_FONTE_RECURSO"));
}

// Does not use MapFonteCodigoDescricao, which would make CODIGO unique; here a code may come
// again, so a search by code can find several rows. The lengths 3 and 50 repeat those of that
// template and should change together with them.
void TFonteRecurso::Map(TEntityMap<TFonteRecurso> &m)
{
    MapTable(m, QStringLiteral("TB_FONTE_RECURSO"));
    MapGuidKey(m);
    m.Column<&TFonteRecurso::Codigo>(QStringLiteral("CODIGO")).Length(3).Required();
    m.Column<&TFonteRecurso::Descricao>(QStringLiteral("DESCRICAO")).Length(50).Required();
    MapAssociation<&TFonteRecurso::GrupoFonteRecurso>(m, QStringLiteral("GRUPO_FONTE_RECURSO_ID"));
    MapAssociation<&TFonteRecurso::AplicacaoFonteRecurso>(m, QStringLiteral("APLICACAO_FONTE_RECURSO_ID"));
}

void TOrgaoOrcamentario::Map(TEntityMap<TOrgaoOrcamentario> &m)
{
    MapTable(m, QStringLiteral("TB_ORGAO_ORCAMENTARIO"));
    // An organ's code starts afresh each year: "001" may exist for one year and again for the
    // next, as two rows with different IDs.
    m.Unique({QStringLiteral("EXERCICIO_ID"), QStringLiteral("CODIGO")});
    MapGuidKey(m);
    m.Column<&TOrgaoOrcamentario::Codigo>(QStringLiteral("CODIGO")).Length(3).Required();
    m.Column<&TOrgaoOrcamentario::Cnpj>(QStringLiteral("CNPJ")).Length(14).Required();
    m.Column<&TOrgaoOrcamentario::Titulo>(QStringLiteral("TITULO")).Length(70).Required();
    MapAssociation<&TOrgaoOrcamentario::TipoEntidade>(m, QStringLiteral("TIPO_ENTIDADE_CODIGO"));
    MapAssociation<&TOrgaoOrcamentario::Exercicio>(m, QStringLiteral("EXERCICIO_ID"));
    // Removing the organ or taking a unit out of the list does not delete the unit. The unit's own
    // association is required, though, so it can move to another organ but cannot be saved without
    // one.
    MapList<&TOrgaoOrcamentario::UnidadesOrcamentarias, &TUnidadeOrcamentaria::OrgaoOrcamentario>(m);
}

void TUnidadeOrcamentaria::Map(TEntityMap<TUnidadeOrcamentaria> &m)
{
    MapTable(m, QStringLiteral("TB_UNIDADE_ORCAMENTARIA"));
    // The key covers the year and not the organ: two organs of the same year cannot both have a
    // unit "010001". This is why the unit carries its own EXERCICIO_ID.
    m.Unique({QStringLiteral("EXERCICIO_ID"), QStringLiteral("CODIGO")});
    MapGuidKey(m);
    m.Column<&TUnidadeOrcamentaria::Codigo>(QStringLiteral("CODIGO")).Length(6).Required();
    m.Column<&TUnidadeOrcamentaria::Titulo>(QStringLiteral("TITULO")).Length(70).Required();
    MapAssociation<&TUnidadeOrcamentaria::TipoPoder>(m, QStringLiteral("TIPO_PODER_CODIGO"));
    m.Column<&TUnidadeOrcamentaria::MesSagres>(QStringLiteral("MES_SAGRES")).Required();
    MapAssociation<&TUnidadeOrcamentaria::TipoAdministracao>(m, QStringLiteral("TIPO_ADMINISTRACAO_CODIGO"));
    MapAssociation<&TUnidadeOrcamentaria::OrgaoOrcamentario>(m, QStringLiteral("ORGAO_ORCAMENTARIO_ID"));
    MapAssociation<&TUnidadeOrcamentaria::Exercicio>(m, QStringLiteral("EXERCICIO_ID"));
}

void TProgramaGoverno::Map(TEntityMap<TProgramaGoverno> &m)
{
    MapTable(m, QStringLiteral("TB_PROGRAMA_GOVERNO"));
    // Unique across the whole table: a programme has no year column, so the same code cannot be
    // used again for another year.
    m.Unique({QStringLiteral("CODIGO")});
    MapGuidKey(m);
    m.Column<&TProgramaGoverno::Codigo>(QStringLiteral("CODIGO")).Length(4).Required();
    m.Column<&TProgramaGoverno::Descricao>(QStringLiteral("DESCRICAO")).Length(255).Required();
    m.Column<&TProgramaGoverno::Objetivo>(QStringLiteral("OBJETIVO")).Required(); // a long text
}

void TAcaoGoverno::Map(TEntityMap<TAcaoGoverno> &m)
{
    MapTable(m, QStringLiteral("TB_ACAO_GOVERNO"));
    // The code counts within its type: "2001" may exist once for each TipoAcao.
    m.Unique({QStringLiteral("TIPO_ACAO"), QStringLiteral("CODIGO")});
    MapGuidKey(m);
    // Stored as a number with 3 possible values, 0 to 2. The count is written by hand, so it has
    // to follow any change to the enumeration; reordering the values would change the meaning of
    // existing rows.
    m.OrdinalEnumeration<&TAcaoGoverno::TipoAcao>(QStringLiteral("TIPO_ACAO"), 3).Required();
    m.Column<&TAcaoGoverno::Codigo>(QStringLiteral("CODIGO")).Length(4).Required();
    m.Column<&TAcaoGoverno::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    m.Column<&TAcaoGoverno::MesInclusao>(QStringLiteral("MES_INCLUSAO")).Required();
    MapAssociation<&TAcaoGoverno::UnidadeOrcamentaria>(m, QStringLiteral("UNIDADE_ORCAMENTARIA_ID"));
    MapAssociation<&TAcaoGoverno::FuncaoGoverno>(m, QStringLiteral("FUNCAO_GOVERNO_CODIGO"));
    MapAssociation<&TAcaoGoverno::SubFuncaoGoverno>(m, QStringLiteral("SUBFUNCAO_GOVERNO_CODIGO"));
    // Two possible values, 0 and 1, or null, as the column is not required.
    m.OrdinalEnumeration<&TAcaoGoverno::TipoEnsinoInfantil>(QStringLiteral("TIPO_ENSINO_INFANTIL"), 2);
    MapAssociation<&TAcaoGoverno::ProgramaGoverno>(m, QStringLiteral("PROGRAMA_GOVERNO_ID"));
    MapAssociation<&TAcaoGoverno::AplicacaoFonteRecurso>(m, QStringLiteral("APLICACAO_FONTE_RECURSO_ID"));
    m.Column<&TAcaoGoverno::ParticipaPpa>(QStringLiteral("PARTICIPA_PPA")).Required();
    // From here to MetaAno4 the columns carry a PPA_ prefix that the members lack. They may stay
    // null, and the mapping does not tie them to ParticipaPpa, so any rule between them belongs to
    // the calling code.
    m.Column<&TAcaoGoverno::ProdutoDescricao>(QStringLiteral("PPA_PRODUTO_DESCRICAO")).Length(100);
    m.Column<&TAcaoGoverno::ProdutoUnidade>(QStringLiteral("PPA_PRODUTO_UNIDADE")).Length(10);
    // 15 digits with 2 decimals leave 13 before the point, three fewer than the budget's amounts
    // have.
    m.Column<&TAcaoGoverno::MetaAno1>(QStringLiteral("PPA_META_ANO1")).Precision(15, 2);
    m.Column<&TAcaoGoverno::MetaAno2>(QStringLiteral("PPA_META_ANO2")).Precision(15, 2);
    m.Column<&TAcaoGoverno::MetaAno3>(QStringLiteral("PPA_META_ANO3")).Precision(15, 2);
    m.Column<&TAcaoGoverno::MetaAno4>(QStringLiteral("PPA_META_ANO4")).Precision(15, 2);
    m.Column<&TAcaoGoverno::Observacoes>(QStringLiteral("OBSERVACOES")); // a long text
    // Taking a sheet out of the list does not delete it; a sheet that should go has to be removed
    // itself.
    MapList<&TAcaoGoverno::FichasQdd, &TFichaQdd::AcaoGoverno>(m);
}

void TFichaQdd::Map(TEntityMap<TFichaQdd> &m)
{
    MapTable(m, QStringLiteral("TB_QDD_FICHA"));
    m.Unique({QStringLiteral("NATUREZA_DESPESA_ID"), QStringLiteral("FONTE_RECURSO_ID")});
    m.Unique({QStringLiteral("CODIGO")});
    MapGuidKey(m);
    m.Column<&TFichaQdd::Codigo>(QStringLiteral("CODIGO")).Length(4).Required();
    MapAssociation<&TFichaQdd::AcaoGoverno>(m, QStringLiteral("ACAO_GOVERNO_ID"));
    // The expense nature is classification: saving a sheet never writes it.
    m.Association<&TFichaQdd::NaturezaDespesa>(QStringLiteral("NATUREZA_DESPESA_ID")).Required().Cascade(TCascade());
    // The sheet stores its own group, source and application, although a source also points to a
    // group and an application. Nothing here compares them, so the caller keeps them consistent.
    MapAssociation<&TFichaQdd::GrupoFonteRecurso>(m, QStringLiteral("GRUPO_FONTE_RECURSO_ID"));
    MapAssociation<&TFichaQdd::FonteRecurso>(m, QStringLiteral("FONTE_RECURSO_ID"));
    MapAssociation<&TFichaQdd::AplicacaoFonteRecurso>(m, QStringLiteral("APLICACAO_FONTE_RECURSO_ID"));
    MapAssociation<&TFichaQdd::ContaALiquidar>(m, QStringLiteral("CONTA_A_LIQUIDAR_ID"));
    m.Column<&TFichaQdd::ValorFixado>(QStringLiteral("VALOR_FIXADO")).Precision(15, 2).Required();
}

void TEmpenho::Map(TEntityMap<TEmpenho> &m)
{
    MapTable(m, QStringLiteral("TB_EMPENHO"));
    // Two separate keys, so each number is unique by itself. One key over both columns would
    // accept access "000001" with number "000001" and again with number "000002"; these refuse the
    // second.
    m.Unique({QStringLiteral("ACESSO")});
    m.Unique({QStringLiteral("NUMERO_EMPENHO")});
    MapGuidKey(m);
    m.Column<&TEmpenho::Acesso>(QStringLiteral("ACESSO")).Length(6).Required();
    m.Column<&TEmpenho::NumeroEmpenho>(QStringLiteral("NUMERO_EMPENHO")).Length(6).Required();
    m.Column<&TEmpenho::DataLancamento>(QStringLiteral("DATA_LANCAMENTO")).Required();
    // The cascade runs on from here: the sheet passes it to its action, the action to its unit,
    // and the unit to its organ and year. Changes made to those objects may therefore be written
    // when a commitment is saved.
    MapAssociation<&TEmpenho::FichaQdd>(m, QStringLiteral("FICHA_QDD_ID"));
    MapAssociation<&TEmpenho::GrupoFonteRecurso>(m, QStringLiteral("GRUPO_FONTE_RECURSO_ID"));
    MapAssociation<&TEmpenho::FonteRecurso>(m, QStringLiteral("FONTE_RECURSO_ID"));
    MapAssociation<&TEmpenho::AplicacaoFonteRecurso>(m, QStringLiteral("APLICACAO_FONTE_RECURSO_ID"));
    MapAssociation<&TEmpenho::DespesaSubElemento>(m, QStringLiteral("DESPESA_SUBELEMENTO_ID"));
    // The only reference of a commitment that may be empty.
    MapOptionalAssociation<&TEmpenho::TipoRegimePrevidenciario>(m, QStringLiteral("REGIME_PREVIDENCIARIO_CODIGO"));
    // The column name differs from the member name, so a renamed member must keep this text to go
    // on reading the same column.
    MapAssociation<&TEmpenho::ContaVpd>(m, QStringLiteral("CONTA_CONTABIL_ID"));
}

// The states' charts of accounts

void TPlanoModelo::Map(TEntityMap<TPlanoModelo> &m)
{
    MapTable(m, QStringLiteral("TB_PLANO_MODELO"), GlobalModel);
    // Marks this as the base table that TPlanoModelo_TCE_PI joins; key and columns are declared
    // here once and not repeated in the derived mapping.
    m.InheritanceRoot();
    // Another state's chart may hold the same account and period.
    m.Unique({QStringLiteral("UF"), QStringLiteral("CONTA"), QStringLiteral("VIGENCIA_INICIO"), QStringLiteral("VIGENCIA_FIM")});
    MapGuidKey(m);
    m.Column<&TPlanoModelo::Uf>(QStringLiteral("UF")).Length(2).Required();
    MapContaMembros(m);
}

void TPlanoModelo_TCE_PI::Map(TEntityMap<TPlanoModelo_TCE_PI> &m)
{
    MapTable(m, QStringLiteral("TB_PLANO_MODELO_TCE_PI"), GlobalModel);
    // The derived row uses the same ID as its base row, so one template account takes a row in
    // each table. No column is declared here because the account members are all in the base.
    m.Joined<TPlanoModelo>(QStringLiteral("ID"));
}

// The revenue-nature models

void TReceitaModelo::Map(TEntityMap<TReceitaModelo> &m)
{
    MapTable(m, QStringLiteral("TB_RECEITA_MODELO"), GlobalModel);
    m.InheritanceRoot();
    // A revenue code is unique within its year, so the model of another year may repeat it.
    m.Unique({QStringLiteral("EXERCICIO"), QStringLiteral("CODIGO")});
    MapGuidKey(m);
    // A plain value and not an association to TExercicio, so a model row does not depend on the
    // tenant's TB_EXERCICIO.
    m.Column<&TReceitaModelo::Exercicio>(QStringLiteral("EXERCICIO")).Required();
    m.Column<&TReceitaModelo::Codigo>(QStringLiteral("CODIGO")).Length(8).Required();
    // The six parts from Categoria to Subalinea are stored next to the code and are all required.
    // The mapping does not derive them from Codigo, so whoever fills a row sets both.
    m.Column<&TReceitaModelo::Categoria>(QStringLiteral("CATEGORIA")).Required();
    m.Column<&TReceitaModelo::Origem>(QStringLiteral("ORIGEM")).Required();
    m.Column<&TReceitaModelo::Especie>(QStringLiteral("ESPECIE")).Required();
    m.Column<&TReceitaModelo::Rubrica>(QStringLiteral("RUBRICA")).Required();
    m.Column<&TReceitaModelo::Alinea>(QStringLiteral("ALINEA")).Required();
    m.Column<&TReceitaModelo::Subalinea>(QStringLiteral("SUBALINEA")).Required();
    m.Column<&TReceitaModelo::Especificacao>(QStringLiteral("ESPECIFICACAO")).Required(); // a long text
    // Optional, unlike Especificacao, so readers must expect rows without it.
    m.Column<&TReceitaModelo::Descricao>(QStringLiteral("DESCRICAO")).Length(255);
}

void TReceitaModelo2016::Map(TEntityMap<TReceitaModelo2016> &m)
{
    MapTable(m, QStringLiteral("TB_RECEITA_MODELO_2016"), GlobalModel);
    // Shares the ID of its row in TB_RECEITA_MODELO, where the year, the code and the parts are
    // kept; this table only marks which rows belong to the model.
    m.Joined<TReceitaModelo>(QStringLiteral("ID"));
}

// Makes the entities known to the catalogue, so it has to run before the catalogue is used for
// them. A new entity needs a line here besides its Map. The Comum types that these mappings join
// or refer to, such as TPessoa and TEndereco, are not registered by this function.
void RegisterZarEntities()
{
    TEntityCatalog::Register<TPeriodicidadeRelLrf>();
    TEntityCatalog::Register<TTipoAtoJuridico>();
    TEntityCatalog::Register<TTipoCredor>();
    TEntityCatalog::Register<TTipoEntidade>();
    TEntityCatalog::Register<TTipoAgentePolitico>();
    TEntityCatalog::Register<TTipoRegimePrevidenciario>();
    TEntityCatalog::Register<TExercicio>();
    TEntityCatalog::Register<TCompetencia>();
    TEntityCatalog::Register<TUsuarioPreferencia>();
    TEntityCatalog::Register<TParametroEndereco>();
    TEntityCatalog::Register<TParametro>();
    TEntityCatalog::Register<TCredorContaBancaria>();
    TEntityCatalog::Register<TCredor>();
    TEntityCatalog::Register<TFuncaoGoverno>();
    TEntityCatalog::Register<TSubFuncaoGoverno>();
    TEntityCatalog::Register<TDespesaCategoriaEconomica>();
    TEntityCatalog::Register<TDespesaGrupoNatureza>();
    TEntityCatalog::Register<TDespesaModalidadeAplicacao>();
    TEntityCatalog::Register<TDespesaElemento>();
    TEntityCatalog::Register<TDespesaSubElemento>();
    TEntityCatalog::Register<TDespesaOrcamentaria>();
    TEntityCatalog::Register<TContaContabil>();
    TEntityCatalog::Register<TOrcamento>();
    TEntityCatalog::Register<TGrupoFonteRecurso>();
    TEntityCatalog::Register<TAplicacaoFonteRecurso>();
    TEntityCatalog::Register<TFonteRecurso>();
    TEntityCatalog::Register<TOrgaoOrcamentario>();
    TEntityCatalog::Register<TUnidadeOrcamentaria>();
    TEntityCatalog::Register<TProgramaGoverno>();
    TEntityCatalog::Register<TAcaoGoverno>();
    TEntityCatalog::Register<TFichaQdd>();
    TEntityCatalog::Register<TEmpenho>();
    // Each template base is registered ahead of the type that joins it; keep that order when
    // adding another state or year.
    TEntityCatalog::Register<TPlanoModelo>();
    TEntityCatalog::Register<TPlanoModelo_TCE_PI>();
    TEntityCatalog::Register<TReceitaModelo>();
    TEntityCatalog::Register<TReceitaModelo2016>();
}

} // namespace Zar
