#pragma once

#include "Entidades.Klv.Base.h"

// ------------------------------------------------------------------------------------------------
// Taxpayers with their status history, CNAE lines and representatives; the CNAE and service
// lists, services, service takers and service invoices.

struct TContribuinte : public Tarvik::TEntity {
    int32_t IdContribuinte = 0; // taxpayer number
    Tarvik::TLazy<TSituacaoCadastral> Status; // current registration status (TI_SITUACAO_CADASTRAL.CODIGO)
    QString Tipo; // person type: "F" natural person (CPF), "J" legal person (CNPJ)
    QString CpfCnpj; // CPF (11 digits) or CNPJ (14 digits), digits only
    std::optional<QDate> DataAbertura; // opening date of the company, or birth date of a natural person
    int32_t RegimeTributacao = 0; // tax regime: code of the list "REGIME_TRIBUTACAO" of TI_GENERICA
    std::optional<int32_t> PorteEmpresa; // company size: code of the list "PORTE_EMPRESA" of TI_GENERICA
    QString Nome; // name or corporate name
    std::optional<QString> NomeFantasia; // trade name
    std::optional<QString> InscricaoMunicipal; // municipal registration number
    std::optional<QString> InscricaoEstadual; // state registration number
    std::optional<QString> InscricaoCadastroImob; // real-estate registration number
    std::optional<QString> OutroDocumento; // other identity document
    std::optional<QString> NitPis; // NIT/PIS number of a natural person (11 digits)
    // "S" when the company opts for the federal Simples Nacional regime, "N" otherwise
    std::optional<QString> SimplesNacional;
    // "S" for a self-employed provider who pays the licence fee (TLL), "N" otherwise
    std::optional<QString> AutonomoComTll;
    std::optional<QString> Observacao; // free remarks
    QString Cep; // postal code of the address
    QString EnderecoNumero; // house number of the address
    std::optional<QString> EnderecoComplemento; // address complement
    // bank for payments to the provider (shown on invoices when the parameters ask for it)
    std::optional<QString> PagamentoBanco;
    std::optional<QString> PagamentoAgencia; // branch for payments to the provider
    std::optional<QString> PagamentoConta; // account for payments to the provider
    std::optional<double> TllAreaComercial; // licence-fee basis: commercial area of the establishment (m²)
    std::optional<double> TllNumeroEmpregados; // licence-fee basis: number of employees
    std::optional<double> TllHoteisNumeroQuartos; // licence-fee basis: hotel rooms
    std::optional<double> TllHospitaisNumeroLeitos; // licence-fee basis: hospital beds
    std::optional<double> TllBarbeiroNumeroCadeiras; // licence-fee basis: barber chairs
    std::optional<double> TllCinemaTeatroNumLugares; // licence-fee basis: cinema or theatre seats
    std::optional<double> TllEnsinoNumeroSalas; // licence-fee basis: classrooms
    std::optional<double> TllJogosNumeroMesas; // licence-fee basis: game tables
    std::optional<double> TllJogosNumeroPistas; // licence-fee basis: game lanes
    std::optional<double> TllJogosNumeroAparelhos; // licence-fee basis: game machines
    Tarvik::TLazy<TLogradouro> Logradouro; // street of the address
    Tarvik::TLazy<TBairro> Bairro; // neighbourhood of the address
    Tarvik::TLazy<TServico> Servico; // main service (activity) of the taxpayer
    // registration-status history, newest first
    Tarvik::TOwnedList<TContribuinteSituacaoCadastral> HistoricoSituacaoCadastral;
    Tarvik::TOwnedList<TContribuinteCnae> Cnaes; // CNAE activities of the taxpayer
    Tarvik::TOwnedList<TContribuinteRepresentante> Representantes; // partners and legal representatives

    static void Map(Tarvik::TEntityMap<TContribuinte> &m);
};

struct TContribuinteSituacaoCadastral : public Tarvik::TEntity {
    int32_t Id = 0; // entry number
    Tarvik::TLazy<TSituacaoCadastral> Situacao; // status set by the entry
    Tarvik::TLazy<TMotivoSituacaoCadastral> MotivoSituacao; // reason of the status
    QDate Data; // date of the status
    QString Observacao; // remarks on the change

    static void Map(Tarvik::TEntityMap<TContribuinteSituacaoCadastral> &m);
};

