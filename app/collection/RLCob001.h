#pragma once
// Bank rules of Banco do Brasil (001): nosso-número check digit, bar-code free field, the texts
// of the printed boleto, the texts of the bank's return occurrences and rejection motives, and
// its remittance (CNAB240, CNAB400) and return files (CNAB240, CNAB400, automatic-debit CNAB150).

#include "RLBoleto.h"
#include "RLBLayout.h"

class TRLBanco001 : public TRLRegrasBanco, public TRLArquivosBanco {
public:
    std::optional<QString> GetNomeBanco() const override;
    bool EscreverCampoLivreCodigoBarra(const TRLBTitulo &titulo, QChar *campo) const override;
    std::optional<QString> CalcularDigitoNossoNumero(const TRLBTitulo &titulo) const override;
    void FormatarBoleto(const TRLBTitulo &titulo, QString &agenciaCodigoCedente,
                        QString &especieDocumento, QString &carteira,
                        QString &nossoNumero) const override;
    uint8_t GetImagem() const override { return 0; }

    // The occurrence text of a return line; layout "laCNAB150" is the automatic-debit return,
    // every other layout a collection return.
    static QString TextoOcorrencia(const QString &layout, const QString &codigo);
    static QString TextoMotivoRejeicao(const QString &codigo);

    std::optional<bool> GerarRemessa(TRLBRemessa &remessa, QStringList &linhas) const override;
    std::optional<bool> LerRetorno(TRLBRemessa &remessa, const QStringList &linhas) const override;

    static void MontarRemessaCNAB240(TRLBRemessa &remessa, QStringList &linhas);
    static void MontarRemessaCNAB400(TRLBRemessa &remessa, QStringList &linhas);
    static void LerArquivoCNAB150(TRLBRemessa &remessa, const QStringList &linhas);
    static void LerArquivoCNAB240(TRLBRemessa &remessa, const QStringList &linhas);
    static void LerArquivoCNAB400(TRLBRemessa &remessa, const QStringList &linhas);
};

// The records of the bank's files as its manuals lay them out: the FEBRABAN CNAB 240 with the
// bank's particulars, and the bank's own CNAB 400 of seven-digit agreements (remittance CBR641,
// return CBR643, whose type-1 record is that of six-digit agreements).
struct TLeiautesBanco001 {
    static const TRLLayoutRegistro &Cnab240HeaderArquivo();
    static const TRLLayoutRegistro &Cnab240HeaderLote();
    static const TRLLayoutRegistro &Cnab240SegmentoP();
    static const TRLLayoutRegistro &Cnab240SegmentoQ();
    static const TRLLayoutRegistro &Cnab240TrailerLote();
    static const TRLLayoutRegistro &Cnab240TrailerArquivo();
    static const TRLLayoutRegistro &Cnab400Header();
    static const TRLLayoutRegistro &Cnab400Detalhe();
    static const TRLLayoutRegistro &Cnab400Trailer();
    static const TRLLayoutRegistro &Cnab400RetornoDetalhe7();
    static const TRLLayoutRegistro &Cnab400RetornoDetalhe1();
};
