/*
 * Declares 57 data structs, one per kind of tax record, each of which describes itself to the
 * persistence layer in its static Map. There is no business logic here: totals, statuses and dates
 * hold whatever the caller last assigned. Records refer to each other either through a TLazy or
 * TOwnedList member that can be followed, or through a bare id or code that needs a query of its
 * own. std::optional marks a value that may be absent, while plain members start at 0, a null
 * string or an invalid date. RegisterKlvEntities belongs at start-up, before code looks the model
 * up; KlvModelClasses leaves out TParametroLogomarca, hence 56 classes.
 */
#pragma once
// The tax model served over REST (model "Klv", schema "klv"): the same classes, tables and almost
// always the same columns as the desktop's model, every table in schema klv and every sequence
// with that prefix. The classes live in namespace Klv, apart from the desktop's namesakes, and
// the model's explorer is made of them alone (RegisterKlvEntities). Single associations load
// on first use; lists exist (empty) from construction and do not own the entities they hold.

#include "Tarvik.Persistence.Entity.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Klv {

// The structs refer to each other in circles (TAlvara lists TAlvaraCnae, which points back to
// TAlvara), so no order of definitions would do without these declarations. A new entity needs its
// line here as soon as a struct defined above it names it.
struct TAlvara;
struct TAlvaraCnae;
struct TAlvaraTipo;
struct TBairro;
struct TCartorio;
struct TCertidaoNegativa;
struct TContribuinte;
struct TContribuinteCnae;
struct TContribuinteRepresentante;
struct TConvenio;
struct TDam;
struct TFatorLocalizacao;
struct TFatorLocalizacaoValor;
struct TFatorValor;
struct THabite;
struct TImovel;
struct TImovelHistorico;
struct TInss;
struct TIptuLancamento;
struct TIptuLote;
struct TIptuRegraAliquota;
struct TIptuRegraParcela;
struct TIptuRegraPrevio;
struct TIr;
struct TIsencao;
struct TItbi;
struct TItbiContribuinte;
struct TLogradouro;
struct TLogradouroTipo;
struct TMotivoCancelamento;
struct TNaturezaItbi;
struct TNotaFiscal;
struct TNotaFiscalServico;
struct TParametro;
struct TParametroLogomarca;
struct TParametroIptu;
struct TReceita;
struct TRetornoBancario;
struct TRetornoBancarioRegistro;
struct TServico;
struct TTbSubtipo;
struct TSubtipoValor;
struct TTomador;
struct TUfir;
struct TBanco;
struct TCidade;
struct TSelic;
struct TCnae;
struct TDamTipo;
struct TFator;
struct TFatorItem;
struct TGenerica;
struct TLcp116;
struct TNotaNumeracao;
struct TSegmento;
struct TUsuarioConf;
struct TValor;

// Holds its amounts in five numbered slots of columns instead of a child table, so a sixth slot
// would mean new members, new columns and new mapping. THabite and TItbi repeat the same slots and
// should be kept in step with this one.
struct TAlvara : Tarvik::TEntity {
    int32_t IdAlvara = 0;
    // A default QDate is null and isValid() returns false for it. These four dates are not
    // optional, so a new object needs them assigned before it is stored.
    QDate DataLancamento;
    QDate DataVencimento;
    QDate DataInicio;
    QDate DataFim;
    std::optional<QString> Observacao;
    // An empty optional is not the same as 0. Test it or use value_or() before reading: value()
    // throws std::bad_optional_access when empty, and operator* on an empty optional is undefined
    // behaviour.
    std::optional<double> BaseCalculo;
    std::optional<int32_t> QtdImpressao;
    std::optional<QString> HorarioFuncionamentoSem;
    std::optional<QString> HorarioFuncionamentoSab;
    std::optional<QString> HorarioFuncionamentoDom;
    std::optional<QString> Status;
    // A date alone, whereas TDam, THabite, TItbi and TNotaFiscal keep a date and time under the
    // same name. Code shared between them has to convert, and the time of day is lost on the way
    // into this member.
    std::optional<QDate> CancelamentoData;
    std::optional<QString> CancelamentoMotivo;
    // First of five slots with the same shape: TipoReceita, TipoValor, BaseCalculo, Referencia and
    // Valor here, plus an Id in a separate block further down. Clearing or moving a slot means
    // handling six members, or the Id is left describing the old contents.
    std::optional<QString> Rec1TipoReceita;
    std::optional<QString> Rec1TipoValor;
    std::optional<double> Rec1BaseCalculo;
    std::optional<double> Rec1Referencia;
    std::optional<double> Rec1Valor;
    std::optional<QString> Rec2TipoReceita;
    std::optional<QString> Rec2TipoValor;
    std::optional<double> Rec2BaseCalculo;
    std::optional<double> Rec2Referencia;
    std::optional<double> Rec2Valor;
    std::optional<QString> Rec3TipoReceita;
    std::optional<QString> Rec3TipoValor;
    std::optional<double> Rec3BaseCalculo;
    std::optional<double> Rec3Referencia;
    std::optional<double> Rec3Valor;
    std::optional<QString> Rec4TipoReceita;
    std::optional<QString> Rec4TipoValor;
    std::optional<double> Rec4BaseCalculo;
    std::optional<double> Rec4Referencia;
    std::optional<double> Rec4Valor;
    std::optional<QString> Rec5TipoReceita;
    std::optional<QString> Rec5TipoValor;
    std::optional<double> Rec5BaseCalculo;
    std::optional<double> Rec5Referencia;
    std::optional<double> Rec5Valor;
    // Stored, not computed. With Rec1Valor at 100 and Rec2Valor at 50, this stays empty or keeps
    // its old value until a caller assigns 150, so a change to any slot has to be followed by an
    // update here.
    std::optional<double> ValorTotalReceitas;
    // The sixth member of each slot, numbered to match: Rec3Id goes with Rec3Valor. These are
    // plain numbers with no association behind them, so the record they identify has to be fetched
    // separately.
    std::optional<int32_t> Rec1Id;
    std::optional<int32_t> Rec2Id;
    std::optional<int32_t> Rec3Id;
    std::optional<int32_t> Rec4Id;
    std::optional<int32_t> Rec5Id;
    Tarvik::TLazy<TAlvaraTipo> TipoAlvara;
    Tarvik::TLazy<TContribuinte> Contribuinte;
    // The other side of TAlvaraCnae::Alvara. The two members are separate, so code that builds a
    // new pair should set both the list entry and the back reference.
    Tarvik::TOwnedList<TAlvaraCnae> Cnaes;
    // Static, so the columns can be described without creating an entity. A member added to a
    // struct also has to be described in that struct's Map for the persistence layer to know of
    // it.
    static void Map(Tarvik::TEntityMap<TAlvara> &m);
};

// Carries its own code and description instead of a reference to TCnae, so a later change to the
// TCnae row does not reach rows already written here.
struct TAlvaraCnae : Tarvik::TEntity {
    int32_t Id = 0;
    QString Cnae;
    QString Descricao;
    // Text, not a bool, and required here, while the namesake in TContribuinteCnae is optional.
    // Code that copies rows from one to the other has to decide what an absent value becomes.
    QString Principal;
    Tarvik::TLazy<TAlvara> Alvara;
    static void Map(Tarvik::TEntityMap<TAlvaraCnae> &m);
};

