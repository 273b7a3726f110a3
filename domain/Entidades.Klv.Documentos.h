#pragma once

#include "Entidades.Klv.Base.h"

// ------------------------------------------------------------------------------------------------
// Business permits, occupancy permits, ITBI and clearance certificates.

struct TAlvara : public Tarvik::TEntity, public TLinhasReceitaDocumento {
    int32_t IdAlvara = 0; // permit number (shown and printed as the permit's number)
    QDate DataLancamento; // issue date
    QDate DataVencimento; // due date of the permit's DAM
    QDate DataInicio; // first day of validity
    QDate DataFim; // last day of validity
    std::optional<QString> Observacao; // free remarks printed on the permit
    std::optional<double> BaseCalculo; // calculation base
    std::optional<int32_t> QtdImpressao; // number of times the permit was emitted
    std::optional<QString> HorarioFuncionamentoSem; // opening hours on working days (format below)
    std::optional<QString> HorarioFuncionamentoSab; // opening hours on Saturdays (format below)
    std::optional<QString> HorarioFuncionamentoDom; // opening hours on Sundays (format below)
    std::optional<QString> Status; // "L" launched, "E" emitted, "C" cancelled
    std::optional<QDate> CancelamentoData; // when the document was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    std::optional<double> ValorTotalReceitas; // sum of the amounts of the revenue lines
    Tarvik::TLazy<TAlvaraTipo> TipoAlvara; // permit type
    Tarvik::TLazy<TContribuinte> Contribuinte; // taxpayer holding the permit
    Tarvik::TOwnedList<TAlvaraCnae> Cnaes; // CNAE activities licensed by the permit

    static void Map(Tarvik::TEntityMap<TAlvara> &m);
};

// Opening hours of a permit for one kind of day as HORARIO_FUNCIONAMENTO_SEM/SAB/DOM hold them:
// "|" and then six fields, each followed by "|", for the morning, afternoon and night start and
// end; a field is the typed time without its colon ("0800") or four blanks when none was typed.
// The text is always 31 characters long.
struct THorarioFuncionamento {
    static constexpr int Campos = 6;
    static constexpr int Tamanho = 31;

    // From the six typed times ("08:00", or empty); missing ones count as not typed.
    static QString Texto(const QStringList &horarios);
    // Back to the six times ("08:00", or empty where the field is blank).
    static QStringList Horarios(const QString &texto);
};

struct TAlvaraCnae : public Tarvik::TEntity {
    int32_t Id = 0; // line number
    QString Cnae; // CNAE subclass code as printed
    QString Descricao; // CNAE denomination
    QString Principal; // "S" for the principal activity, else "N"
    Tarvik::TLazy<TAlvara> Alvara; // owning permit

    static void Map(Tarvik::TEntityMap<TAlvaraCnae> &m);
};

struct TAlvaraTipo : public Tarvik::TEntity {
    int32_t IdTipoAlvara = 0; // permit-type number
    QString Descricao; // permit-type name

    static void Map(Tarvik::TEntityMap<TAlvaraTipo> &m);
};

struct THabite : public Tarvik::TEntity, public TLinhasReceitaDocumento {
    // occupancy-permit number: taken from the generator TB_HABITE_PK, whose current value the parameters screen can
    // move
    int32_t IdHabite = 0;
    QString Tipo; // "T" total, "P" partial occupancy permit
    QDate DataEmissao; // issue date
    QDate DataVencimento; // due date of the DAM
    QString ObraNome; // name of the construction
    std::optional<QString> ObraArt; // technical responsibility record (ART) of the construction
    double ObraAreaTotal = 0; // total built area (m²)
    int32_t ObraQtdUnidades = 0; // number of units built
    QDateTime ObraDataInicial; // start of the construction
    std::optional<QDateTime> ObraDataFinal; // end of the construction
    QString NumeroAlvara; // number of the construction licence, as text
    QString EnderecoNumero; // house number of the construction's address
    std::optional<QString> EnderecoComplemento; // address complement
    QString Cep; // postal code
    QString ResponsavelTecnico; // name of the technical manager
    QString CreaNum; // technical manager's professional registration number (CREA)
    QString CreaUf; // state of the registration
    QString Especificacao; // description of the construction, printed on the permit
    std::optional<QString> Observacao; // free remarks
    std::optional<double> BaseCalculo; // calculation base
    std::optional<double> ValorTotalReceitas; // sum of the amounts of the revenue lines
    std::optional<int32_t> QtdImpressao; // number of times the permit was emitted
    std::optional<QString> Status; // "L" launched, "E" emitted, "C" cancelled
    std::optional<QDateTime> CancelamentoData; // when the document was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    Tarvik::TLazy<TContribuinte> Contribuinte; // taxpayer who requested the permit
    Tarvik::TLazy<TLogradouro> Logradouro; // street of the construction
    Tarvik::TLazy<TBairro> Bairro; // neighbourhood of the construction

