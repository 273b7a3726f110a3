/*
 * Declares the records that the persistence layer loads and stores, each pairing its fields with a
 * static Map that receives the entity map for that type. Links to a single row are TLazy members,
 * and collections of children are list classes derived from Comum::TListEntidade. Navigation is
 * uneven: a bid holds lists of its items, groups, publications, suppliers and attachments, while
 * events, results and contracts point to the bid and have no list on it. Amendments, occurrences,
 * receipts and appeals point to their contract in the same way. An empty std::optional means no
 * value, whereas plain numbers and flags start at the default given here.
 */
#pragma once
// The bidding and contracts model (schema "qen"): bids with their items, item groups,
// publications, attachments, participating suppliers, events and results; contracts with their
// amendments, occurrences, receipts and appeals; commissions and their members; purchase requests,
// purchase-process types with their stages, purchase processes; and the reference tables. Model
// "Qen" also holds the material, administration, supplier and common classes marked for it.

#include "Administracao.Entidades.h"
#include "Comum.Database.Types.h"
#include "Comum.Entidade.List.h"
#include "Comum.Entidades.h"
#include "Compras.Entidades.h"
#include "Pux.Entidades.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace Qen {

// Reference tables: a key (an integer code supplied with the row, or a guid) and a description.
struct TModalidade : Tarvik::TEntity {
    // Since the code comes with the row, set it before saving; a row left at the default looks the
    // same as one whose code really is 0.
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TModalidade> &m);
};

struct TTipoLicitacao : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoLicitacao> &m);
};

struct TRegime : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TRegime> &m);
};

// Complementary information of a bid; also the type of a purchase request.
struct TInfComplementar : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TInfComplementar> &m);
};

struct TFormaPublicacao : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TFormaPublicacao> &m);
};

// Situation of a contract.
struct TSituacao : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TSituacao> &m);
};

struct TReajuste : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TReajuste> &m);
};

struct TGarantia : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TGarantia> &m);
};

struct TTipoObra : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoObra> &m);
};

struct TTipoAditivo : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoAditivo> &m);
};

struct TTipoEvento : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoEvento> &m);
};

struct TTipoOcorrencia : Tarvik::TEntity {
    QString Id;
    // Unlike the descriptions of the other reference tables, this one may be absent, so test it
    // before dereferencing; reading an empty optional through * is undefined behaviour.
    std::optional<QString> Descricao;
    static void Map(Tarvik::TEntityMap<TTipoOcorrencia> &m);
};

// Items refer to their bid and group, while bids and groups hold lists of items. These
// declarations break that cycle by letting the list classes be defined before the entities.
struct TLicitacao;
struct TLicitacaoItem;
struct TLote;
struct TLicitacaoFornecedor;
struct TPublicacao;
struct TAnexo;
struct TColaboradorComissao;
struct TSolicitacaoCompra;
struct TItemSolicitacaoCompra;
struct TEtapaProcesso;

// Deriving from the template instantiates it while most element types are still only declared, so
// the definition of TListEntidade must not need the size or members of its element.
class TListColaborador : public Comum::TListEntidade<TColaboradorComissao> {};
class TListItem : public Comum::TListEntidade<TLicitacaoItem> {};
class TListSolicitacaoCompra : public Comum::TListEntidade<TSolicitacaoCompra> {};
class TListItemSolicitacaoCompra : public Comum::TListEntidade<TItemSolicitacaoCompra> {};
class TListFornecedor : public Comum::TListEntidade<TLicitacaoFornecedor> {};
class TListLote : public Comum::TListEntidade<TLote> {};
class TListAnexo : public Comum::TListEntidade<TAnexo> {};
class TListModalidade : public Comum::TListEntidade<TModalidade> {};
class TListPublicacao : public Comum::TListEntidade<TPublicacao> {};
class TListEtapaProcessoCompra : public Comum::TListEntidade<TEtapaProcesso> {};

// Commissions

struct TColaboradorComissao : Tarvik::TEntity {
    QString Id;
    QString Apelido;
    QDateTime DataNascimento;
    QString Sexo;
    Tarvik::TLazy<Comum::TPessoa> Colaborador;
    static void Map(Tarvik::TEntityMap<TColaboradorComissao> &m);
};