struct TAlvaraTipo : Tarvik::TEntity {
    int32_t IdTipoAlvara = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TAlvaraTipo> &m);
};

// Reaches a city through its own association, as TLogradouro does. An entity that holds both a
// Bairro and a Logradouro therefore has two routes to a TCidade, and nothing in these structs
// makes them agree.
struct TBairro : Tarvik::TEntity {
    int32_t IdBairro = 0;
    QString Descricao;
    Tarvik::TLazy<TCidade> Cidade;
    static void Map(Tarvik::TEntityMap<TBairro> &m);
};

struct TCartorio : Tarvik::TEntity {
    int32_t IdCartorio = 0;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TCartorio> &m);
};

// The number and the id are separate values that may differ: a row with IdCertidao 310 can carry
// NumeroCertidao 12. Look a row up by the one you were actually given.
struct TCertidaoNegativa : Tarvik::TEntity {
    int32_t IdCertidao = 0;
    int32_t NumeroCertidao = 0;
    // Optional, unlike the emission time below, so code that checks expiry has to handle a row
    // without a date as a case of its own.
    std::optional<QDate> Validade;
    QString Resultado;
    std::optional<QString> Legislacao;
    QString CodigoAutenticidade;
    QDateTime DataHoraEmissao;
    QString Usuario;
    Tarvik::TLazy<TContribuinte> Contribuinte;
    static void Map(Tarvik::TEntityMap<TCertidaoNegativa> &m);
};

// Central record that TAlvara, TCertidaoNegativa, TDam, THabite and TNotaFiscal point to through
// lazy associations. Those links run one way: from here only the Cnaes and Representantes lists
// can be followed, and the other records must be queried by their reference to this one.
struct TContribuinte : Tarvik::TEntity {
    int32_t IdContribuinte = 0;
    QString Status;
    QString Tipo;
    QString CpfCnpj;
    std::optional<QDate> DataAbertura;
    // Starts at 0 and cannot express "not filled in", whereas PorteEmpresa below can. A 0 here may
    // simply mean that nobody has assigned it.
    int32_t RegimeTributacao = 0;
    std::optional<int32_t> PorteEmpresa;
    QString Nome;
    std::optional<QString> NomeFantasia;
    std::optional<QString> InscricaoMunicipal;
    std::optional<QString> InscricaoEstadual;
    std::optional<QString> InscricaoCadastroImob;
    std::optional<QString> OutroDocumento;
    std::optional<QString> NitPis;
    std::optional<QString> SimplesNacional;
    std::optional<QString> AutonomoComTll;
    std::optional<QString> Observacao;
    // The address is split: number, complement and Cep are stored on this row, while street and
    // district come from the Logradouro and Bairro associations. Building a full address can load
    // TLogradouro, then its LogradouroTipo and Cidade, which adds up when done for each row of a
    // long list.
    QString Cep;
    QString EnderecoNumero;
    std::optional<QString> EnderecoComplemento;
    std::optional<QString> PagamentoBanco;
    std::optional<QString> PagamentoAgencia;
    std::optional<QString> PagamentoConta;
    // Ten optional measures, each in a column of its own. They are doubles even where the name
    // suggests a count, so convert deliberately before showing them as whole numbers.
    std::optional<double> TllAreaComercial;
    std::optional<double> TllNumeroEmpregados;
    std::optional<double> TllHoteisNumeroQuartos;
    std::optional<double> TllHospitaisNumeroLeitos;
    std::optional<double> TllBarbeiroNumeroCadeiras;
    std::optional<double> TllCinemaTeatroNumLugares;
    std::optional<double> TllEnsinoNumeroSalas;
    std::optional<double> TllJogosNumeroMesas;
    std::optional<double> TllJogosNumeroPistas;
    std::optional<double> TllJogosNumeroAparelhos;
    Tarvik::TLazy<TLogradouro> Logradouro;
    Tarvik::TLazy<TBairro> Bairro;
    Tarvik::TLazy<TServico> Servico;
    Tarvik::TOwnedList<TContribuinteCnae> Cnaes;
    // Child rows that point back through TContribuinteRepresentante::Contribuinte; as with Cnaes,
    // set both sides when adding one.
    Tarvik::TOwnedList<TContribuinteRepresentante> Representantes;
    static void Map(Tarvik::TEntityMap<TContribuinte> &m);
};

// Like TAlvaraCnae but independent of it: the two share no reference, so editing a taxpayer's rows
// leaves the rows of existing TAlvara records as they were.
struct TContribuinteCnae : Tarvik::TEntity {
    int32_t Id = 0;
    QString Cnae;
    QString Denominacao;
    std::optional<QString> Principal;
    Tarvik::TLazy<TContribuinte> Contribuinte;
    static void Map(Tarvik::TEntityMap<TContribuinteCnae> &m);
};

struct TContribuinteRepresentante : Tarvik::TEntity {
    int32_t Id = 0;
    QString CpfCnpj;
    QString NomeRazaoSocial;
    QString Tipo;
    Tarvik::TLazy<TContribuinte> Contribuinte;
    static void Map(Tarvik::TEntityMap<TContribuinteRepresentante> &m);
};

// Groups two sets of optional columns, Febraban and Bacen, on one row. Nothing here says which set
// is filled, so test the members you need before using them.
struct TConvenio : Tarvik::TEntity {
    int32_t IdConvenio = 0;
    QDate Data;
    std::optional<QString> BancoAgencia;
    std::optional<QString> Tipo;
    std::optional<QString> FebrabanProduto;
    std::optional<QString> FebrabanSegmento;
    std::optional<QString> FebrabanValor;
    std::optional<QString> FebrabanEmpresa;
    std::optional<QString> NumeroConvenio;
    // Agency, account and the Dv members are text, which keeps leading zeros: "0012" turned into a
    // number and back comes out as "12".
    std::optional<QString> BacenAgencia;
    std::optional<QString> BacenAgenciaDv;
    std::optional<QString> BacenConta;
    std::optional<QString> BacenContaDv;
    std::optional<QString> BacenCedente;
    std::optional<QString> BacenCedenteDv;
    std::optional<QString> BacenCarteira;
    Tarvik::TLazy<TBanco> Banco;
    static void Map(Tarvik::TEntityMap<TConvenio> &m);
};

