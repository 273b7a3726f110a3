#pragma once
// Bank rules of Bradesco (237): nosso-número check digit, bar-code free field, the texts of
// the printed boleto, the texts of the bank's return occurrences, and its CNAB400 remittance and
// return files.

#include "RLBoleto.h"
#include "RLBLayout.h"

class TRLBanco237 : public TRLRegrasBanco, public TRLArquivosBanco {
public:
    std::optional<QString> GetNomeBanco() const override;
    bool EscreverCampoLivreCodigoBarra(const TRLBTitulo &titulo, QChar *campo) const override;
    std::optional<QString> CalcularDigitoNossoNumero(const TRLBTitulo &titulo) const override;
    void FormatarBoleto(const TRLBTitulo &titulo, QString &agenciaCodigoCedente,
                        QString &especieDocumento, QString &carteira,
                        QString &nossoNumero) const override;
    uint8_t GetImagem() const override { return 6; }

    static QString TextoOcorrencia(const QString &codigo);

    std::optional<bool> GerarRemessa(TRLBRemessa &remessa, QStringList &linhas) const override;
    std::optional<bool> LerRetorno(TRLBRemessa &remessa, const QStringList &linhas) const override;

    static void MontarRemessaCNAB400(TRLBRemessa &remessa, QStringList &linhas);
    static void LerArquivoCNAB400(TRLBRemessa &remessa, const QStringList &linhas);
};

// The records of the bank's CNAB 400 collection files as its manual lays them out.
struct TLeiautesBanco237 {
    static const TRLLayoutRegistro &RemessaHeader();
    static const TRLLayoutRegistro &RemessaDetalhe();
    static const TRLLayoutRegistro &RemessaTrailer();
    static const TRLLayoutRegistro &RetornoHeader();
    static const TRLLayoutRegistro &RetornoDetalhe();
};
