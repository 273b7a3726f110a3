#pragma once

#include "Entidades.Klv.Base.h"

// ------------------------------------------------------------------------------------------------
// Collection documents (DAM), banks, agreements, revenue codes and bank return files.

struct TDam : public Tarvik::TEntity, public TLinhasReceita {
    int32_t IdDam = 0; // DAM number; part of the DAM's bar code
    std::optional<QDate> DataLancamento; // issue date
    std::optional<QDate> DataPagamento; // payment date
    std::optional<QDate> DataVencimento; // due date
    std::optional<QDate> DataVencimentoOriginal; // due date as typed when the DAM was written in the DAM registry form
    // key of the document the DAM collects, in the table its DAM type names (empty or 0 for a stand-alone DAM)
    std::optional<int32_t> IdDocumento;
    std::optional<int32_t> CodigoImovel; // property code (TB_IMOVEL.CODIGO) of a DAM tied to a property
    std::optional<QString> Observacao; // free remarks printed on the DAM
    int32_t ParcelaNum = 0; // instalment number: 0 the single instalment, 1 ... n the instalments
    int32_t ParcelaQtd = 0; // number of instalments of the charge
    double BaseCalculoValor = 0; // calculation base
    double BaseCalculoAliquota = 0; // rate applied to the base
    std::optional<double> ValorTotal; // total amount of the DAM
    std::optional<double> ValorParcela; // amount of this instalment
    std::optional<double> Juros; // interest amount
    std::optional<double> Multa; // fine amount
    std::optional<double> MultaAplicada; // additional fine applied when the due date was changed
    std::optional<double> Desconto; // discount amount
    std::optional<double> ValorPago; // amount paid
    std::optional<QString> CodigoBarras; // bar-code digits
    std::optional<QString> LinhaDigitavel; // typeable line (the bar code's digits grouped with their check digits)
    std::optional<int32_t> QtdImpressao; // number of times the DAM was printed
    std::optional<QString> Status; // StatusLancado, StatusPago or StatusCancelado
    std::optional<QDateTime> CancelamentoData; // when the DAM was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    std::optional<QString> TipoBaixa; // how the payment was posted: BaixaManual, BaixaRetornoBancario or BaixaPix
    std::optional<int32_t> RetornoId; // bank return file that posted the payment (TB_RETORNO_BANCARIO.ID)
    std::optional<int32_t> RetornoSequencialRegistro; // record of that file that posted the payment
    Tarvik::TLazy<TDamTipo> TipoDam; // DAM type
    Tarvik::TLazy<TContribuinte> Contribuinte; // taxpayer who owes the DAM
    Tarvik::TLazy<TConvenio> Convenio; // bank collection agreement whose layout the bar code follows
    // TFlag::Sim when the DAM is collected with a Pix charge: copied from its agreement's PIX when the DAM is
    // written, TFlag::Nao without agreement; a new DAM starts without Pix
    QString Pix = TFlag::Nao;
    std::optional<QString> PixReferencia; // reference of the Pix charge at the collection service
    std::optional<QString> PixQrCode; // Pix QR-code text of the charge

    // Codes of Status.
    static inline const QString StatusLancado = QStringLiteral("L");
    static inline const QString StatusPago = QStringLiteral("P");
    static inline const QString StatusCancelado = QStringLiteral("C");
    // Codes of TipoBaixa.
    static inline const QString BaixaManual = QStringLiteral("M");
    static inline const QString BaixaRetornoBancario = QStringLiteral("R");
    static inline const QString BaixaPix = QStringLiteral("P");

    static void Map(Tarvik::TEntityMap<TDam> &m);
};

struct TDamTipo : public Tarvik::TEntity {
    // DAM type code: 1 service invoice, 2 business permit, 3 IPTU, 4 ITBI, 5 stand-alone DAM, 6 occupancy permit
    int32_t CodDamTipo = 0;
    QString Descricao; // type name

    // Codes of CodDamTipo.
    static constexpr int32_t NotaFiscal = 1;
    static constexpr int32_t Alvara = 2;
    static constexpr int32_t Iptu = 3;
    static constexpr int32_t Itbi = 4;
    static constexpr int32_t Avulso = 5;
    static constexpr int32_t Habite = 6;

    static void Map(Tarvik::TEntityMap<TDamTipo> &m);
};

struct TBanco : public Tarvik::TEntity {
    int32_t IdBanco = 0; // bank number
    QString Codigo; // bank code (for instance 001, 237)
    QString Descricao; // bank name

    static void Map(Tarvik::TEntityMap<TBanco> &m);
};