// Payment record that refers to its origin and its settlement mostly by number: IdDocumento,
// CodigoImovel and RetornoId are bare values, and only TipoDam, Contribuinte and Convenio can be
// followed.
struct TDam : Tarvik::TEntity {
    int32_t IdDam = 0;
    std::optional<QDate> DataLancamento;
    std::optional<QDate> DataPagamento;
    std::optional<QDate> DataVencimento;
    // A bare number that does not say which class it belongs to. Settle the kind of document
    // first, because the same number may exist as an id in several tables.
    std::optional<int32_t> IdDocumento;
    std::optional<int32_t> CodigoImovel;
    std::optional<QString> Observacao;
    // Both start at 0, so a new object reads as 0 of 0; a second instalment out of three would be
    // ParcelaNum 2 and ParcelaQtd 3.
    int32_t ParcelaNum = 0;
    int32_t ParcelaQtd = 0;
    double BaseCalculoValor = 0;
    double BaseCalculoAliquota = 0;
    // Total, instalment, interest, fine, discount and paid amount are independent columns.
    // Changing Juros or Desconto does not adjust the others, and an empty ValorPago is distinct
    // from a payment of 0.
    std::optional<double> ValorTotal;
    std::optional<double> ValorParcela;
    std::optional<double> Juros;
    std::optional<double> Multa;
    std::optional<double> Desconto;
    std::optional<double> ValorPago;
    std::optional<QString> CodigoBarras;
    std::optional<QString> LinhaDigitavel;
    std::optional<int32_t> QtdImpressao;
    // Slots here have five members, without the TipoReceita that TAlvara, THabite and TItbi carry.
    // Copying a slot from one of those drops that value.
    std::optional<QString> Rec1TipoValor;
    std::optional<double> Rec1BaseCalculo;
    std::optional<double> Rec1Referencia;
    std::optional<double> Rec1Valor;
    std::optional<QString> Rec2TipoValor;
    std::optional<double> Rec2BaseCalculo;
    std::optional<double> Rec2Referencia;
    std::optional<double> Rec2Valor;
    std::optional<QString> Rec3TipoValor;
    std::optional<double> Rec3BaseCalculo;
    std::optional<double> Rec3Referencia;
    std::optional<double> Rec3Valor;
    std::optional<QString> Rec4TipoValor;
    std::optional<double> Rec4BaseCalculo;
    std::optional<double> Rec4Referencia;
    std::optional<double> Rec4Valor;
    std::optional<QString> Rec5TipoValor;
    std::optional<double> Rec5BaseCalculo;
    std::optional<double> Rec5Referencia;
    std::optional<double> Rec5Valor;
    std::optional<QString> Status;
    std::optional<QDateTime> CancelamentoData;
    std::optional<QString> CancelamentoMotivo;
    std::optional<QString> TipoBaixa;
    // Together these two members identify one line of a bank return, matching IdRetorno and
    // SequencialRegistro in TRetornoBancarioRegistro. That class also holds an IdDam pointing
    // back, so whoever links the two must write both sides.
    std::optional<int32_t> RetornoId;
    std::optional<int32_t> RetornoSequencialRegistro;
    std::optional<int32_t> Rec1Id;
    std::optional<int32_t> Rec2Id;
    std::optional<int32_t> Rec3Id;
    std::optional<int32_t> Rec4Id;
    std::optional<int32_t> Rec5Id;
    Tarvik::TLazy<TDamTipo> TipoDam;
    Tarvik::TLazy<TContribuinte> Contribuinte;
    Tarvik::TLazy<TConvenio> Convenio;
    static void Map(Tarvik::TEntityMap<TDam> &m);
};

// Holds just the description; the amounts are in TFatorLocalizacaoValor, which refers here by
// IdFatorLocalizacao.
struct TFatorLocalizacao : Tarvik::TEntity {
    int32_t IdFatorLocalizacao = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TFatorLocalizacao> &m);
};

// Has an Id apart from IdFatorLocalizacao, and a date, so one location can have several rows. Code
// that wants a single value must choose by Data as well as by location.
struct TFatorLocalizacaoValor : Tarvik::TEntity {
    int32_t Id = 0;
    std::optional<double> ValorFator;
    int32_t IdFatorLocalizacao = 0;
    QDate Data;
    static void Map(Tarvik::TEntityMap<TFatorLocalizacaoValor> &m);
};

// Works like TFatorLocalizacaoValor, but for a TFatorItem, matched by IdItem and not by that
// class's CodItem. ValorFator may be empty, which a calculation should not silently read as 0.
struct TFatorValor : Tarvik::TEntity {
    int32_t Id = 0;
    std::optional<double> ValorFator;
    int32_t IdItem = 0;
    QDate Data;
    static void Map(Tarvik::TEntityMap<TFatorValor> &m);
};

// Follows TAlvara in its five slots and stored total, and adds data about the building work plus
// an address of its own.
struct THabite : Tarvik::TEntity {
    int32_t IdHabite = 0;
    QString Tipo;
    QDate DataEmissao;
    QDate DataVencimento;
    QString ObraNome;
    std::optional<QString> ObraArt;
    double ObraAreaTotal = 0;
    int32_t ObraQtdUnidades = 0;
    // Start and end carry a time while the emission and due dates do not. Compare them through
    // date(), or two moments on the same day will count as different.
    QDateTime ObraDataInicial;
    std::optional<QDateTime> ObraDataFinal;
    // Text, not an association to TAlvara, so it can hold a number that matches no row there.
    QString NumeroAlvara;
    QString EnderecoNumero;
    std::optional<QString> EnderecoComplemento;
    QString Cep;
    QString ResponsavelTecnico;
    QString CreaNum;
    QString CreaUf;
    QString Especificacao;
    std::optional<QString> Observacao;
    std::optional<double> BaseCalculo;
    // Same six-member slots as TAlvara, with the Ids again in a block near the end;
    // ValorTotalReceitas must be reassigned after any slot changes.
    std::optional<QString> Rec1TipoReceita;
    std::optional<QString> Rec1TipoValor;
    std::optional<double> Rec1BaseCalculo;
    std::optional<double> Rec1Referencia;
    std::optional<double> Rec1Valor;
    std::optional<QString> Rec2TipoReceita;
    std::optional<QString> Rec2TipoValor;
    std::optional<double> Rec2BaseCalculo;
    std::optional<double> Rec2Referencia;
    std::optional<double> Rec2Valor;
    std::optional<QString> Rec3TipoReceita;
    std::optional<QString> Rec3TipoValor;
    std::optional<double> Rec3BaseCalculo;
    std::optional<double> Rec3Referencia;
    std::optional<double> Rec3Valor;
    std::optional<QString> Rec4TipoReceita;
    std::optional<QString> Rec4TipoValor;
    std::optional<double> Rec4BaseCalculo;
    std::optional<double> Rec4Referencia;
    std::optional<double> Rec4Valor;
    std::optional<QString> Rec5TipoReceita;
    std::optional<QString> Rec5TipoValor;
    std::optional<double> Rec5BaseCalculo;
    std::optional<double> Rec5Referencia;
    std::optional<double> Rec5Valor;
    std::optional<double> ValorTotalReceitas;
    std::optional<int32_t> QtdImpressao;
    std::optional<QString> Status;
    std::optional<QDateTime> CancelamentoData;
    std::optional<QString> CancelamentoMotivo;
    std::optional<int32_t> Rec1Id;
    std::optional<int32_t> Rec2Id;
    std::optional<int32_t> Rec3Id;
    std::optional<int32_t> Rec4Id;
    std::optional<int32_t> Rec5Id;
    Tarvik::TLazy<TContribuinte> Contribuinte;
    Tarvik::TLazy<TLogradouro> Logradouro;
    Tarvik::TLazy<TBairro> Bairro;
    static void Map(Tarvik::TEntityMap<THabite> &m);
};

