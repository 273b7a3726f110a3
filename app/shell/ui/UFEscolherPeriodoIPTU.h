#pragma once
// The period of the IPTU DAM report, the DAMs' situation and, by choice, one property or one
// taxpayer (no choice: neither is required).

#include "UFFiltroRelatorioBase.h"

#include <memory>

struct TImovel;

class TFEscolherPeriodoIPTU : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFEscolherPeriodoIPTU(QWidget *AParent = nullptr);

    // The items of cb_situacao ("L - Lançado", ...).
    static QStringList Situacoes();

    QDate data1, data2;
    QString imovel, contribuinte, status_dam;

    QComboBox *cb_situacao;
    Tarvik::TRadioGroup *cxTipoRelatorio;
    QGroupBox *ckImovel;
    Tarvik::TButtonEdit *ed_cod_imovel;
    QLabel *lb_desc_rua, *lb_desc_bairro, *lb_desc_numero, *lb_desc_proprietario;
    QGroupBox *ckContribuinte;
    Tarvik::TButtonEdit *ed_cod_contribuinte;
    QLabel *lb_contribuinte;

    // The option group's choice: one group enabled, the other disabled.
    void cxTipoRelatorioClick();
    // The address and owner of the property found (none: the labels emptied).
    void MostrarImovel(const std::shared_ptr<TImovel> &AImovel);

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override;
    void FormShow() override;

private:
    TFiltroPeriodoIPTU FFiltro;
};