struct TContribuinteCnae : public Tarvik::TEntity {
    int32_t Id = 0; // line number
    QString Cnae; // CNAE subclass code as printed (TI_CNAE.SUBCLASSE)
    QString Denominacao; // CNAE denomination
    std::optional<QString> Principal; // "S" for the taxpayer's principal activity (one per taxpayer), else "N"
    Tarvik::TLazy<TContribuinte> Contribuinte; // owning taxpayer

    static void Map(Tarvik::TEntityMap<TContribuinteCnae> &m);
};

struct TContribuinteRepresentante : public Tarvik::TEntity {
    int32_t Id = 0; // line number
    QString CpfCnpj; // CPF or CNPJ of the representative, digits only
    QString NomeRazaoSocial; // name or corporate name of the representative
    QString Tipo; // "S" partner, "R" legal representative
    Tarvik::TLazy<TContribuinte> Contribuinte; // represented taxpayer

    static void Map(Tarvik::TEntityMap<TContribuinteRepresentante> &m);
};

struct TSituacaoCadastral : public Tarvik::TEntity {
    QString Codigo; // registration status code (2 characters)
    QString Descricao; // status name

    static void Map(Tarvik::TEntityMap<TSituacaoCadastral> &m);
};

struct TMotivoSituacaoCadastral : public Tarvik::TEntity {
    QString Codigo; // status reason code (2 characters)
    QString Descricao; // reason text

    static void Map(Tarvik::TEntityMap<TMotivoSituacaoCadastral> &m);
};

struct TCnae : public Tarvik::TEntity {
    int32_t Codigo = 0; // row number of the CNAE table (rows are numbered in table order)
    QString Sessao; // CNAE section letter
    std::optional<QString> Divisao; // division, 2 digits (for instance 31); empty on a section row
    std::optional<QString> Grupo; // group as printed (for instance 31.0); empty above group level
    std::optional<QString> Classe; // class as printed (for instance 31.01-2); empty above class level
    std::optional<QString> Subclasse; // subclass as printed (for instance 3101-2/00); empty above subclass level
    QString Denominacao; // denomination of the row's level (the deepest filled code)
    std::optional<QString> NotaExplicativa; // explanatory note
    std::optional<QString> Versao; // CNAE version of the row
    std::optional<QString> Ativo; // "S" when the row is in use, else "N"

    static void Map(Tarvik::TEntityMap<TCnae> &m);
};

struct TLcp116 : public Tarvik::TEntity {
    QString Codigo; // item code of the service list of Complementary Law 116/2003
    QString Descricao; // item text (the schema widens the column to 1000 characters)

    static void Map(Tarvik::TEntityMap<TLcp116> &m);
};

struct TServico : public Tarvik::TEntity {
    int32_t IdServico = 0; // service number
    QString Descricao; // service description
    double IssAliquota = 0; // ISS rate in percent (at most 5)
    QString InssCobranca; // "S" when INSS is withheld on the service, else "N"
    std::optional<double> InssDeducao; // reduction of the INSS base in percent
    std::optional<double> IrDeducao; // reduction of the income-tax (IRRF) base in percent
    QString TaxaCobranca; // "S" when the service fee (TAXA) is charged on invoices, else "N"
    double ReducaoBaseCalculo = 0; // reduction of the invoice's calculation base in percent
    std::optional<QString> Observacao; // free remarks
    Tarvik::TLazy<TLcp116> Lcp116; // item of the service list (Complementary Law 116/2003)

    static void Map(Tarvik::TEntityMap<TServico> &m);
};

struct TTomador : public Tarvik::TEntity {
    int32_t IdTomador = 0; // service-taker number
    QString Tipo; // "F" natural person, "J" legal person, "E" foreign
    QString Nome; // name or corporate name
    QString EnderecoNumero; // house number
    std::optional<QString> EnderecoComplemento; // address complement
    QString Cep; // postal code
    QString CpfCnpj; // CPF or CNPJ, digits only (unique among service takers)
    std::optional<QString> Email; // e-mail address
    // "S" when the taker is a public body (its withholdings enter the yearly declaration), else "N"
    QString OrgaoPublico;
    std::optional<QString> GestorNome; // name of the public body's manager
    std::optional<QString> GestorCargo; // position of the manager
    Tarvik::TLazy<TLogradouro> Logradouro; // street of the address
    Tarvik::TLazy<TBairro> Bairro; // neighbourhood of the address
    std::optional<QString> EnderecoEstrangeiro; // free-text address of a foreign taker

    static void Map(Tarvik::TEntityMap<TTomador> &m);
};

