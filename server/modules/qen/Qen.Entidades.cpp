/*
 * Describes the bidding model to the mapper: reference tables, commissions, bids, contracts and
 * purchase requests, all in schema qen. Small helpers hold what the tables share, so each Map
 * shows only what is particular to its table. Reference tables come in two shapes, keyed by an
 * integer code or by a guid, and the other tables point at them. Most lists name the foreign key
 * column themselves, and the child's Map then says nothing of it; the items of a lot or a bid are
 * instead read through the association on the item. RegisterQenEntities enters every class mapped
 * here in the catalogue.
 */
#include "Qen.Entidades.h"

using namespace Tarvik;

namespace Qen {

namespace {

// Sets no key, unlike what a table here may seem to need: some tables have an integer code and
// others a guid, so each caller adds its own.
template <class E> void MapTable(TEntityMap<E> &m, const QString &table)
{
    m.Table(table).Schema(QStringLiteral("qen")).Model(QStringLiteral("Qen"));
}

// The column name is a parameter because two tables spell it differently: TB_TIPO_PROCESSO_COMPRA
// has "id" and TB_PROCESSO_COMPRA has "Id". Length 36 fits a guid with hyphens, 32 digits plus 4.
template <class E> void MapGuidKey(TEntityMap<E> &m, const QString &column = QStringLiteral("ID"))
{
    m.template Key<&E::Id>(column).Length(36).Guid();
}

// Associations and lists load on first use and cascade everything but removal: removing a bid,
// a contract or a commission leaves its rows and what they refer to.
template <auto M> TAssociationMap MapAssociation(auto &m, const QString &column)
{
    // M is given by the caller and the type of m is deduced, so a call names only the member.
    TAssociationMap association = m.template Association<M>(column);
    association.Cascade(CascadeAllButRemove());
    // Returned so that the caller can chain Required(); without it the association stays optional.
    return association;
}

// The column belongs to the child's table, not to the one being mapped: COMISSAO_ID, given for the
// members of TComissao, is a column of TB_COLABORADOR_COMISSAO.
template <auto M> TListMap MapList(auto &m, const QString &column)
{
    TListMap list = m.template List<M>(column);
    list.Cascade(CascadeAllButRemove());
    return list;
}

// Precision counts all the digits, two of them decimals: 10 allows up to 99999999.99 and 15 up to
// 9999999999999.99. Nothing is returned, so Required() cannot be chained; a required amount is
// mapped with Column and Precision directly, as VALOR_UNITARIO is.
template <auto M> void MapDecimal(auto &m, const QString &column, int precision = 10)
{
    m.template Column<M>(column).Precision(precision, 2);
}

// A reference table keyed by an integer code supplied with the row.
template <class E> void MapCodigoDescricao(TEntityMap<E> &m, const QString &table, int length, bool required = true)
{
    MapTable(m, table);
    m.template Key<&E::Codigo>(QStringLiteral("CODIGO")).Natural();
    // Kept in a variable because Required() is added only on a condition.
    TColumnMap descricao = m.template Column<&E::Descricao>(QStringLiteral("DESCRICAO"));
    descricao.Length(length);
    // A caller passing false leaves the description optional, as TTipoLicitacao does.
    if (required)
        descricao.Required();
}

// A reference table keyed by a guid.
template <class E> void MapIdDescricao(TEntityMap<E> &m, const QString &table, int length, bool required = true)
{
    // Treats the description as MapCodigoDescricao does; only the key differs, so E needs a member
    // Id instead of Codigo.
    MapTable(m, table);
    MapGuidKey(m);
    TColumnMap descricao = m.template Column<&E::Descricao>(QStringLiteral("DESCRICAO"));
    descricao.Length(length);
    if (required)
        descricao.Required();
}

} // namespace

void TModalidade::Map(TEntityMap<TModalidade> &m) { MapCodigoDescricao(m, QStringLiteral("TI_MODALIDADE"), 100); }
// The only table keyed by code whose description is optional, so a reader must allow for a row
// with a code alone.
void TTipoLicitacao::Map(TEntityMap<TTipoLicitacao> &m) { MapCodigoDescricao(m, QStringLiteral("TI_TIPO_LICITACAO"), 100, false); }
void TRegime::Map(TEntityMap<TRegime> &m) { MapCodigoDescricao(m, QStringLiteral("TI_REGIME"), 100); }
// A bid must refer to one of these rows, while a contract may go without.
void TInfComplementar::Map(TEntityMap<TInfComplementar> &m) { MapCodigoDescricao(m, QStringLiteral("TI_INF_COMPLEMENTAR"), 150); }
void TFormaPublicacao::Map(TEntityMap<TFormaPublicacao> &m) { MapCodigoDescricao(m, QStringLiteral("TI_FORMA_PUBLICACAO"), 100); }
// Keyed by the integer code, although contracts refer to it through a column called SITUACAO_ID.
void TSituacao::Map(TEntityMap<TSituacao> &m) { MapCodigoDescricao(m, QStringLiteral("TI_SITUACAO"), 100); }
// Keyed by the integer code too, and held by contracts in REAJUSTE_ID.
void TReajuste::Map(TEntityMap<TReajuste> &m) { MapCodigoDescricao(m, QStringLiteral("TI_REAJUSTE"), 100); }
void TGarantia::Map(TEntityMap<TGarantia> &m) { MapCodigoDescricao(m, QStringLiteral("TI_GARANTIA"), 100); }
// From here on the reference tables have guid keys, and the columns that refer to them hold 36
// characters instead of an integer.
void TTipoObra::Map(TEntityMap<TTipoObra> &m) { MapIdDescricao(m, QStringLiteral("TB_TIPO_OBRA"), 150); }
void TTipoAditivo::Map(TEntityMap<TTipoAditivo> &m) { MapIdDescricao(m, QStringLiteral("TB_TIPO_ADITIVO"), 100); }
void TTipoEvento::Map(TEntityMap<TTipoEvento> &m) { MapIdDescricao(m, QStringLiteral("TB_TIPO_EVENTO"), 100); }
// The only one of the guid-keyed reference tables with an optional description.
void TTipoOcorrencia::Map(TEntityMap<TTipoOcorrencia> &m) { MapIdDescricao(m, QStringLiteral("TB_TIPO_OCORRENCIA"), 100, false); }

// One seat on a commission. COMISSAO_ID, used in the unique pair, is not mapped in this method: it
// comes from the list TComissao::Colaboradores, so renaming it there means renaming it here as
// well.
void TColaboradorComissao::Map(TEntityMap<TColaboradorComissao> &m)
{
    MapTable(m, QStringLiteral("TB_COLABORADOR_COMISSAO"));
    // A person sits once on a commission, and on as many commissions as it likes.
    m.Unique({QStringLiteral("COMISSAO_ID"), QStringLiteral("PESSOA_ID")});
    MapGuidKey(m);
    m.Column<&TColaboradorComissao::Apelido>(QStringLiteral("APELIDO")).Length(50);
    m.Column<&TColaboradorComissao::DataNascimento>(QStringLiteral("DATA_NASCIMENTO"));
    m.Column<&TColaboradorComissao::Sexo>(QStringLiteral("SEXO")).Length(1);
    // Not marked as required, though PESSOA_ID is half of the unique pair.
    MapAssociation<&TColaboradorComissao::Colaborador>(m, QStringLiteral("PESSOA_ID"));
}

// A commission with its members. Because the list does not cascade removal, the members' rows have
// to be dealt with separately when a commission is removed.
void TComissao::Map(TEntityMap<TComissao> &m)
{
    MapTable(m, QStringLiteral("TB_COMISSAO"));
    MapGuidKey(m);
    m.Column<&TComissao::Status>(QStringLiteral("STATUS")).Required();
    // The stored value is the code that Comum::CodigosTipoComissao() gives for the enumerator, so
    // a code added there must fit in one character.
    m.Enumeration<&TComissao::Tipo>(QStringLiteral("TIPO"), Comum::CodigosTipoComissao()).Length(1).Required();
    m.Column<&TComissao::Descricao>(QStringLiteral("DESCRICAO")).Required();
    m.Column<&TComissao::Observacao>(QStringLiteral("OBSERVACAO"));
    m.Column<&TComissao::DataInicio>(QStringLiteral("DATA_INICIO"));
    m.Column<&TComissao::DataFim>(QStringLiteral("DATA_FIM"));
    m.Column<&TComissao::DataHoraCadastro>(QStringLiteral("DATA_HORA_CADASTRO"));
    MapList<&TComissao::Colaboradores>(m, QStringLiteral("COMISSAO_ID")).Required();
}

// An item can hang from a bid, from a lot, or from both, since neither association is required.
// The total is a stored column that the mapping does not derive: for 3 units at 10.50 the code
// that saves the item has to supply 31.50.
void TLicitacaoItem::Map(TEntityMap<TLicitacaoItem> &m)
{
    MapTable(m, QStringLiteral("TB_LICITACAO_ITEM"));
    MapGuidKey(m);
    m.Column<&TLicitacaoItem::Descricao>(QStringLiteral("DESCRICAO")).Length(255).Required();
    m.Column<&TLicitacaoItem::UnidadeMedida>(QStringLiteral("UNIDADE_MEDIDA")).Length(20);
    MapDecimal<&TLicitacaoItem::Quantidade>(m, QStringLiteral("QUANTIDADE"));
    MapDecimal<&TLicitacaoItem::PesoLiquido>(m, QStringLiteral("PESO_LIQUIDO"));
    MapDecimal<&TLicitacaoItem::PesoBruto>(m, QStringLiteral("PESO_BRUTO"));
    m.Column<&TLicitacaoItem::ValorUnitario>(QStringLiteral("VALOR_UNITARIO")).Precision(10, 2).Required();
    m.Column<&TLicitacaoItem::ValorTotal>(QStringLiteral("VALOR_TOTAL")).Precision(10, 2).Required();
    // This side holds the foreign key for TLicitacao::Itens, and the next line does the same for
    // TLote::Itens; dropping either association would leave that list with nothing to be mapped
    // by.
    MapAssociation<&TLicitacaoItem::Licitacao>(m, QStringLiteral("LICITACAO_ID"));
    MapAssociation<&TLicitacaoItem::Lote>(m, QStringLiteral("LOTE_ID"));
}

// A lot of a bid. Its link to the bid is not mapped here, because LICITACAO_ID comes from the list
// TLicitacao::Lotes.
void TLote::Map(TEntityMap<TLote> &m)
{
    MapTable(m, QStringLiteral("TB_LOTE"));
    MapGuidKey(m);
    m.Column<&TLote::Numero>(QStringLiteral("NUMERO")).Length(5);
    m.Column<&TLote::Descricao>(QStringLiteral("DESCRICAO")).Length(255);
    // The column names of the value and of the term end in _LOTE, unlike the members.
    m.Column<&TLote::Valor>(QStringLiteral("VALOR_LOTE"));
    m.Column<&TLote::Prazo>(QStringLiteral("PRAZO_LOTE"));
    // Mapped by the item's own association, so the foreign key is described once, in
    // TLicitacaoItem. The cascade is written out because MapList works only with a column name.
    m.List<&TLote::Itens>().MappedBy<&TLicitacaoItem::Lote>().Cascade(CascadeAllButRemove());
}

// A supplier's entry in a bid. LICITACAO_ID in the unique pair comes from the list
// TLicitacao::Fornecedores and must keep the same name in both places.
void TLicitacaoFornecedor::Map(TEntityMap<TLicitacaoFornecedor> &m)
{
    MapTable(m, QStringLiteral("TB_LICITACAO_FORNECEDOR"));
    // A supplier joins a bid once, and as many bids as it likes.
    m.Unique({QStringLiteral("LICITACAO_ID"), QStringLiteral("FORNECEDOR_ID")});
    MapGuidKey(m);
    MapAssociation<&TLicitacaoFornecedor::Fornecedor>(m, QStringLiteral("FORNECEDOR_ID"));
}

// An announcement of a bid, tied to it by the list TLicitacao::Publicacoes. The form of
// publication is required, while date and medium may be left out.
void TPublicacao::Map(TEntityMap<TPublicacao> &m)
{
    MapTable(m, QStringLiteral("TB_PUBLICACAO"));
    MapGuidKey(m);
    m.Column<&TPublicacao::DataHora>(QStringLiteral("DATA_HORA"));
    m.Column<&TPublicacao::MeioPublicacao>(QStringLiteral("MEIO_PUBLICACAO")).Length(150);
    // Holds the integer code of a TI_FORMA_PUBLICACAO row, not a guid.
    MapAssociation<&TPublicacao::FormaPublicacao>(m, QStringLiteral("FORMA_PUBLICACAO_CODIGO")).Required();
}

// A file attached to a bid through TLicitacao::Anexos. Only the inclusion date is marked as
// required, so the code that saves an attachment has to provide it.
void TAnexo::Map(TEntityMap<TAnexo> &m)
{
    MapTable(m, QStringLiteral("TB_ANEXO"));
    MapGuidKey(m);
    m.Column<&TAnexo::Arquivo>(QStringLiteral("ARQUIVO"));
    m.Column<&TAnexo::Descricao>(QStringLiteral("DESCRICAO")).Length(255);
    m.Column<&TAnexo::DataCadastroInclusao>(QStringLiteral("DATA_CADASTRO_INCLUSAO")).Required();
}

// The bid, which most of the model's other parts lead to. It cannot stand without a commission, a
// contracting party, a modality, a type, a regime and its complementary information, so those rows
// must exist or be saved along with it by the cascade; the type of work is optional.
void TLicitacao::Map(TEntityMap<TLicitacao> &m)
{
    MapTable(m, QStringLiteral("TB_LICITACAO"));
    MapGuidKey(m);
    m.Column<&TLicitacao::Status>(QStringLiteral("STATUS")).Length(12);
    m.Column<&TLicitacao::Cl>(QStringLiteral("CL")).Length(50);
    m.Column<&TLicitacao::NumeroLicitacao>(QStringLiteral("NUMERO_LICITACAO"));
    m.Column<&TLicitacao::Indice>(QStringLiteral("INDICE")).Length(10);
    m.Column<&TLicitacao::Objeto>(QStringLiteral("OBJETO"));
    m.Column<&TLicitacao::Historico>(QStringLiteral("HISTORICO"));
    m.Column<&TLicitacao::Exercicio>(QStringLiteral("EXERCICIO")).Length(4).Required();
    m.Column<&TLicitacao::DataAbertura>(QStringLiteral("DATA_ABERTURA"));
    m.Column<&TLicitacao::HoraAbertura>(QStringLiteral("HORA_ABERTURA"));
    m.Column<&TLicitacao::Local>(QStringLiteral("LOCAL")).Length(150);
    m.Column<&TLicitacao::DataPublicacao>(QStringLiteral("DATA_PUBLICACAO"));
    m.Column<&TLicitacao::DataHoraCadastro>(QStringLiteral("DATA_HORA_CADASTRO"));
    m.Column<&TLicitacao::ResponsavelInformacao>(QStringLiteral("RESPONSAVEL_INFORMACAO")).Length(255);
    m.Column<&TLicitacao::ResponsavelLicitacao>(QStringLiteral("RESPONSAVEL_LICITACAO")).Length(255);
    m.Column<&TLicitacao::NaturezaObra>(QStringLiteral("NATUREZA_OBRA")).Length(255);
    m.Column<&TLicitacao::EmailRespLicitacao>(QStringLiteral("EMAIL_RESP_LICITACAO")).Length(255);
    m.Column<&TLicitacao::FoneResponsavelLicitacao>(QStringLiteral("FONE_RESPONSAVEL_LICITACAO")).Length(14);
    m.Column<&TLicitacao::Valor>(QStringLiteral("VALOR"));
    // The only one of the three amounts marked as required; the value and the maximum may come
    // later.
    m.Column<&TLicitacao::ValorPrevisto>(QStringLiteral("VALOR_PREVISTO")).Required();
    m.Column<&TLicitacao::ValorMaximo>(QStringLiteral("VALOR_MAXIMO"));
    // This column and INEXIGIBILIDADE each have a separate text for the legal grounds. The mapping
    // does not link text and column, so a rule that one needs the other has to be kept by the code
    // that saves the bid.
    m.Column<&TLicitacao::Dispensa>(QStringLiteral("DISPENSA"));
    m.Column<&TLicitacao::FundamentacaoDispensa>(QStringLiteral("FUNDAMENTACAO_DISPENSA"));
    m.Column<&TLicitacao::Inexigibilidade>(QStringLiteral("INEXIGIBILIDADE"));
    m.Column<&TLicitacao::FundamentacaoInexigibilidade>(QStringLiteral("FUNDAMENTACAO_INEXIGIBILIDADE"));
    m.Column<&TLicitacao::Observacao>(QStringLiteral("OBSERVACAO"));
    m.Column<&TLicitacao::FoneResponsavelInformacao>(QStringLiteral("FONE_RESPONSAVEL_INFORMACAO")).Length(14);
    m.Column<&TLicitacao::EmailResponsavelInformacao>(QStringLiteral("EMAIL_RESPONSAVEL_INFORMACAO")).Length(255);
    m.Column<&TLicitacao::NumeroProcedimento>(QStringLiteral("NUMERO_PROCEDIMENTO")).Length(50).Required();
    m.Column<&TLicitacao::NumeroProcessoAdmin>(QStringLiteral("NUMERO_PROCESSO_ADMIN")).Length(50).Required();
    MapAssociation<&TLicitacao::Comissao>(m, QStringLiteral("COMISSAO_ID")).Required();
    MapAssociation<&TLicitacao::Contratante>(m, QStringLiteral("CONTRATANTE_ID")).Required();
    // The four columns ending in _CODIGO hold the integer keys of their reference tables, while
    // TIPO_OBRA_ID below them holds a guid.
    MapAssociation<&TLicitacao::Modalidade>(m, QStringLiteral("MODALIDADE_CODIGO")).Required();
    MapAssociation<&TLicitacao::TipoLicitacao>(m, QStringLiteral("TIPO_LICITACAO_CODIGO")).Required();
    MapAssociation<&TLicitacao::Regime>(m, QStringLiteral("REGIME_CODIGO")).Required();
    MapAssociation<&TLicitacao::InfComplementar>(m, QStringLiteral("INF_COMPLEMENTAR_CODIGO")).Required();
    MapAssociation<&TLicitacao::TipoObra>(m, QStringLiteral("TIPO_OBRA_ID"));
    // LICITACAO_ID here is a column of the child's table. The children of this list, of the lots,
    // the suppliers and the attachments have no association back to the bid in their own Map, so
    // they are reached from the bid.
    MapList<&TLicitacao::Publicacoes>(m, QStringLiteral("LICITACAO_ID")).Required();
    MapList<&TLicitacao::Lotes>(m, QStringLiteral("LICITACAO_ID")).Required();
    // Items do map their bid, so the list goes through that association instead of naming
    // LICITACAO_ID a second time.
    m.List<&TLicitacao::Itens>().MappedBy<&TLicitacaoItem::Licitacao>().Cascade(CascadeAllButRemove());
    MapList<&TLicitacao::Fornecedores>(m, QStringLiteral("LICITACAO_ID")).Required();
    MapList<&TLicitacao::Anexos>(m, QStringLiteral("LICITACAO_ID")).Required();
}

// An event in the course of a bid, whose type is optional. TLicitacao has no list of events, so
// they are found by querying on the bid.
void TEvento::Map(TEntityMap<TEvento> &m)
{
    MapTable(m, QStringLiteral("TB_EVENTO_LICITACAO"));
    MapGuidKey(m);
    m.Column<&TEvento::DataEvento>(QStringLiteral("DATA_EVENTO"));
    m.Column<&TEvento::TextoEvento>(QStringLiteral("TEXTO_EVENTO"));
    MapAssociation<&TEvento::Licitacao>(m, QStringLiteral("LICITACAO_ID")).Required();
    MapAssociation<&TEvento::TipoEvento>(m, QStringLiteral("TIPO_EVENTO_ID"));
}

// An outcome recorded for a bid. LICITACAO_ID is required but not unique, so one bid can have
// several results, and no list on TLicitacao gathers them.
void TResultado::Map(TEntityMap<TResultado> &m)
{
    MapTable(m, QStringLiteral("TB_RESULTADO"));
    MapGuidKey(m);
    m.Column<&TResultado::Habilitacao>(QStringLiteral("HABILITACAO"));
    m.Column<&TResultado::Vencedor>(QStringLiteral("VENCEDOR"));
    // The marks, the price and the discount all use the default of 10 digits, so each stops at
    // 99999999.99.
    MapDecimal<&TResultado::NotaTecnica>(m, QStringLiteral("NOTA_TECNICA"));
    MapDecimal<&TResultado::Preco>(m, QStringLiteral("PRECO"));
    MapDecimal<&TResultado::Desconto>(m, QStringLiteral("DESCONTO"));
    MapDecimal<&TResultado::NotaDePreco>(m, QStringLiteral("NOTA_DE_PRECO"));
    MapDecimal<&TResultado::NotaFinal>(m, QStringLiteral("NOTA_FINAL"));
    MapAssociation<&TResultado::Licitacao>(m, QStringLiteral("LICITACAO_ID")).Required();
}

// A contract, which may exist without a bid, since that association is optional as are the other
// four. Additions, occurrences, receipts and resources point to it, and it keeps no list of them.
void TContrato::Map(TEntityMap<TContrato> &m)
{
    MapTable(m, QStringLiteral("TB_CONTRATO"));
    // Unique over the whole table, not within a year: a second contract numbered "001" is refused
    // even if its ANO_PROCESSO differs.
    m.Unique({QStringLiteral("NUMERO")});
    MapGuidKey(m);
    m.Column<&TContrato::Numero>(QStringLiteral("NUMERO")).Length(15).Required();
    m.Column<&TContrato::Objeto>(QStringLiteral("OBJETO")).Required();
    m.Column<&TContrato::RegimeExecucao>(QStringLiteral("REGIME_EXECUCAO"));
    // The amounts of a contract ask for 15 digits instead of the default 10, which raises the
    // limit to 9999999999999.99.
    MapDecimal<&TContrato::ValorGlobal>(m, QStringLiteral("VALOR_GLOBAL"), 15);
    MapDecimal<&TContrato::ValorParcela>(m, QStringLiteral("VALOR_PARCELA"), 15);
    m.Column<&TContrato::CondicaoPagamento>(QStringLiteral("CONDICAO_PAGAMENTO"));
    m.Column<&TContrato::Criterio>(QStringLiteral("CRITERIO"));
    m.Column<&TContrato::DataBase>(QStringLiteral("DATA_BASE"));
    m.Column<&TContrato::DataInicio>(QStringLiteral("DATA_INICIO"));
    m.Column<&TContrato::PrazoVigencia>(QStringLiteral("PRAZO_VIGENCIA"));
    m.Column<&TContrato::DataConclusao>(QStringLiteral("DATA_CONCLUSAO"));
    m.Column<&TContrato::DataAssinatura>(QStringLiteral("DATA_ASSINATURA"));
    m.Column<&TContrato::DataPublicacao>(QStringLiteral("DATA_PUBLICACAO"));
    m.Column<&TContrato::VeiculoPublicacao>(QStringLiteral("VEICULO_PUBLICACAO")).Length(50);
    m.Column<&TContrato::AtualizacaoMonetaria>(QStringLiteral("ATUALIZACAO_MONETARIA"));
    MapDecimal<&TContrato::PercentualGarantia>(m, QStringLiteral("PERCENTUAL_GARANTIA"), 15);
    m.Column<&TContrato::NumeroProcesso>(QStringLiteral("NUMERO_PROCESSO")).Length(15);
    m.Column<&TContrato::AnoProcesso>(QStringLiteral("ANO_PROCESSO")).Length(4);
    m.Column<&TContrato::Documento>(QStringLiteral("DOCUMENTO")).Length(255);
    m.Column<&TContrato::NumeroEmpenho>(QStringLiteral("NUMERO_EMPENHO")).Length(15);
    MapAssociation<&TContrato::InfComplementar>(m, QStringLiteral("INF_COMPLEMENTAR_CODIGO"));
    MapAssociation<&TContrato::Garantia>(m, QStringLiteral("GARANTIA_CODIGO"));
    MapAssociation<&TContrato::Licitacao>(m, QStringLiteral("LICITACAO_ID"));
    // Despite the ending _ID, this column and SITUACAO_ID hold integer codes, because TReajuste
    // and TSituacao are keyed by Codigo.
    MapAssociation<&TContrato::Reajuste>(m, QStringLiteral("REAJUSTE_ID"));
    MapAssociation<&TContrato::Situacao>(m, QStringLiteral("SITUACAO_ID"));
}

// An addition to a contract, which it cannot do without. Its number is required but, unlike the
// contract's, not unique, so every contract can start its additions from the same number.
void TAditivo::Map(TEntityMap<TAditivo> &m)
{
    MapTable(m, QStringLiteral("TB_ADITIVO_CONTRATO"));
    MapGuidKey(m);
    m.Column<&TAditivo::Numero>(QStringLiteral("NUMERO")).Length(15).Required();
    m.Column<&TAditivo::NumeroProcesso>(QStringLiteral("NUMERO_PROCESSO")).Length(15);
    m.Column<&TAditivo::AnoProcesso>(QStringLiteral("ANO_PROCESSO")).Length(4);
    m.Column<&TAditivo::DataAssinatura>(QStringLiteral("DATA_ASSINATURA"));
    m.Column<&TAditivo::DataPublicacao>(QStringLiteral("DATA_PUBLICACAO"));
    m.Column<&TAditivo::VeiculoPublicacao>(QStringLiteral("VEICULO_PUBLICACAO")).Length(100);
    m.Column<&TAditivo::TextoAditivo>(QStringLiteral("TEXTO_ADITIVO"));
    m.Column<&TAditivo::Documento>(QStringLiteral("DOCUMENTO")).Length(255);
    m.Column<&TAditivo::ValorGlobal>(QStringLiteral("VALOR_GLOBAL"));
    m.Column<&TAditivo::ValorParcela>(QStringLiteral("VALOR_PARCELA"));
    m.Column<&TAditivo::Prazo>(QStringLiteral("PRAZO"));
    MapAssociation<&TAditivo::Contrato>(m, QStringLiteral("CONTRATO_ID")).Required();
    // Required of the class, yet its column accepts NULL.
    MapAssociation<&TAditivo::TipoAditivo>(m, QStringLiteral("TIPOADITIVO_ID"));
}

// Something that happened under a contract: date, contract and type are required, the text is not.
// Since a type's description is optional, an occurrence can end up with neither text nor a
// readable type.
void TOcorrencia::Map(TEntityMap<TOcorrencia> &m)
{
    MapTable(m, QStringLiteral("TB_OCORRENCIA"));
    MapGuidKey(m);
    m.Column<&TOcorrencia::DataOcorrencia>(QStringLiteral("DATA_OCORRENCIA")).Required();
    m.Column<&TOcorrencia::TextoOcorrencia>(QStringLiteral("TEXTO_OCORRENCIA"));
    MapAssociation<&TOcorrencia::Contrato>(m, QStringLiteral("CONTRATO_ID")).Required();
    MapAssociation<&TOcorrencia::TipoOcorrencia>(m, QStringLiteral("TIPO_OCORRENCIA_ID")).Required();
}

// An instalment of a contract. Payment date and paid amount are not marked as required, so a row
// can be saved when the instalment is issued and completed once it is paid.
void TRecebimento::Map(TEntityMap<TRecebimento> &m)
{
    MapTable(m, QStringLiteral("TB_RECEBIMENTO"));
    MapGuidKey(m);
    m.Column<&TRecebimento::DataEmissao>(QStringLiteral("DATA_EMISSAO"));
    m.Column<&TRecebimento::DataVencimento>(QStringLiteral("DATA_VENCIMENTO"));
    m.Column<&TRecebimento::DataPagamento>(QStringLiteral("DATA_PAGAMENTO"));
    m.Column<&TRecebimento::NumeroDocumento>(QStringLiteral("NUMERO_DOCUMENTO")).Length(25);
    m.Column<&TRecebimento::ValorParcela>(QStringLiteral("VALOR_PARCELA"));
    m.Column<&TRecebimento::ValorPago>(QStringLiteral("VALOR_PAGO"));
    // The column name drops the "De" of the member, so a query on the table must use CENTRO_CUSTO.
    m.Column<&TRecebimento::CentroDeCusto>(QStringLiteral("CENTRO_CUSTO")).Length(25);
    m.Column<&TRecebimento::CodigoHistorico>(QStringLiteral("CODIGO_HISTORICO")).Length(25);
    MapAssociation<&TRecebimento::Contrato>(m, QStringLiteral("CONTRATO_ID")).Required();
}

// Links a contract to a person, both required. No unique pair is declared, so the same person can
// appear more than once on a contract.
void TRecurso::Map(TEntityMap<TRecurso> &m)
{
    MapTable(m, QStringLiteral("TB_RECURSO"));
    MapGuidKey(m);
    MapAssociation<&TRecurso::Contrato>(m, QStringLiteral("CONTRATO_ID")).Required();
    MapAssociation<&TRecurso::Pessoa>(m, QStringLiteral("PESSOA_ID")).Required();
}

// A line of a purchase request. Its SOLICITACAO_COMPRA_ID comes from the list
// TSolicitacaoCompra::ItensSolicitacao, not from this method.
void TItemSolicitacaoCompra::Map(TEntityMap<TItemSolicitacaoCompra> &m)
{
    MapTable(m, QStringLiteral("TB_ITEM_SOLICITACAO_COMPRA"));
    MapGuidKey(m);
    m.Column<&TItemSolicitacaoCompra::QuantidadeMinima>(QStringLiteral("QUANTIDADE_MINIMA"));
    m.Column<&TItemSolicitacaoCompra::QuantidadeMaxima>(QStringLiteral("QUANTIDADE_MAXIMA"));
    m.Column<&TItemSolicitacaoCompra::Especificacao>(QStringLiteral("ESPECIFICACAO")).Length(255).Required();
    // Optional, while the specification is required: an item can be described in words without
    // pointing to a material.
    MapAssociation<&TItemSolicitacaoCompra::Material>(m, QStringLiteral("MATERIAL_ID"));
}

// A purchase request with its items; number and description are the only columns it must have. The
// number is not declared unique.
void TSolicitacaoCompra::Map(TEntityMap<TSolicitacaoCompra> &m)
{
    MapTable(m, QStringLiteral("TB_SOLICITACAO_COMPRA"));
    MapGuidKey(m);
    m.Column<&TSolicitacaoCompra::Numero>(QStringLiteral("NUMERO")).Length(50).Required();
    m.Column<&TSolicitacaoCompra::Descricao>(QStringLiteral("DESCRICAO")).Length(150).Required();
    m.Column<&TSolicitacaoCompra::StatusAtendimento>(QStringLiteral("STATUS_ATENDIMENTO"));
    m.Column<&TSolicitacaoCompra::JustificativaNaoAtendimento>(QStringLiteral("JUSTIFICATIVA_NAO_ATENDIMENTO"));
    m.Column<&TSolicitacaoCompra::ObservacaoAtendimento>(QStringLiteral("OBSERVACAO_ATENDIMENTO"));
    m.Column<&TSolicitacaoCompra::ObjetoSolicitacao>(QStringLiteral("OBJETO_SOLICITACAO"));
    m.Column<&TSolicitacaoCompra::DataPedido>(QStringLiteral("DATA_PEDIDO"));
    m.Column<&TSolicitacaoCompra::DataAutorizacaoPedido>(QStringLiteral("DATA_AUTORIZACAO_PEDIDO"));
    MapAssociation<&TSolicitacaoCompra::TipoSolicitacao>(m, QStringLiteral("TIPO_SOLICITACAO"));
    MapAssociation<&TSolicitacaoCompra::OrgaoPublico>(m, QStringLiteral("ORGAO_PUBLICO_ID"));
    // The only list mapped by column in this model that is not marked as required.
    MapList<&TSolicitacaoCompra::ItensSolicitacao>(m, QStringLiteral("SOLICITACAO_COMPRA_ID"));
}

// A step of a process type, tied to it by FLUXO_ID from the list TTipoProcessoCompra::Etapas. No
// column keeps a step's position, so code that needs the steps in sequence has to settle the order
// by itself.
void TEtapaProcesso::Map(TEntityMap<TEtapaProcesso> &m)
{
    MapTable(m, QStringLiteral("TB_ETAPA_PROCESSO"));
    MapGuidKey(m);
    m.Column<&TEtapaProcesso::Descricao>(QStringLiteral("DESCRICAO")).Required();
    m.Column<&TEtapaProcesso::Prazo>(QStringLiteral("PRAZO")).Required();
    // The column is DATA_HORA_INICIO, although the member's name speaks of the date alone.
    m.Column<&TEtapaProcesso::DataInicio>(QStringLiteral("DATA_HORA_INICIO"));
    m.Column<&TEtapaProcesso::Observacao>(QStringLiteral("OBSERVACAO")).Length(255);
}

// A kind of purchase process and its steps. The key column is written "id" in lower case, which
// matters on databases that tell quoted names apart by case.
void TTipoProcessoCompra::Map(TEntityMap<TTipoProcessoCompra> &m)
{
    MapTable(m, QStringLiteral("TB_TIPO_PROCESSO_COMPRA"));
    MapGuidKey(m, QStringLiteral("id"));
    m.Column<&TTipoProcessoCompra::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    m.Column<&TTipoProcessoCompra::Status>(QStringLiteral("STATUS")).Required();
    MapList<&TTipoProcessoCompra::Etapas>(m, QStringLiteral("FLUXO_ID")).Required();
}

// A purchase process of a given type. Number and year take at most four characters each, so "9999"
// is the highest number that fits, and the pair is not declared unique.
void TProcessoCompra::Map(TEntityMap<TProcessoCompra> &m)
{
    MapTable(m, QStringLiteral("TB_PROCESSO_COMPRA"));
    MapGuidKey(m, QStringLiteral("Id"));
    // Spelled "Status", as the key is spelled "Id", while the other columns of the table are in
    // capitals.
    m.Column<&TProcessoCompra::Status>(QStringLiteral("Status")).Required();
    m.Column<&TProcessoCompra::Numero>(QStringLiteral("NUMERO")).Length(4).Required();
    m.Column<&TProcessoCompra::Ano>(QStringLiteral("ANO")).Length(4).Required();
    m.Column<&TProcessoCompra::Objeto>(QStringLiteral("OBJETO")).Required();
    m.Column<&TProcessoCompra::Justificativa>(QStringLiteral("JUSTIFICATIVA"));
    MapAssociation<&TProcessoCompra::TipoProcesso>(m, QStringLiteral("TIPO_PROCESSO")).Required();
}

// A new class needs a line here besides its Map. The order cannot put every class after those it
// refers to, since items, lots and bids refer to each other in a circle.
void RegisterQenEntities()
{
    TEntityCatalog::Register<TModalidade>();
    TEntityCatalog::Register<TTipoLicitacao>();
    TEntityCatalog::Register<TRegime>();
    TEntityCatalog::Register<TInfComplementar>();
    TEntityCatalog::Register<TFormaPublicacao>();
    TEntityCatalog::Register<TSituacao>();
    TEntityCatalog::Register<TReajuste>();
    TEntityCatalog::Register<TGarantia>();
    TEntityCatalog::Register<TTipoObra>();
    TEntityCatalog::Register<TTipoAditivo>();
    TEntityCatalog::Register<TTipoEvento>();
    TEntityCatalog::Register<TTipoOcorrencia>();
    TEntityCatalog::Register<TColaboradorComissao>();
    TEntityCatalog::Register<TComissao>();
    TEntityCatalog::Register<TLicitacaoItem>();
    TEntityCatalog::Register<TLote>();
    TEntityCatalog::Register<TLicitacaoFornecedor>();
    TEntityCatalog::Register<TPublicacao>();
    TEntityCatalog::Register<TAnexo>();
    TEntityCatalog::Register<TLicitacao>();
    TEntityCatalog::Register<TEvento>();
    TEntityCatalog::Register<TResultado>();
    TEntityCatalog::Register<TContrato>();
    TEntityCatalog::Register<TAditivo>();
    TEntityCatalog::Register<TOcorrencia>();
    TEntityCatalog::Register<TRecebimento>();
    TEntityCatalog::Register<TRecurso>();
    TEntityCatalog::Register<TItemSolicitacaoCompra>();
    TEntityCatalog::Register<TSolicitacaoCompra>();
    TEntityCatalog::Register<TEtapaProcesso>();
    TEntityCatalog::Register<TTipoProcessoCompra>();
    TEntityCatalog::Register<TProcessoCompra>();
}

} // namespace Qen