struct TComissao : Tarvik::TEntity {
    QString Id;
    QString Status;
    // A commission whose type is never assigned counts as permanent.
    Comum::TEnumTipoComissao Tipo = Comum::TEnumTipoComissao::Permanente;
    QString Descricao;
    QString Observacao;
    // Both ends of the period are plain QDateTime values, so a date not filled in shows as an
    // invalid QDateTime, not as an empty optional. Check isValid() before comparing.
    QDateTime DataInicio;
    QDateTime DataFim;
    QDateTime DataHoraCadastro;
    TListColaborador Colaboradores;
    static void Map(Tarvik::TEntityMap<TComissao> &m);
};

// Bids

struct TLicitacaoItem : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    std::optional<QString> UnidadeMedida;
    std::optional<double> Quantidade;
    std::optional<double> PesoLiquido;
    std::optional<double> PesoBruto;
    // The total is stored, not computed from this price: setting Quantidade to 3 and ValorUnitario
    // to 10 leaves ValorTotal empty until something assigns it.
    double ValorUnitario = 0;
    // Optional in the class, NOT NULL in the table.
    std::optional<double> ValorTotal;
    Tarvik::TLazy<TLicitacao> Licitacao;
    Tarvik::TLazy<TLote> Lote;
    static void Map(Tarvik::TEntityMap<TLicitacaoItem> &m);
};

// Reached from TLicitacao::Lotes, as it has no link of its own to the bid. Valor is independent of
// the items: adding two with totals of 30 and 20 leaves it at 0 until it is assigned.
struct TLote : Tarvik::TEntity {
    QString Id;
    QString Numero;
    QString Descricao;
    double Valor = 0;
    int32_t Prazo = 0;
    TListItem Itens;
    static void Map(Tarvik::TEntityMap<TLote> &m);
};

// A supplier taking part in a bid: once per bid, in as many bids as it likes.
struct TLicitacaoFornecedor : Tarvik::TEntity {
    QString Id;
    Tarvik::TLazy<Compras::TFornecedor> Fornecedor;
    static void Map(Tarvik::TEntityMap<TLicitacaoFornecedor> &m);
};

struct TPublicacao : Tarvik::TEntity {
    QString Id;
    std::optional<QDateTime> DataHora;
    QString MeioPublicacao;
    Tarvik::TLazy<TFormaPublicacao> FormaPublicacao;
    static void Map(Tarvik::TEntityMap<TPublicacao> &m);
};

struct TAnexo : Tarvik::TEntity {
    QString Id;
    // A plain QByteArray, not a TBlob, so a filled attachment keeps its whole content in memory.
    // Bear this in mind when walking the Anexos list of a bid.
    QByteArray Arquivo;
    QString Descricao;
    QDateTime DataCadastroInclusao;
    static void Map(Tarvik::TEntityMap<TAnexo> &m);
};

struct TLicitacao : Tarvik::TEntity {
    QString Id;
    std::optional<QString> Status;
    std::optional<QString> Cl;
    std::optional<QString> NumeroLicitacao;
    std::optional<QString> Indice;
    QString Objeto;
    QString Historico;
    QString Exercicio;
    // Date and time of opening are separate and either may be missing; a full moment can be formed
    // only when both are present.
    std::optional<QDate> DataAbertura;
    std::optional<QTime> HoraAbertura;
    std::optional<QString> Local;
    std::optional<QDateTime> DataPublicacao;
    QDateTime DataHoraCadastro;
    std::optional<QString> ResponsavelInformacao;
    std::optional<QString> ResponsavelLicitacao;
    std::optional<QString> NaturezaObra;
    std::optional<QString> EmailRespLicitacao;
    std::optional<QString> FoneResponsavelLicitacao;
    // Valor and ValorMaximo can say that no amount was given, but ValorPrevisto cannot: its 0 may
    // be a real zero or a value never entered.
    std::optional<double> Valor;
    double ValorPrevisto = 0;
    std::optional<double> ValorMaximo;
    // This flag and Inexigibilidade are independent, each with its own justification text; setting
    // one neither clears the other nor fills its text.
    bool Dispensa = false;
    QString FundamentacaoDispensa;
    bool Inexigibilidade = false;
    QString FundamentacaoInexigibilidade;
    // Long text read when first used, not with the bid.
    Tarvik::TBlob Observacao;
    std::optional<QString> FoneResponsavelInformacao;
    std::optional<QString> EmailResponsavelInformacao;
    QString NumeroProcedimento;
    QString NumeroProcessoAdmin;
    Tarvik::TLazy<TComissao> Comissao;
    Tarvik::TLazy<Administracao::TUnidadeAdministrativa> Contratante;
    Tarvik::TLazy<TModalidade> Modalidade;
    Tarvik::TLazy<TTipoLicitacao> TipoLicitacao;
    Tarvik::TLazy<TRegime> Regime;
    Tarvik::TLazy<TInfComplementar> InfComplementar;
    Tarvik::TLazy<TTipoObra> TipoObra;
    TListPublicacao Publicacoes;
    TListLote Lotes;
    TListItem Itens;
    TListFornecedor Fornecedores;
    TListAnexo Anexos;
    static void Map(Tarvik::TEntityMap<TLicitacao> &m);
};