// Property record whose links are nearly all bare numbers; MotivoCancelamento is the only
// association that can be followed. Street, district, owner, location factor and exemption each
// need their own query.
struct TImovel : Tarvik::TEntity {
    // Id, Codigo and Sequencial are three different numbers. TIptuLancamento refers to a property
    // by IdImovel, while TDam and TImovelHistorico use CodigoImovel, so check which one you hold
    // before comparing or joining.
    int32_t Id = 0;
    int32_t Codigo = 0;
    int32_t Sequencial = 0;
    QString Comando;
    // Five parts that identify the property together. TIptuLote describes its ranges with the same
    // five levels, in the same order from district down to unit.
    int32_t InscricaoDistrito = 0;
    int32_t InscricaoSetor = 0;
    int32_t InscricaoQuadra = 0;
    int32_t InscricaoLote = 0;
    int32_t InscricaoUnidade = 0;
    // Owner type and name are stored here as required text, while the document and IdProprietario
    // may be absent. An owner can therefore be known by name alone, and code must not count on
    // finding a matching row by id.
    QString ProprietarioTipo;
    std::optional<QString> ProprietarioCpfCnpj;
    QString ProprietarioNome;
    std::optional<QString> LogradouroNumero;
    std::optional<QString> LogradouroComplemento;
    std::optional<QString> LogradouroCep;
    std::optional<QString> CorrespondenciaNumero;
    std::optional<QString> CorrespondenciaComplemento;
    std::optional<QString> CorrespondenciaCep;
    std::optional<double> AreaTerreno;
    std::optional<double> AreaUnidade;
    std::optional<double> AreaTotalEdificacao;
    std::optional<int32_t> QtdPavimentosEdificacao;
    std::optional<double> TestadaImovel;
    // The Su members are text, so a new object holds a null string and not a "no". Only paving,
    // lighting and cleaning have a Testada length beside them, and each of those may be empty.
    QString SuCalcamento;
    std::optional<QString> SuCalcamentoTipo;
    std::optional<double> SuCalcamentoTestada;
    QString SuIluminacao;
    std::optional<double> SuIluminacaoTestada;
    QString SuLimpeza;
    std::optional<double> SuLimpezaTestada;
    QString SuAgua;
    QString SuColetaLixo;
    QString SuEsgoto;
    QString SuSarjeta;
    QString SuGaleriaPluvial;
    QString SuTelefone;
    QString SuFossa;
    QString SuPoco;
    QDateTime Data;
    QString Usuario;
    std::optional<QString> SenhaWeb;
    std::optional<QDateTime> ForoDataExpedicao;
    std::optional<QString> ForoLivroRegistroNumero;
    std::optional<QString> ForoLivroRegistroFolha;
    std::optional<int32_t> ForoProprietarioTipo;
    std::optional<int32_t> IdProprietario;
    // Required numbers that start at 0. Assign them before saving, since a leftover 0 looks like a
    // real id to whatever reads the row.
    int32_t IdFatorLocalizacao = 0;
    int32_t LogradouroId = 0;
    int32_t LogradouroIdBairro = 0;
    int32_t CorrespondenciaId = 0;
    int32_t CorrespondenciaIdBairro = 0;
    // Twenty-two factor columns, one number each, with no association behind them. A new factor
    // means a new member and mapping, not just a new row in TFator.
    std::optional<int32_t> FatorOcupacao;
    std::optional<int32_t> FatorTopografia;
    std::optional<int32_t> FatorSituacaoTerreno;
    std::optional<int32_t> FatorPedologia;
    std::optional<int32_t> FatorUtilizacao;
    std::optional<int32_t> FatorPatrimonio;
    std::optional<int32_t> FatorIsentoIptu;
    std::optional<int32_t> FatorIsentoTsu;
    std::optional<int32_t> FatorUsoImovel;
    std::optional<int32_t> FatorLimitacao;
    std::optional<int32_t> FatorCaracterizacao;
    std::optional<int32_t> FatorRevestimentoExterno;
    std::optional<int32_t> FatorPiso;
    std::optional<int32_t> FatorForro;
    std::optional<int32_t> FatorCobertura;
    std::optional<int32_t> FatorInstalacaoSanitaria;
    std::optional<int32_t> FatorPosicao;
    std::optional<int32_t> FatorTipoConstrucao;
    std::optional<int32_t> FatorEstrutura;
    std::optional<int32_t> FatorEstadoConservacao;
    std::optional<int32_t> FatorInstalacaoEletrica;
    std::optional<int32_t> FatorFachada;
    std::optional<int32_t> IdIsencao;
    Tarvik::TLazy<TMotivoCancelamento> MotivoCancelamento;
    static void Map(Tarvik::TEntityMap<TImovel> &m);
};

// History line tied to a property by CodigoImovel, not by TImovel::Id. IdDocumento is a bare
// number to be read together with TipoHistorico.
struct TImovelHistorico : Tarvik::TEntity {
    int32_t IdHistorico = 0;
    int32_t CodigoImovel = 0;
    QString TipoHistorico;
    std::optional<int32_t> IdDocumento;
    QString Historico;
    QString Usuario;
    QDateTime DataHora;
    static void Map(Tarvik::TEntityMap<TImovelHistorico> &m);
};

// One rate and one ceiling per row. Data is optional, so a search by date has to allow for rows
// without one.
struct TInss : Tarvik::TEntity {
    int32_t IdInss = 0;
    std::optional<QDate> Data;
    double Aliquota = 0;
    double ValorTeto = 0;
    static void Map(Tarvik::TEntityMap<TInss> &m);
};

// Result of one tax assessment for one property within a batch. Every link is a bare number
// (IdLote, IdImovel, IdContribuinte and the five ids at the end), so loading this row brings in
// nothing else.
struct TIptuLancamento : Tarvik::TEntity {
    int32_t IdLancamento = 0;
    QString Status;
    QDateTime StatusDatahora;
    QString StatusUsuario;
    std::optional<QString> StatusMotivo;
    std::optional<int32_t> SequencialProcessamento;
    std::optional<int32_t> QtdParcelas;
    std::optional<QString> IsentoIptu;
    std::optional<QString> IsentoTsu;
    // Eight of these amounts have a Formula and Variaveis pair below, found by prefix: VvtValor
    // goes with VvtFormula and VvtVariaveis. IptuValorOriginal and IptuValorTotal have no pair.
    std::optional<double> VvtValor;
    std::optional<double> VveValor;
    std::optional<double> VviValor;
    std::optional<double> IptuValor;
    std::optional<double> IptuValorOriginal;
    std::optional<double> TclValor;
    std::optional<double> TccValor;
    std::optional<double> TipValor;
    std::optional<double> TlpValor;
    std::optional<double> IptuValorTotal;
    // Formula texts held on the row itself, apart from those in TParametroIptu. Editing the
    // parameters later leaves these alone, so an old amount can still be read beside the text
    // stored with it.
    std::optional<QString> VvtFormula;
    std::optional<QString> VvtVariaveis;
    std::optional<QString> VveFormula;
    std::optional<QString> VveVariaveis;
    std::optional<QString> VviFormula;
    std::optional<QString> VviVariaveis;
    std::optional<QString> IptuFormula;
    std::optional<QString> IptuVariaveis;
    std::optional<QString> TclFormula;
    std::optional<QString> TclVariaveis;
    std::optional<QString> TccFormula;
    std::optional<QString> TccVariaveis;
    std::optional<QString> TipFormula;
    std::optional<QString> TipVariaveis;
    std::optional<QString> TlpFormula;
    std::optional<QString> TlpVariaveis;
    int32_t IdLote = 0;
    int32_t IdImovel = 0;
    std::optional<int32_t> IdContribuinte;
    std::optional<int32_t> IptuId;
    std::optional<int32_t> TclId;
    std::optional<int32_t> TccId;
    std::optional<int32_t> TipId;
    std::optional<int32_t> TlpId;
    static void Map(Tarvik::TEntityMap<TIptuLancamento> &m);
};