struct TNotaFiscal : public Tarvik::TEntity {
    int32_t IdNotaFiscal = 0; // invoice key
    // invoice number shown to users (unique); numbered as the parameters' numbering code says
    int32_t CodigoAutomatico = 0;
    QString NotaSerie; // invoice series (3 characters, from the parameters)
    QDate DataLancamento; // issue date
    QDate DataVencimento; // due date of the invoice's DAM
    std::optional<QString> Historico; // free text printed on the invoice
    int32_t QtdEmitida = 0; // number of times the invoice was emitted
    // receipt type: "B" gross receipt, "L" net receipt, "S" net receipt with ISS and IR in separate DAMs
    QString TipoRecibo;
    std::optional<double> ValorTotal; // total of the services
    std::optional<double> AliquotaBaseCalculo; // rate applied to the calculation base (written to the DAM's base rate)
    std::optional<double> ValorBaseCalculo; // calculation base after the service's reduction
    std::optional<QString> IssTipoValor; // ISS line: value type ("I", "V", "U")
    std::optional<double> IssBaseCalculo; // ISS line: base
    std::optional<double> IssReferencia; // ISS line: rate, value or units
    std::optional<double> IssValor; // ISS line: amount
    std::optional<QString> TaxaTipoValor; // service-fee line: value type
    std::optional<double> TaxaBaseCalculo; // service-fee line: base
    std::optional<double> TaxaReferencia; // service-fee line: rate, value or units
    std::optional<double> TaxaValor; // service-fee line: amount
    std::optional<QString> InssTipoValor; // INSS line: value type
    std::optional<double> InssBaseCalculo; // INSS line: base
    std::optional<double> InssReferencia; // INSS line: rate
    std::optional<double> InssValor; // INSS line: amount withheld
    std::optional<QString> IrTipoValor; // income-tax line: value type
    std::optional<double> IrBaseCalculo; // income-tax line: base
    std::optional<double> IrReferencia; // income-tax line: rate
    std::optional<double> IrValor; // income-tax line: amount withheld
    std::optional<QString> Rec1TipoValor; // additional revenue line: value type ("I", "V", "U")
    std::optional<double> Rec1BaseCalculo; // additional revenue line: base
    std::optional<double> Rec1Referencia; // additional revenue line: rate, value or units
    std::optional<double> Rec1Valor; // additional revenue line: amount
    QString Status; // "L" launched, "E" emitted, "C" cancelled
    std::optional<QDateTime> CancelamentoData; // when the invoice was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    std::optional<QString> DetalheCalculoIss; // text explaining the ISS calculation (or why it was not charged)
    std::optional<QString> DetalheCalculoInss; // text explaining the INSS calculation
    std::optional<QString> DetalheCalculoIr; // text explaining the income-tax calculation
    std::optional<QString> DetalheCalculoTaxa; // text explaining the service-fee calculation
    std::optional<QString> InssComplemento; // "S" when the invoice prints the INSS complement note, else "N"
    std::optional<QString> InssComplementoDescricao; // text of the INSS complement note
    std::optional<int32_t> IssId; // revenue code of the ISS line
    std::optional<int32_t> TaxaId; // revenue code of the service-fee line
    std::optional<int32_t> InssId; // revenue code of the INSS line
    std::optional<int32_t> IrId; // revenue code of the income-tax line
    std::optional<int32_t> Rec1Id; // additional revenue line: revenue code
    Tarvik::TLazy<TContribuinte> Prestador; // service provider (a taxpayer)
    Tarvik::TLazy<TTomador> Tomador; // service taker
    Tarvik::TLazy<TServico> Servico; // service provided

    static void Map(Tarvik::TEntityMap<TNotaFiscal> &m);
};

struct TNotaFiscalServico : public Tarvik::TEntity {
    int32_t IdNfLancamento = 0; // line key
    int32_t Ordem = 0; // position of the line in the invoice
    std::optional<QString> Unidade; // unit of measure
    QString Descricao; // description of the service line
    double Quantidade = 0; // quantity (three decimals)
    double ValorUnitario = 0; // unit price
    std::optional<double> ValorTotal; // line total
    int32_t IdNotaFiscal = 0; // invoice (TB_NOTA_FISCAL.ID_NOTA_FISCAL)

    static void Map(Tarvik::TEntityMap<TNotaFiscalServico> &m);
};

struct TNotaNumeracao : public Tarvik::TEntity {
    QString CodNumeracao; // invoice numbering code (one character)
    QString Descricao; // name of the numbering mode

    static void Map(Tarvik::TEntityMap<TNotaNumeracao> &m);
};
