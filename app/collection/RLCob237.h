#pragma once
// Bank rules of Bradesco (237): nosso-número check digit, bar-code free field, the texts of
// the printed boleto, and the texts of the bank's return occurrences.

#include "RLBoleto.h"

class TRLBanco237 : public TRLRegrasBanco {
public:
    std::optional<QString> GetNomeBanco() const override;
    std::optional<QString> GetCampoLivreCodigoBarra(const TRLBTitulo &titulo) const override;
    std::optional<QString> CalcularDigitoNossoNumero(const TRLBTitulo &titulo) const override;
    void FormatarBoleto(const TRLBTitulo &titulo, QString &agenciaCodigoCedente,
                        QString &especieDocumento, QString &carteira,
                        QString &nossoNumero) const override;
    uint8_t GetImagem() const override { return 6; }

    static QString TextoOcorrencia(const QString &codigo);
};
