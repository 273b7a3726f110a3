#pragma once
// "Opções de Impressão" of a document emitted with its DAM (service invoice, business permit,
// occupancy permit, ITBI): the group "Imprimir" of answers under captions padded to line up, the
// DAM's answer with the box of its copies on separate sheets, the emit button and "Cancelar". The
// derived dialog adds its own answers around the DAM's, presets them on the first show and reads
// them when the emit button is clicked; the emission reads the answers after OK.

#include "UFOpcoesImpressao.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class TComboLetras;

class TFOpcoesImpressaoDocumento : public TFOpcoesImpressao {
    Q_OBJECT
public:
    // The answers of the DAM, set by the emit button.
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;

    QGroupBox *gb_imprimir;
    QLabel *lb_dam = nullptr;
    TComboLetras *ed_dam = nullptr;
    QCheckBox *ck_vias_dam = nullptr;
    QPushButton *RzBitBtn1 = nullptr; // the emit button
    QPushButton *RzBitBtn2 = nullptr; // "Cancelar"

protected:
    // The fixed-size modal dialog named AObjectName, with the empty group.
    TFOpcoesImpressaoDocumento(QWidget *AParent, const QString &AObjectName);

    static const QStringList OpcoesSimNao; // "S - Sim", "N - Não"

    // The next row of the group: the caption ARotulo (object ANomeRotulo) and a combo of AItens
    // (object ANome) that walks with Enter.
    TComboLetras *AdicionarCombo(const QString &ANome, const QString &ANomeRotulo, const QString &ARotulo,
                                 const QStringList &AItens, QLabel *&ALabel);
    // The DAM's row and, under it, the box of separate copies.
    void AdicionarDam();
    // The emit button (AEmitir) and "Cancelar" under the group, at least ALargura wide.
    void AdicionarBotoes(const QString &AEmitir, int ALargura);

    void showEvent(QShowEvent *AEvent) override;
    QPushButton *BotaoCancelar() const override { return RzBitBtn2; }
    // The first show: the presets and the focus.
    virtual void FormShow() = 0;
    // The emit button: the derived dialog's own answers.
    virtual void LerEscolhas() = 0;

private:
    void RzBitBtn1Click();

    QFont FRotulos;
    QString FEstiloEdits;
    QGridLayout *FGrade;
    int FLinha = 0;
    bool FMostrado = false;
};