    static void Map(Tarvik::TEntityMap<THabite> &m);
};

struct TItbi : public Tarvik::TEntity, public TLinhasReceitaDocumento {
    int32_t IdItbi = 0; // ITBI number
    QDate DataTransacao; // date of the transaction
    QDate DataVencimento; // due date of the DAM
    std::optional<QString> Observacao; // free remarks
    QString Financiado; // "S" when the purchase is financed, else "N"
    // financing scheme: empty for none, 1 "SFH", 2 "Minha Casa Minha Vida", 3 "SFI, Carteira Hipotecária, Consórcio"
    std::optional<int32_t> TipoFinanciamento;
    int32_t TipoInstrumento = 0; // instrument of the transaction: 1 private, 2 public
    std::optional<QString> CartorioNotas; // notary's office where the deed was drawn
    std::optional<QString> CartorioNotasUf; // state of the notary's office
    std::optional<QString> CartorioNotasMunicipio; // municipality of the notary's office
    QString TransmitidaTotalidade; // "S" when the whole property is transferred, else "N"
    std::optional<double> PorcaoTransmitida; // transferred proportion when not the whole property
    QString HouveCorretagem; // "S" when a broker took part, else "N"
    std::optional<QString> MatriculaCartorio; // registration number of the property at the registry office
    std::optional<double> ValorTransacao; // declared value of the transaction
    std::optional<double> ValorFinanciado; // financed value
    std::optional<double> BaseCalculo; // calculation base of the tax
    std::optional<double> ValorTotalReceitas; // sum of the amounts of the revenue lines
    std::optional<int32_t> QtdImpressao; // number of times the ITBI was emitted
    std::optional<QString> Status; // "L" launched, "E" emitted, "C" cancelled
    std::optional<QDateTime> CancelamentoData; // when the document was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    Tarvik::TLazy<TImovel> Imovel; // property version (TB_IMOVEL.ID) transferred
    // acquirer: the taxpayer who owes the tax and makes the declaration (TB_CONTRIBUINTE.ID_CONTRIBUINTE)
    int32_t IdAdquirente = 0;
    std::optional<int32_t> IdTransmitente; // transmitter (taxpayer), when the nature allows one
    QString NaturezaTransacao; // nature of the transaction (TB_NATUREZA_ITBI.CODIGO)
    int32_t IdCartorio = 0; // registry office (TB_CARTORIO.ID_CARTORIO)

    static void Map(Tarvik::TEntityMap<TItbi> &m);
};

struct TItbiContribuinte : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    QString Tipo; // "A" further acquirer, "T" further transmitter, "C" broker
    QString CpfCnpj; // CPF or CNPJ of the party, digits only
    QString Nome; // name of the party
    std::optional<double> ValorPagoCorretagem; // brokerage paid (brokers only)
    int32_t IdItbi = 0; // ITBI (TB_ITBI.ID_ITBI)

    static void Map(Tarvik::TEntityMap<TItbiContribuinte> &m);
};

struct TNaturezaItbi : public Tarvik::TEntity {
    QString Codigo; // nature code (two digits)
    QString Descricao; // nature name
    QString PermitirTransmitente; // "S" when an ITBI of this nature may name a transmitter, else "N"
    double FracaoSobreValorVenal = 0; // percentage of the value that forms the tax base

    static void Map(Tarvik::TEntityMap<TNaturezaItbi> &m);
};

struct TCartorio : public Tarvik::TEntity {
    int32_t IdCartorio = 0; // registry-office number
    QString Nome; // registry-office name

    static void Map(Tarvik::TEntityMap<TCartorio> &m);
};

struct TCertidaoNegativa : public Tarvik::TEntity {
    int32_t IdCertidao = 0; // certificate key
    int32_t NumeroCertidao = 0; // certificate number, taken from the parameters' next certificate number
    std::optional<QDate> Validade; // last day of validity (negative certificates)
    QString Resultado; // "P" positive (debts found), "N" negative (no debts)
    std::optional<QString> Titulo; // title printed on the certificate (copied from its text model)
    std::optional<QString> Legislacao; // legal text printed on the certificate (copied from its text model)
    QString CodigoAutenticidade; // authenticity code of the certificate
    QDateTime DataHoraEmissao; // date and time of issue (database server clock)
    QString Usuario; // login name of the issuing user
    int32_t VersaoRelatorio = 0; // version of the certificate's print layout; new certificates are written with 2
    Tarvik::TLazy<TContribuinte> Contribuinte; // taxpayer the certificate is about

    static void Map(Tarvik::TEntityMap<TCertidaoNegativa> &m);
};

struct TModeloCertidaoNegativa : public Tarvik::TEntity {
    int32_t Id = 0; // text-model number
    QString Titulo; // title of the certificate text
    QString Legislacao; // legal text of the certificate, with placeholders

    static void Map(Tarvik::TEntityMap<TModeloCertidaoNegativa> &m);
};