// Batch of assessments over a range of properties, with its own dates, status and counters.
// TIptuLancamento rows refer to it by IdLote; no list here leads to them.
struct TIptuLote : Tarvik::TEntity {
    int32_t IdLote = 0;
    std::optional<QString> Descricao;
    QDate DataLancamento;
    QDate DataVencimentoCotaUnica;
    // These due dates have the same names as those in TParametroIptu but are separate values:
    // changing the parameters does not move the dates of an existing batch.
    std::optional<QDate> DataVencimento1aParcela;
    std::optional<QDate> DataVencimento2aParcela;
    std::optional<QDate> DataVencimento3aParcela;
    // Only the district is required at each end of the range; the four lower levels may be empty.
    // Empty and 0 are different here, so do not flatten them with value_or(0) without deciding
    // what that does to the range.
    int32_t FaixaInicialDistrito = 0;
    std::optional<int32_t> FaixaInicialSetor;
    std::optional<int32_t> FaixaInicialQuadra;
    std::optional<int32_t> FaixaInicialLote;
    std::optional<int32_t> FaixaInicialUnidade;
    int32_t FaixaFinalDistrito = 0;
    std::optional<int32_t> FaixaFinalSetor;
    std::optional<int32_t> FaixaFinalQuadra;
    std::optional<int32_t> FaixaFinalLote;
    std::optional<int32_t> FaixaFinalUnidade;
    QString Status;
    QDateTime StatusDatahora;
    QString StatusUsuario;
    // Totals and counters are stored, not derived from the assessments. If one assessment changes
    // state, both the counter it leaves and the one it joins need writing, for example
    // QtdProcessado down by 1 and QtdEmitido up by 1.
    std::optional<int32_t> QtdLancamentos;
    std::optional<double> ValorProcessado;
    std::optional<double> ValorEmitido;
    std::optional<double> ValorIsento;
    std::optional<int32_t> QtdNovo;
    std::optional<int32_t> QtdProcessado;
    std::optional<int32_t> QtdEmitido;
    std::optional<int32_t> QtdInconsistente;
    std::optional<int32_t> QtdIsento;
    std::optional<int32_t> QtdCancelado;
    QDate DataExercicio;
    std::optional<QString> DamLinha1;
    std::optional<QString> DamLinha2;
    static void Map(Tarvik::TEntityMap<TIptuLote> &m);
};

// One rate for one item within a band of property value. An item can have several rows, told apart
// by band and by Data, and nothing here prevents two bands from overlapping.
struct TIptuRegraAliquota : Tarvik::TEntity {
    int32_t Id = 0;
    int32_t IdItem = 0;
    double Aliquota = 0;
    double ValorVenalMinimo = 0;
    double ValorVenalMaximo = 0;
    QDate Data;
    static void Map(Tarvik::TEntityMap<TIptuRegraAliquota> &m);
};

// Relates a band of tax amount to a number of instalments. As with TIptuRegraAliquota, rows also
// carry a date, so picking one takes both the amount and the date.
struct TIptuRegraParcela : Tarvik::TEntity {
    int32_t Id = 0;
    int32_t QtdParcelas = 0;
    double ValorIptuMinimo = 0;
    double ValorIptuMaximo = 0;
    QDate Data;
    static void Map(Tarvik::TEntityMap<TIptuRegraParcela> &m);
};

struct TIptuRegraPrevio : Tarvik::TEntity {
    int32_t Id = 0;
    double ValorIptu1 = 0;
    double ValorIptu2 = 0;
    QDate Data;
    static void Map(Tarvik::TEntityMap<TIptuRegraPrevio> &m);
};

// One dated table with up to four brackets laid out as columns. The first is required and the
// other three optional, so a two-bracket table leaves Faixa3 and Faixa4 empty and a loop has to
// stop there instead of reading them as 0.
struct TIr : Tarvik::TEntity {
    int32_t IdIr = 0;
    QDate Data;
    double Faixa1 = 0;
    double Aliquota1 = 0;
    double Deducao1 = 0;
    std::optional<double> Faixa2;
    std::optional<double> Aliquota2;
    std::optional<double> Deducao2;
    std::optional<double> Faixa3;
    std::optional<double> Aliquota3;
    std::optional<double> Deducao3;
    std::optional<double> Faixa4;
    std::optional<double> Aliquota4;
    std::optional<double> Deducao4;
    double AliquotaIrpj = 0;
    static void Map(Tarvik::TEntityMap<TIr> &m);
};

struct TIsencao : Tarvik::TEntity {
    int32_t IdIsencao = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TIsencao> &m);
};