// The bid has no list of events, so they are found by searching on Licitacao.
struct TEvento : Tarvik::TEntity {
    QString Id;
    std::optional<QDateTime> DataEvento;
    QString TextoEvento;
    Tarvik::TLazy<TLicitacao> Licitacao;
    Tarvik::TLazy<TTipoEvento> TipoEvento;
    static void Map(Tarvik::TEntityMap<TEvento> &m);
};

struct TResultado : Tarvik::TEntity {
    QString Id;
    // This and Vencedor have three states: empty, false and true. Writing if (Vencedor) tests only
    // for presence, so it also succeeds when the stored answer is false; read the value after
    // checking that there is one.
    std::optional<bool> Habilitacao;
    std::optional<bool> Vencedor;
    std::optional<double> NotaTecnica;
    std::optional<double> Preco;
    std::optional<double> Desconto;
    std::optional<double> NotaDePreco;
    std::optional<double> NotaFinal;
    Tarvik::TLazy<TLicitacao> Licitacao;
    static void Map(Tarvik::TEntityMap<TResultado> &m);
};

// Contracts

struct TContrato : Tarvik::TEntity {
    QString Id;
    // Optional in the class, yet the column is NOT NULL and unique: a contract without a number
    // is refused by the database.
    std::optional<QString> Numero;
    QString Objeto;
    QString RegimeExecucao;
    std::optional<double> ValorGlobal;
    std::optional<double> ValorParcela;
    QString CondicaoPagamento;
    QString Criterio;
    std::optional<QDateTime> DataBase;
    std::optional<QDateTime> DataInicio;
    // The term and DataConclusao are stored separately, so changing one does not move the other.
    std::optional<int32_t> PrazoVigencia;
    std::optional<QDateTime> DataConclusao;
    std::optional<QDateTime> DataAssinatura;
    std::optional<QDateTime> DataPublicacao;
    std::optional<QString> VeiculoPublicacao;
    std::optional<int32_t> AtualizacaoMonetaria;
    std::optional<double> PercentualGarantia;
    std::optional<QString> NumeroProcesso;
    std::optional<QString> AnoProcesso;
    std::optional<QString> Documento;
    std::optional<QString> NumeroEmpenho;
    Tarvik::TLazy<TInfComplementar> InfComplementar;
    Tarvik::TLazy<TGarantia> Garantia;
    Tarvik::TLazy<TLicitacao> Licitacao;
    // REAJUSTE_ID and SITUACAO_ID hold the integer codes of their rows.
    Tarvik::TLazy<TReajuste> Reajuste;
    Tarvik::TLazy<TSituacao> Situacao;
    static void Map(Tarvik::TEntityMap<TContrato> &m);
};

// Holds its own values and term instead of altering the contract: an amendment with ValorGlobal
// 1200 on a contract of 1000 leaves 1000 in the contract. Code that needs the amended figure must
// read both.
struct TAditivo : Tarvik::TEntity {
    QString Id;
    QString Numero;
    std::optional<QString> NumeroProcesso;
    std::optional<QString> AnoProcesso;
    // Signature and publication are QDate here but QDateTime in TContrato; take the date part of
    // the contract's value before comparing them.
    std::optional<QDate> DataAssinatura;
    std::optional<QDate> DataPublicacao;
    std::optional<QString> VeiculoPublicacao;
    QString TextoAditivo;
    std::optional<QString> Documento;
    std::optional<double> ValorGlobal;
    std::optional<double> ValorParcela;
    std::optional<int32_t> Prazo;
    Tarvik::TLazy<TContrato> Contrato;
    Tarvik::TLazy<TTipoAditivo> TipoAditivo;
    static void Map(Tarvik::TEntityMap<TAditivo> &m);
};

