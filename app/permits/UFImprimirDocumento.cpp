/*
 * Builds and drives the print options dialog shared by several kinds of document. The constructor
 * creates the editors from the names it is given, FormShow sets the starting answers, AvancarFoco
 * leads the user from one editor to the next, and LerEscolhas turns the document's letter into
 * ImprimirDocumento.
 */
#include "UFImprimirDocumento.h"

#include "UEditoresLetras.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFImprimirDocumento::TFImprimirDocumento(QWidget *AParent, const QString &AObjectName, const QString &ADocumento,
                                         const QString &ARotulo, const QString &ABotaoEmitir)
    : TFOpcoesImpressaoDocumento(AParent, AObjectName)
{
    ed_documento =
        AdicionarCombo(QStringLiteral("ed_") + ADocumento, QStringLiteral("lb_") + ADocumento, ARotulo, OpcoesSimNao, lb_documento);
    AdicionarDam();
    AdicionarBotoes(ABotaoEmitir, 120);

    // The chain comes after the three Adicionar calls because each widget must exist before it is
    // linked.
    setTabOrder(ed_documento, ed_dam);
    setTabOrder(ed_dam, ck_vias_dam);
    setTabOrder(ck_vias_dam, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);
}

void TFImprimirDocumento::FormShow()
{
    // The emission may have chosen already whether the document is printed.
    if (ed_documento->Letra().isEmpty())
        ed_documento->SetLetra(QStringLiteral("S"));
    // Unlike the document's answer, a preset here is not kept: the DAM starts at "S" on each call.
    ed_dam->SetLetra(QStringLiteral("S"));
    ed_documento->setFocus();
    ed_documento->lineEdit()->selectAll();
}

// Anything but "S", an empty editor included, counts as no.
void TFImprimirDocumento::LerEscolhas() { ImprimirDocumento = ed_documento->Letra() == QLatin1String("S"); }

void TFImprimirDocumento::AvancarFoco(QObject *ADe)
{
    const auto de = [&](const TComboLetras *c) { return De(ADe, c); };
    QWidget *proximo = nullptr;
    // With the DAM editor disabled, focus goes straight to the emit button and passes over the
    // copies box too.
    if (de(ed_documento))
        proximo = ed_dam->isEnabled() ? static_cast<QWidget *>(ed_dam) : RzBitBtn1;
    else if (de(ed_dam))
        proximo = ck_vias_dam;
    else if (ADe == ck_vias_dam)
        proximo = RzBitBtn1;
    // A sender outside the chain leaves the focus where it is.
    if (proximo)
        proximo->setFocus(Qt::TabFocusReason);
}
