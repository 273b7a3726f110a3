#pragma once

#include "Entidades.Klv.Base.h"

// ------------------------------------------------------------------------------------------------
// The municipality's parameters and the index tables (income tax, INSS, UFM/UFIR, SELIC).

struct TParametro : public Tarvik::TEntity {
    QString Id; // key of the single parameters row (36-character GUID text)
    QString Cnpj; // CNPJ of the municipality, digits only
    QString Nome; // name of the municipality as printed on documents
    std::optional<QString> SloganPrefeito; // slogan of the administration printed on documents
    std::optional<QString> Email; // e-mail address of the tax department
    std::optional<QString> Site; // web address of the municipality
    std::optional<QString> Fone; // telephone number
    std::optional<QString> Mes; // month (two characters) kept with the parameters; no screen writes it
    std::optional<QString> Ano; // year (four characters) kept with the parameters; no screen writes it
    std::optional<QString> EnderecoNumero; // house number of the municipality's address
    std::optional<QString> EnderecoComplemento; // address complement
    QString Cep; // postal code
    std::optional<QString> ImprimirOp; // "S" when the payment order is printed with the service invoice, else "N"
    QString PreencherDataNaOp; // "S" when the payment order is printed with its date filled in, else "N"
    // "S" when the payment order shows the current-account credit information, else "N"
    QString ExibirInformacaoCreditoContaCorrenteNaOp;
    std::optional<QString> UsaCalendario; // written empty by the parameters screen on every save
    std::optional<QString> GestorNome; // name of the mayor (signature block)
    std::optional<QString> GestorCargo; // position of the mayor
    std::optional<QString> SecretarioNome; // name of the secretary or treasurer (signature block)
    std::optional<QString> SecretarioCargo; // position of the secretary or treasurer
    std::optional<QString> AssinaturaNota1; // signature line 1 of the service invoice
    std::optional<QString> AssinaturaNota2; // signature line 2 of the service invoice
    std::optional<QString> AssinaturaOp1; // signature line 1 of the payment order
    std::optional<QString> AssinaturaOp2; // signature line 2 of the payment order
    std::optional<QString> AssinaturaAlvara1; // signature line 1 of the business permit
    std::optional<QString> AssinaturaAlvara2; // signature line 2 of the business permit
    std::optional<QString> AssinaturaItbi1; // signature line 1 of the ITBI
    std::optional<QString> AssinaturaItbi2; // signature line 2 of the ITBI
    std::optional<QString> AssinaturaHabite1; // signature line 1 of the occupancy permit
    std::optional<QString> AssinaturaHabite2; // signature line 2 of the occupancy permit
    std::optional<QString> AssinaturaCertidao1; // signature line 1 of the clearance certificate
    std::optional<QString> AssinaturaCertidao2; // signature line 2 of the clearance certificate
    std::optional<double> MultaDiaria; // late-payment fine per day late, in percent
    std::optional<double> MultaTeto; // ceiling of the late-payment fine, in percent
    QString ExibirMultaJuros; // "S" when DAMs show the fine and interest, else "N"
    int32_t CertidaoValidade = 0; // validity of a negative certificate, in days
    int32_t CertidaoProxNumero = 0; // next clearance-certificate number
    Tarvik::TLazy<TModeloCertidaoNegativa> CertidaoModelo; // default text model of clearance certificates
    QString HabiteTipoCalculo; // how the occupancy-permit charge is computed: "A" automatic, "M" manual
    QString HabiteCobrarTxExpediente; // "S" when occupancy permits charge the processing fee, else "N"
    std::optional<QString> HabiteTexto1; // initial text printed on occupancy permits
    std::optional<QString> HabiteTexto2; // final text printed on occupancy permits
    // where the provider's bank data is shown: "NF" on the invoice, "OP" on the payment order, both joined by "|" when
    // on both, empty on neither
    std::optional<QString> ExibirBancoPrestador;
    QString ImpNotaAposPagamento; // "S" when an invoice prints as valid only after its DAM is paid, else "N"
    QString ImpNotaAposPagamentoTe; // watermark text printed on an invoice whose DAM is unpaid
    QString ImpAlvAposPagamento; // "S" when a business permit prints as valid only after payment, else "N"
    QString ImpAlvAposPagamentoTe; // watermark text of an unpaid permit
    QString ImpItbiAposPagamento; // "S" when an ITBI prints as valid only after payment, else "N"
    QString ImpItbiAposPagamentoTe; // watermark text of an unpaid ITBI
    QString ImpHabAposPagamento; // "S" when an occupancy permit prints as valid only after payment, else "N"
    QString ImpHabAposPagamentoTe; // watermark text of an unpaid occupancy permit
    // stamp on the payment order, stored as the opposite of the screen's choice: "N" when the stamp is shown, "S" when
    // it is not
    QString ExibirCarimboOpNota;
    QString AlvaraCobrarTaxa; // "S" when business permits charge the processing fee, else "N"
    std::optional<int32_t> IdReceitaIss; // revenue code of ISS (TB_RECEITA.ID_RECEITA)
    std::optional<int32_t> IdReceitaTaxa; // revenue code of the processing fee
    std::optional<int32_t> IdReceitaTll; // revenue code of the business licence fee (TLL)
    std::optional<int32_t> IdReceitaIrpf; // revenue code of income tax withheld from natural persons
    std::optional<int32_t> IdReceitaIrpj; // revenue code of income tax withheld from legal persons
    std::optional<int32_t> IdReceitaInss; // revenue code of INSS
    std::optional<int32_t> IdReceitaHabite; // revenue code of the occupancy-permit charge
    std::optional<int32_t> IdReceitaIptu; // revenue code of IPTU
    std::optional<int32_t> IdReceitaItbi; // revenue code of ITBI
    std::optional<int32_t> IdReceitaTcc; // revenue code of the TCC fee
    std::optional<int32_t> IdReceitaTcl; // revenue code of the TCL fee
    std::optional<int32_t> IdReceitaTip; // revenue code of the TIP fee
    std::optional<int32_t> IdReceitaTlp; // revenue code of the TLP fee
    std::optional<int32_t> IdReceitaJuros; // revenue code of late-payment interest
    std::optional<int32_t> IdReceitaMulta; // revenue code of late-payment fines
    QString NotaSerie; // series of service invoices (3 characters)
    Tarvik::TLazy<TLogradouro> Logradouro; // street of the municipality's address
    Tarvik::TLazy<TBairro> Bairro; // neighbourhood of the municipality's address
    Tarvik::TLazy<TNotaNumeracao> NotaNumeracao; // numbering mode of service invoices (TI_NOTA_NUMERACAO.COD_NUMERACAO)