struct TOcorrencia : Tarvik::TEntity {
    QString Id;
    QDate DataOcorrencia;
    // Long text kept as bytes, read when first used.
    Tarvik::TBlob TextoOcorrencia;
    Tarvik::TLazy<TContrato> Contrato;
    Tarvik::TLazy<TTipoOcorrencia> TipoOcorrencia;
    static void Map(Tarvik::TEntityMap<TOcorrencia> &m);
};

// Amount due and amount paid are kept side by side, so an instalment of 500 with 300 paid stays
// visible as such. Each may be empty, which differs from a payment of 0.
struct TRecebimento : Tarvik::TEntity {
    QString Id;
    std::optional<QDateTime> DataEmissao;
    std::optional<QDateTime> DataVencimento;
    std::optional<QDateTime> DataPagamento;
    std::optional<QString> NumeroDocumento;
    std::optional<double> ValorParcela;
    std::optional<double> ValorPago;
    std::optional<QString> CentroDeCusto;
    std::optional<QString> CodigoHistorico;
    Tarvik::TLazy<TContrato> Contrato;
    static void Map(Tarvik::TEntityMap<TRecebimento> &m);
};

struct TRecurso : Tarvik::TEntity {
    QString Id;
    Tarvik::TLazy<TContrato> Contrato;
    Tarvik::TLazy<Comum::TPessoa> Pessoa;
    static void Map(Tarvik::TEntityMap<TRecurso> &m);
};

// Purchase requests and purchase processes

struct TItemSolicitacaoCompra : Tarvik::TEntity {
    QString Id;
    // Whole numbers, unlike the double quantity of a bid item, so 2.5 cannot be held here. The two
    // limits are independent, and either may be absent.
    std::optional<int32_t> QuantidadeMinima;
    std::optional<int32_t> QuantidadeMaxima;
    QString Especificacao;
    Tarvik::TLazy<Pux::TMaterial> Material;
    static void Map(Tarvik::TEntityMap<TItemSolicitacaoCompra> &m);
};

struct TSolicitacaoCompra : Tarvik::TEntity {
    QString Id;
    std::optional<QString> Numero;
    QString Descricao;
    QString StatusAtendimento;
    QString JustificativaNaoAtendimento;
    // Published under the name ObservacaoAtendiemtno.
    QString ObservacaoAtendimento;
    QString ObjetoSolicitacao;
    std::optional<QDateTime> DataPedido;
    std::optional<QDateTime> DataAutorizacaoPedido;
    // Refers to the same table as the InfComplementar link of bids and contracts, so a changed
    // description shows in all three.
    Tarvik::TLazy<TInfComplementar> TipoSolicitacao;
    Tarvik::TLazy<Administracao::TUnidadeAdministrativa> OrgaoPublico;
    TListItemSolicitacaoCompra ItensSolicitacao;
    static void Map(Tarvik::TEntityMap<TSolicitacaoCompra> &m);
};

struct TEtapaProcesso : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    int32_t Prazo = 0;
    QDateTime DataInicio;
    QString Observacao;
    static void Map(Tarvik::TEntityMap<TEtapaProcesso> &m);
};

struct TTipoProcessoCompra : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    QString Status;
    // Stages hang from the process type, not from a single purchase process. Two processes of one
    // type therefore share each stage's Prazo, DataInicio and Observacao, and editing a stage for
    // one changes it for the other.
    TListEtapaProcessoCompra Etapas;
    static void Map(Tarvik::TEntityMap<TTipoProcessoCompra> &m);
};

struct TProcessoCompra : Tarvik::TEntity {
    QString Id;
    QString Status;
    QString Numero;
    QString Ano;
    QString Objeto;
    QString Justificativa;
    Tarvik::TLazy<TTipoProcessoCompra> TipoProcesso;
    static void Map(Tarvik::TEntityMap<TProcessoCompra> &m);
};

void RegisterQenEntities();

} // namespace Qen