// Property transfer with the same slots as TAlvara. The property can be followed through Imovel,
// but both parties and the registry office are bare ids, and the TItbiContribuinte rows must be
// queried by IdItbi.
struct TItbi : Tarvik::TEntity {
    int32_t IdItbi = 0;
    QDate DataTransacao;
    QDate DataVencimento;
    std::optional<QString> Observacao;
    QString Financiado;
    std::optional<int32_t> TipoFinanciamento;
    int32_t TipoInstrumento = 0;
    std::optional<QString> CartorioNotas;
    std::optional<QString> CartorioNotasUf;
    std::optional<QString> CartorioNotasMunicipio;
    QString TransmitidaTotalidade;
    // Optional, and to be read together with TransmitidaTotalidade above; an empty value is not a
    // share of 0.
    std::optional<double> PorcaoTransmitida;
    QString HouveCorretagem;
    std::optional<QString> MatriculaCartorio;
    std::optional<double> ValorTransacao;
    std::optional<double> ValorFinanciado;
    std::optional<double> BaseCalculo;
    std::optional<QString> Rec1TipoReceita;
    std::optional<QString> Rec1TipoValor;
    std::optional<double> Rec1BaseCalculo;
    std::optional<double> Rec1Referencia;
    std::optional<double> Rec1Valor;
    std::optional<QString> Rec2TipoReceita;
    std::optional<QString> Rec2TipoValor;
    std::optional<double> Rec2BaseCalculo;
    std::optional<double> Rec2Referencia;
    std::optional<double> Rec2Valor;
    std::optional<QString> Rec3TipoReceita;
    std::optional<QString> Rec3TipoValor;
    std::optional<double> Rec3BaseCalculo;
    std::optional<double> Rec3Referencia;
    std::optional<double> Rec3Valor;
    std::optional<QString> Rec4TipoReceita;
    std::optional<QString> Rec4TipoValor;
    std::optional<double> Rec4BaseCalculo;
    std::optional<double> Rec4Referencia;
    std::optional<double> Rec4Valor;
    std::optional<QString> Rec5TipoReceita;
    std::optional<QString> Rec5TipoValor;
    std::optional<double> Rec5BaseCalculo;
    std::optional<double> Rec5Referencia;
    std::optional<double> Rec5Valor;
    std::optional<double> ValorTotalReceitas;
    std::optional<int32_t> QtdImpressao;
    std::optional<QString> Status;
    std::optional<QDateTime> CancelamentoData;
    std::optional<QString> CancelamentoMotivo;
    Tarvik::TLazy<TImovel> Imovel;
    // IdAdquirente is required and starts at 0, while IdTransmitente may be absent, so code that
    // prints both parties needs a branch for a transfer without the second.
    int32_t IdAdquirente = 0;
    std::optional<int32_t> IdTransmitente;
    QString NaturezaTransacao;
    int32_t IdCartorio = 0;
    std::optional<int32_t> Rec1Id;
    std::optional<int32_t> Rec2Id;
    std::optional<int32_t> Rec3Id;
    std::optional<int32_t> Rec4Id;
    std::optional<int32_t> Rec5Id;
    static void Map(Tarvik::TEntityMap<TItbi> &m);
};

// Belongs to a TItbi through the bare IdItbi. There is no list on the other side, so adding a row
// needs the parent's id to be known first.
struct TItbiContribuinte : Tarvik::TEntity {
    int32_t Id = 0;
    QString Tipo;
    QString CpfCnpj;
    QString Nome;
    std::optional<double> ValorPagoCorretagem;
    int32_t IdItbi = 0;
    static void Map(Tarvik::TEntityMap<TItbiContribuinte> &m);
};

// Street name without its type: the type is a separate row behind LogradouroTipo, so showing both
// takes a second load.
struct TLogradouro : Tarvik::TEntity {
    int32_t IdLogradouro = 0;
    QString Descricao;
    Tarvik::TLazy<TLogradouroTipo> LogradouroTipo;
    Tarvik::TLazy<TCidade> Cidade;
    static void Map(Tarvik::TEntityMap<TLogradouro> &m);
};

struct TLogradouroTipo : Tarvik::TEntity {
    int32_t IdTipoLogradouro = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TLogradouroTipo> &m);
};

struct TMotivoCancelamento : Tarvik::TEntity {
    int32_t IdMotivoCancelamento = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TMotivoCancelamento> &m);
};

// Identified by text: there is no numeric id here, and TItbi::NaturezaTransacao is text as well.
struct TNaturezaItbi : Tarvik::TEntity {
    QString Codigo;
    QString Descricao;
    QString PermitirTransmitente;
    // A double that starts at 0. If used as a factor, the default would turn any amount into 0, so
    // it must be set when a row is created.
    double FracaoSobreValorVenal = 0;
    static void Map(Tarvik::TEntityMap<TNaturezaItbi> &m);
};

// Service invoice whose deductions are laid out by kind, where TAlvara uses numbered slots: Iss,
// Taxa, Inss, Ir and a single Rec1. Its item lines are TNotaFiscalServico rows, reached by
// querying IdNotaFiscal.
struct TNotaFiscal : Tarvik::TEntity {
    int32_t IdNotaFiscal = 0;
    int32_t CodigoAutomatico = 0;
    QString NotaSerie;
    QDate DataLancamento;
    QDate DataVencimento;
    std::optional<QString> Historico;
    int32_t QtdEmitida = 0;
    QString TipoRecibo;
    std::optional<double> ValorTotal;
    std::optional<double> AliquotaBaseCalculo;
    std::optional<double> ValorBaseCalculo;
    // Each of the five groups has TipoValor, BaseCalculo, Referencia and Valor here and an Id
    // further down, the same five members as a TDam slot. A DetalheCalculo text exists for four of
    // them, not for Rec1.
    std::optional<QString> IssTipoValor;
    std::optional<double> IssBaseCalculo;
    std::optional<double> IssReferencia;
    std::optional<double> IssValor;
    std::optional<QString> TaxaTipoValor;
    std::optional<double> TaxaBaseCalculo;
    std::optional<double> TaxaReferencia;
    std::optional<double> TaxaValor;
    std::optional<QString> InssTipoValor;
    std::optional<double> InssBaseCalculo;
    std::optional<double> InssReferencia;
    std::optional<double> InssValor;
    std::optional<QString> IrTipoValor;
    std::optional<double> IrBaseCalculo;
    std::optional<double> IrReferencia;
    std::optional<double> IrValor;
    std::optional<QString> Rec1TipoValor;
    std::optional<double> Rec1BaseCalculo;
    std::optional<double> Rec1Referencia;
    std::optional<double> Rec1Valor;
    QString Status;
    std::optional<QDateTime> CancelamentoData;
    std::optional<QString> CancelamentoMotivo;
    std::optional<QString> DetalheCalculoIss;
    std::optional<QString> DetalheCalculoInss;
    std::optional<QString> DetalheCalculoIr;
    std::optional<QString> DetalheCalculoTaxa;
    std::optional<QString> InssComplemento;
    std::optional<QString> InssComplementoDescricao;
    std::optional<int32_t> IssId;
    std::optional<int32_t> TaxaId;
    std::optional<int32_t> InssId;
    std::optional<int32_t> IrId;
    std::optional<int32_t> Rec1Id;
    // The two parties are different classes: the provider is a TContribuinte and the customer a
    // TTomador. Their ids come from separate tables and cannot be exchanged.
    Tarvik::TLazy<TContribuinte> Prestador;
    Tarvik::TLazy<TTomador> Tomador;
    Tarvik::TLazy<TServico> Servico;
    static void Map(Tarvik::TEntityMap<TNotaFiscal> &m);
};

// One line of an invoice. Ordem gives its place, so sort by it and do not rely on the order in
// which a query returns rows.
struct TNotaFiscalServico : Tarvik::TEntity {
    int32_t IdNfLancamento = 0;
    int32_t Ordem = 0;
    std::optional<QString> Unidade;
    QString Descricao;
    double Quantidade = 0;
    double ValorUnitario = 0;
    // Not computed by the struct: Quantidade 3 and ValorUnitario 50 leave this empty until a
    // caller assigns 150.
    std::optional<double> ValorTotal;
    int32_t IdNotaFiscal = 0;
    static void Map(Tarvik::TEntityMap<TNotaFiscalServico> &m);
};