    static void Map(Tarvik::TEntityMap<TParametro> &m);
};

struct TParametroLogomarca : public Tarvik::TEntity {
    QString Id; // the parameters row's key
    QString Cnpj; // CNPJ of the municipality
    Tarvik::TBlob Logomarca1; // first logo image printed on documents
    Tarvik::TBlob Logomarca2; // second logo image
    std::optional<QString> Logomarca1Hash; // digest text of the first logo (32 characters)
    std::optional<QString> Logomarca2Hash; // digest text of the second logo (32 characters)
    Tarvik::TBlob AssinaturaNotaImg; // image of the signature printed on service invoices
    std::optional<QString> AssinaturaNotaImgHash; // digest text of the signature image (32 characters)

    static void Map(Tarvik::TEntityMap<TParametroLogomarca> &m);
};

struct TIr : public Tarvik::TEntity {
    int32_t IdIr = 0; // table number
    QDate Data; // first day the table applies (unique)
    double DeducaoSimplificada = 0; // simplified deduction amount
    double Faixa1 = 0; // bracket 1: lower limit; the bracket applies to amounts above it
    double Aliquota1 = 0; // bracket 1: rate in percent
    double Deducao1 = 0; // bracket 1: amount to deduct
    std::optional<double> Faixa2; // bracket 2: lower limit
    std::optional<double> Aliquota2; // bracket 2: rate in percent
    std::optional<double> Deducao2; // bracket 2: amount to deduct
    std::optional<double> Faixa3; // bracket 3: lower limit
    std::optional<double> Aliquota3; // bracket 3: rate in percent
    std::optional<double> Deducao3; // bracket 3: amount to deduct
    std::optional<double> Faixa4; // bracket 4: lower limit
    std::optional<double> Aliquota4; // bracket 4: rate in percent
    std::optional<double> Deducao4; // bracket 4: amount to deduct
    double AliquotaIrpj = 0; // income-tax rate withheld from legal persons, in percent

    static void Map(Tarvik::TEntityMap<TIr> &m);
};

struct TInss : public Tarvik::TEntity {
    int32_t IdInss = 0; // row number
    std::optional<QDate> Data; // first day the rate applies (unique)
    double Aliquota = 0; // INSS rate in percent
    double ValorTeto = 0; // ceiling of the INSS contribution

    static void Map(Tarvik::TEntityMap<TInss> &m);
};

struct TUfir : public Tarvik::TEntity {
    int32_t IdUfir = 0; // row number
    std::optional<QDateTime> Data; // first day the value applies (unique)
    double Valor = 0; // value of one UFM/UFIR unit

    static void Map(Tarvik::TEntityMap<TUfir> &m);
};

struct TSelic : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    int32_t Ano = 0; // year
    int32_t Mes = 0; // month (1 to 12)
    std::optional<double> Valor; // SELIC rate of the month in percent

    static void Map(Tarvik::TEntityMap<TSelic> &m);
};