struct TConvenio : public Tarvik::TEntity {
    int32_t IdConvenio = 0; // agreement number in the system
    QDate Data; // date of the agreement
    std::optional<QString> BancoAgencia; // place of payment printed on the DAM (bank and branch)
    // layout of the agreement: "FEBRABAN" (collection bar code) or "BACEN" (bank payment form)
    std::optional<QString> Tipo;
    std::optional<QString> FebrabanProduto; // FEBRABAN product identifier ("8" collection)
    std::optional<QString> FebrabanSegmento; // FEBRABAN segment identifier (TI_SEGMENTOS.CODIGO)
    std::optional<QString> FebrabanValor; // FEBRABAN value-type identifier (TI_VALOR.CODIGO)
    std::optional<QString> FebrabanEmpresa; // company code assigned by the bank (4 digits)
    std::optional<QString> NumeroConvenio; // agreement number at the bank
    std::optional<QString> BacenAgencia; // branch number (payment-form agreements)
    std::optional<QString> BacenAgenciaDv; // branch check digit
    std::optional<QString> BacenConta; // account number
    std::optional<QString> BacenContaDv; // account check digit
    std::optional<QString> BacenCedente; // beneficiary code at the bank
    std::optional<QString> BacenCedenteDv; // beneficiary code check digit
    std::optional<QString> BacenCarteira; // wallet (carteira) of the payment form
    Tarvik::TLazy<TBanco> Banco; // bank of the agreement
    QString Pix; // "S" when the agreement issues Pix charges, else "N"

    static void Map(Tarvik::TEntityMap<TConvenio> &m);
};

struct TReceita : public Tarvik::TEntity {
    int32_t IdReceita = 0; // revenue code number (shown as the code)
    std::optional<QString> Codigo; // budget code (digits of the mask 9999.99.99)
    QString Descricao; // revenue name
    // value type: "I" index (rate in percent), "V" fixed value, "U" number of UFM/UFIR units
    std::optional<QString> ValorTipo;
    double Valor = 0; // rate, value or number of units, as the value type says
    QString PossuiTeto; // "S" when the amount is capped by a ceiling, else "N"
    std::optional<double> ValorTeto; // ceiling amount
    Tarvik::TLazy<TConvenio> Convenio; // bank collection agreement used for DAMs of this revenue

    static void Map(Tarvik::TEntityMap<TReceita> &m);
};

struct TValor : public Tarvik::TEntity {
    QString Codigo; // FEBRABAN value-type identifier (one character)
    QString Descricao; // meaning of the identifier

    static void Map(Tarvik::TEntityMap<TValor> &m);
};

struct TSegmento : public Tarvik::TEntity {
    QString Codigo; // FEBRABAN segment identifier (one character)
    QString Descricao; // segment name

    static void Map(Tarvik::TEntityMap<TSegmento> &m);
};

struct TRetornoBancario : public Tarvik::TEntity {
    int32_t Id = 0; // file number
    QString Banco; // bank code read from the file header
    QString NumeroConvenio; // agreement code read from the file header
    // file sequence number read from the header; bank, agreement and sequence identify a file
    QString SequencialArquivo;
    QString NomeArquivo; // name of the imported file
    QString LeiauteArquivo; // name of the layout the file was read with
    int32_t QtdRegistros = 0; // number of detail records
    QString Status; // status of the file; "I" when imported
    QDateTime DataHora; // when the file was imported (database server clock)
    QString Usuario; // login name of the importing user
    std::optional<QString> Conteudo; // whole text of the file

    static void Map(Tarvik::TEntityMap<TRetornoBancario> &m);
};

struct TRetornoBancarioRegistro : public Tarvik::TEntity {
    int32_t Id = 0; // record number
    int32_t SequencialRegistro = 0; // record sequence number (NSR) in the file
    QString TipoRegistro; // record code of the layout
    std::optional<int32_t> IdDam; // DAM number read back from the record's bar code
    QString TipoDam; // DAM type name of the located DAM
    QDateTime DataVencimento; // due date read from the record
    QDateTime DataPagamento; // payment date read from the record
    double ValorDam = 0; // DAM value read from the record's bar code
    double ValorRecebido = 0; // amount received by the bank
    QString Status; // "I" imported, "L" DAM located, "B" DAM paid off, "E" error
    std::optional<QString> Erro; // error text of a record in status "E" (for instance "DAM não localizado")
    QDateTime DataHora; // when the record was written (database server clock)
    QString Usuario; // login name of the user
    std::optional<QString> Conteudo; // text of the record line
    int32_t IdRetorno = 0; // file (TB_RETORNO_BANCARIO.ID)

    static void Map(Tarvik::TEntityMap<TRetornoBancarioRegistro> &m);
};