// Settings of the organisation, identified by text with no numeric id. It has no link to
// TParametroLogomarca, so reading the settings does not bring the images along.
struct TParametro : Tarvik::TEntity {
    QString Cnpj;
    QString Nome;
    std::optional<QString> SloganPrefeito;
    std::optional<QString> Mes;
    std::optional<QString> Ano;
    std::optional<QString> EnderecoNumero;
    std::optional<QString> EnderecoComplemento;
    QString Cep;
    std::optional<QString> ImprimirOp;
    QString PreencherDataNaOp;
    std::optional<QString> UsaCalendario;
    std::optional<QString> GestorNome;
    std::optional<QString> GestorCargo;
    std::optional<QString> SecretarioNome;
    std::optional<QString> SecretarioCargo;
    std::optional<QString> AssinaturaNota1;
    std::optional<QString> AssinaturaNota2;
    std::optional<QString> AssinaturaOp1;
    std::optional<QString> AssinaturaOp2;
    std::optional<QString> AssinaturaAlvara1;
    std::optional<QString> AssinaturaAlvara2;
    std::optional<QString> AssinaturaItbi1;
    std::optional<QString> AssinaturaItbi2;
    std::optional<QString> AssinaturaHabite1;
    std::optional<QString> AssinaturaHabite2;
    std::optional<QString> AssinaturaCertidao1;
    std::optional<QString> AssinaturaCertidao2;
    std::optional<double> MultaDiaria;
    std::optional<double> MultaTeto;
    // The switches from here on are text, not bool. A new object holds null strings, which equal
    // neither a yes nor a no value, so give each one an explicit value when creating a row.
    QString ExibirMultaJuros;
    int32_t CertidaoValidade = 0;
    // A stored counter, separate from TCertidaoNegativa::NumeroCertidao. Taking a number and
    // advancing it should happen in one transaction, or two requests could read the same value.
    int32_t CertidaoProxNumero = 0;
    std::optional<QString> CertidaoLegislacao;
    QString HabiteTipoCalculo;
    QString HabiteCobrarTxExpediente;
    std::optional<QString> HabiteTexto1;
    std::optional<QString> HabiteTexto2;
    std::optional<QString> ExibirBancoPrestador;
    QString ImpNotaAposPagamento;
    QString ImpNotaAposPagamentoTe;
    QString ImpAlvAposPagamento;
    QString ImpAlvAposPagamentoTe;
    QString ImpItbiAposPagamento;
    QString ImpItbiAposPagamentoTe;
    QString ImpHabAposPagamento;
    QString ImpHabAposPagamentoTe;
    QString ExibirCarimboOpNota;
    QString AlvaraCobrarTaxa;
    // Fifteen optional ids, one per kind of charge. They are not associations to TReceita, so test
    // for a value first and then fetch the record.
    std::optional<int32_t> IdReceitaIss;
    std::optional<int32_t> IdReceitaTaxa;
    std::optional<int32_t> IdReceitaTll;
    std::optional<int32_t> IdReceitaIrpf;
    std::optional<int32_t> IdReceitaIrpj;
    std::optional<int32_t> IdReceitaInss;
    std::optional<int32_t> IdReceitaHabite;
    std::optional<int32_t> IdReceitaIptu;
    std::optional<int32_t> IdReceitaItbi;
    std::optional<int32_t> IdReceitaTcc;
    std::optional<int32_t> IdReceitaTcl;
    std::optional<int32_t> IdReceitaTip;
    std::optional<int32_t> IdReceitaTlp;
    std::optional<int32_t> IdReceitaJuros;
    std::optional<int32_t> IdReceitaMulta;
    QString NotaSerie;
    Tarvik::TLazy<TLogradouro> Logradouro;
    Tarvik::TLazy<TBairro> Bairro;
    Tarvik::TLazy<TNotaNumeracao> NotaNumeracao;
    static void Map(Tarvik::TEntityMap<TParametro> &m);
};

// Images kept apart from TParametro and matched to it by Cnpj. Being outside the model, it will
// not turn up in code that walks KlvModelClasses.
struct TParametroLogomarca : Tarvik::TEntity {
    QString Cnpj;
    Tarvik::TBlob Logomarca1;
    Tarvik::TBlob Logomarca2;
    // Optional and independent of the blobs: replacing an image does not refresh its hash, so
    // write both together.
    std::optional<QString> Logomarca1Hash;
    std::optional<QString> Logomarca2Hash;
    static void Map(Tarvik::TEntityMap<TParametroLogomarca> &m);
};

// Yearly settings with the exercise given as a full QDate, as in TIptuLote. Compare the two the
// same way, since dates on different days of one year are not equal.
struct TParametroIptu : Tarvik::TEntity {
    QDate DataExercicio;
    QDate DataVencimentoCotaUnica;
    std::optional<QDate> DataVencimento1aParcela;
    std::optional<QDate> DataVencimento2aParcela;
    std::optional<QDate> DataVencimento3aParcela;
    QString ExercicioEncerrado;
    std::optional<double> DescontoCotaUnica;
    std::optional<double> ValorM2Terreno;
    std::optional<double> ValorMinimoIptu;
    std::optional<double> ValorTcc;
    std::optional<double> ValorTip;
    std::optional<double> ValorTlp;
    QString TipoAliquotaIptu;
    // Eight required formula texts, with the same eight suffixes as the Formula members of
    // TIptuLancamento, where they are optional.
    QString FormulaVvt;
    QString FormulaVve;
    QString FormulaVvi;
    QString FormulaIptu;
    QString FormulaTcl;
    QString FormulaTcc;
    QString FormulaTip;
    QString FormulaTlp;
    std::optional<QString> FatorAliquotaIptu;
    static void Map(Tarvik::TEntityMap<TParametroIptu> &m);
};

// Kind of revenue that other records mention by bare id, while it reaches its own agreement
// through Convenio.
struct TReceita : Tarvik::TEntity {
    int32_t IdReceita = 0;
    std::optional<QString> Codigo;
    QString Descricao;
    std::optional<QString> ValorTipo;
    double Valor = 0;
    // Flag and limit are separate columns, so a row may say there is a limit and still have
    // ValorTeto empty; check both before applying it.
    QString PossuiTeto;
    std::optional<double> ValorTeto;
    Tarvik::TLazy<TConvenio> Convenio;
    static void Map(Tarvik::TEntityMap<TReceita> &m);
};

// Header of an imported bank file. Banco and NumeroConvenio are text, not links to TBanco or
// TConvenio, and the lines are TRetornoBancarioRegistro rows found by IdRetorno.
struct TRetornoBancario : Tarvik::TEntity {
    int32_t Id = 0;
    QString Banco;
    QString NumeroConvenio;
    QString SequencialArquivo;
    QString NomeArquivo;
    QString LeiauteArquivo;
    int32_t QtdRegistros = 0;
    QString Status;
    QDateTime DataHora;
    QString Usuario;
    std::optional<QString> Conteudo;
    static void Map(Tarvik::TEntityMap<TRetornoBancario> &m);
};

// One line of a bank file. IdDam is optional, so a line can be kept, with its Status and Erro,
// even when it has been matched to no payment record.
struct TRetornoBancarioRegistro : Tarvik::TEntity {
    int32_t Id = 0;
    int32_t SequencialRegistro = 0;
    QString TipoRegistro;
    std::optional<int32_t> IdDam;
    // Text here, whereas TDam::TipoDam is an association to TDamTipo; the shared name does not
    // make them directly comparable.
    QString TipoDam;
    // Date and time, while TDam keeps plain dates under the same names. Use date() when comparing
    // or copying.
    QDateTime DataVencimento;
    QDateTime DataPagamento;
    double ValorDam = 0;
    double ValorRecebido = 0;
    QString Status;
    std::optional<QString> Erro;
    QDateTime DataHora;
    QString Usuario;
    std::optional<QString> Conteudo;
    int32_t IdRetorno = 0;
    static void Map(Tarvik::TEntityMap<TRetornoBancarioRegistro> &m);
};

// Rates and deductions for one service. The two deductions are optional while IssAliquota and
// ReducaoBaseCalculo start at 0, so only the deductions can say "not set".
struct TServico : Tarvik::TEntity {
    int32_t IdServico = 0;
    QString Descricao;
    double IssAliquota = 0;
    QString InssCobranca;
    std::optional<double> InssDeducao;
    std::optional<double> IrDeducao;
    QString TaxaCobranca;
    double ReducaoBaseCalculo = 0;
    std::optional<QString> Observacao;
    Tarvik::TLazy<TLcp116> Lcp116;
    static void Map(Tarvik::TEntityMap<TServico> &m);
};

// The separate Id allows several rows under one CodCombinacao, for instance items 11 and 12 both
// belonging to combination 5. TSubtipoValor then gives the amount for that combination.
struct TTbSubtipo : Tarvik::TEntity {
    int32_t Id = 0;
    int32_t CodCombinacao = 0;
    QString Fator;
    int32_t IdItem = 0;
    static void Map(Tarvik::TEntityMap<TTbSubtipo> &m);
};

// Amount for a combination from TTbSubtipo, matched by CodCombinacao and Fator. Rows are dated, so
// the same combination can appear more than once.
struct TSubtipoValor : Tarvik::TEntity {
    int32_t Id = 0;
    int32_t CodCombinacao = 0;
    std::optional<double> Valor;
    QString Fator;
    QDate Data;
    static void Map(Tarvik::TEntityMap<TSubtipoValor> &m);
};

// Customer of an invoice, with the same split address as TContribuinte but no reference to it. A
// person present in both tables has two rows, and a correction to one does not reach the other.
struct TTomador : Tarvik::TEntity {
    int32_t IdTomador = 0;
    QString Tipo;
    QString Nome;
    QString EnderecoNumero;
    std::optional<QString> EnderecoComplemento;
    QString Cep;
    QString CpfCnpj;
    std::optional<QString> Email;
    QString OrgaoPublico;
    std::optional<QString> GestorNome;
    std::optional<QString> GestorCargo;
    Tarvik::TLazy<TLogradouro> Logradouro;
    Tarvik::TLazy<TBairro> Bairro;
    static void Map(Tarvik::TEntityMap<TTomador> &m);
};

// Indexed by an optional date and time, so a lookup for a given day should compare date() and skip
// rows without a value.
struct TUfir : Tarvik::TEntity {
    int32_t IdUfir = 0;
    std::optional<QDateTime> Data;
    double Valor = 0;
    static void Map(Tarvik::TEntityMap<TUfir> &m);
};

struct TBanco : Tarvik::TEntity {
    int32_t IdBanco = 0;
    QString Codigo;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TBanco> &m);
};

struct TCidade : Tarvik::TEntity {
    int32_t IdCidade = 0;
    QString Codigo;
    QString Descricao;
    QString Uf;
    std::optional<QString> Cep;
    static void Map(Tarvik::TEntityMap<TCidade> &m);
};

// Monthly rate located by Ano and Mes together. Both start at 0, which is not a calendar month, so
// set them before using them to build a QDate.
struct TSelic : Tarvik::TEntity {
    int32_t Id = 0;
    int32_t Ano = 0;
    int32_t Mes = 0;
    std::optional<double> Valor;
    static void Map(Tarvik::TEntityMap<TSelic> &m);
};

// The code is a number here but text in TAlvaraCnae and TContribuinteCnae. Converting loses
// leading zeros: "0111301" becomes 111301, so pad the number again before comparing it as text.
struct TCnae : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Sessao;
    // Only Sessao is required among the five levels, so a row may describe a broad heading with
    // the finer levels empty.
    std::optional<QString> Divisao;
    std::optional<QString> Grupo;
    std::optional<QString> Classe;
    std::optional<QString> Subclasse;
    QString Denominacao;
    std::optional<QString> NotaExplicativa;
    static void Map(Tarvik::TEntityMap<TCnae> &m);
};

struct TDamTipo : Tarvik::TEntity {
    int32_t CodDamTipo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TDamTipo> &m);
};

// Identified by the text in Fator, which TFatorItem, TTbSubtipo and TSubtipoValor repeat as plain
// text. Renaming a factor means updating those rows too.
struct TFator : Tarvik::TEntity {
    QString Fator;
    QString Descricao;
    QString Subtipo;
    static void Map(Tarvik::TEntityMap<TFator> &m);
};

// IdItem and CodItem are different numbers. TFatorValor, TTbSubtipo and TIptuRegraAliquota carry
// an IdItem, so matching them against CodItem would pick the wrong row.
struct TFatorItem : Tarvik::TEntity {
    int32_t IdItem = 0;
    int32_t CodItem = 0;
    QString Descricao;
    QString Fator;
    static void Map(Tarvik::TEntityMap<TFatorItem> &m);
};

// Several small code lists share this one table. Codigo 1 may appear under more than one Tabela,
// so a lookup needs both values.
struct TGenerica : Tarvik::TEntity {
    int32_t Id = 0;
    QString Tabela;
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TGenerica> &m);
};

struct TLcp116 : Tarvik::TEntity {
    QString Codigo;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TLcp116> &m);
};

struct TNotaNumeracao : Tarvik::TEntity {
    QString CodNumeracao;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TNotaNumeracao> &m);
};

struct TSegmento : Tarvik::TEntity {
    QString Codigo;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TSegmento> &m);
};

// Settings of one user as a single JSON text. Changing one setting means parsing, editing and
// writing back the whole text, and two writers working from old copies would overwrite each other.
struct TUsuarioConf : Tarvik::TEntity {
    QString Usuario;
    QString ConteudoJson;
    static void Map(Tarvik::TEntityMap<TUsuarioConf> &m);
};

struct TValor : Tarvik::TEntity {
    QString Codigo;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TValor> &m);
};

// Registers the classes of the model in the entity catalogue and makes them the model's explorer
// (TMappingExplorer::ForModel("Klv") and every module of model "Klv"), even in a process that
// also registers the desktop's classes of that model. TParametroLogomarca is registered on its
// own: it belongs to no model.
void RegisterKlvEntities();

// The model's 56 classes, in the order of the unit.
std::vector<const Tarvik::TEntityDescriptor *> KlvModelClasses();

} // namespace Klv
