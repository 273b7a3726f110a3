/*
 * Implements the print-options dialog shared by the three documents and the functions that emit
 * each of them. An emission checks the permission, presets the document choice, runs the dialog
 * and, if confirmed, passes the answers to the service. The per-document dialogs only rename the
 * base members through references, so the values LerEscolhas stores here are the ones the emission
 * functions read.
 */
#include "UFImprimirDocumento.h"

#include "UEditoresLetras.h"
#include "UFImprimirAlvara.h"
#include "UFImprimirHabite.h"
#include "UFImprimirITBI.h"

#include "DataService.Alvara.h"
#include "DataService.Habite.h"
#include "DataService.Itbi.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Security.Interfaces.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFImprimirDocumento::TFImprimirDocumento(QWidget *AParent, const QString &AObjectName, const QString &ADocumento,
                                         const QString &ARotulo, const QString &ABotaoEmitir)
    : TFOpcoesImpressaoDocumento(AParent, AObjectName)
{
    // ADocumento "itbi" gives the editor ed_itbi and the caption lb_itbi.
    ed_documento =
        AdicionarCombo(QStringLiteral("ed_") + ADocumento, QStringLiteral("lb_") + ADocumento, ARotulo, OpcoesSimNao, lb_documento);
    AdicionarDam();
    AdicionarBotoes(ABotaoEmitir, 120);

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
    // Unlike the document choice, the DAM choice goes back to "S" whenever the dialog is shown.
    ed_dam->SetLetra(QStringLiteral("S"));
    ed_documento->setFocus();
    ed_documento->lineEdit()->selectAll();
}

// Anything but "S", an empty editor included, counts as no.
void TFImprimirDocumento::LerEscolhas() { ImprimirDocumento = ed_documento->Letra() == QLatin1String("S"); }

void TFImprimirDocumento::AvancarFoco(QObject *ADe)
{
    // From the document the focus skips a disabled DAM editor and lands on the first button. A
    // sender not listed here leaves proximo null and the focus where it is.
    const auto de = [&](const TComboLetras *c) { return De(ADe, c); };
    QWidget *proximo = nullptr;
    if (de(ed_documento))
        proximo = ed_dam->isEnabled() ? static_cast<QWidget *>(ed_dam) : RzBitBtn1;
    else if (de(ed_dam))
        proximo = ck_vias_dam;
    else if (ADe == ck_vias_dam)
        proximo = RzBitBtn1;
    if (proximo)
        proximo->setFocus(Qt::TabFocusReason);
}

// Must run before the dialog is shown: FormShow fills in "S" only when the letter is empty, so the
// "N" set here survives.
void PrepararOpcoesEmissao(TFImprimirDocumento &ADialogo, const QString &APermissao, bool AMostrarDocumento)
{
    Tarvik::GlobalContainer().Resolve<Tarvik::IAccessControl>()->VerificarPermissao(APermissao);
    ADialogo.ed_documento->SetLetra(AMostrarDocumento ? QStringLiteral("S") : QStringLiteral("N"));
}

void EmitirAlvaraComDialogo(IAlvaraService &AServico, int32_t AId, bool AMostrarDocumento,
                            const std::function<bool(TFImprimirAlvara &)> &AExecutar)
{
    TFImprimirAlvara dialogo;
    PrepararOpcoesEmissao(dialogo, TAlvaraService::PermissaoEmitirAlvara, AMostrarDocumento);
    // A supplied AExecutar replaces the modal run, and its result alone decides whether the permit
    // is emitted.
    if (AExecutar ? AExecutar(dialogo) : dialogo.exec() == QDialog::Accepted)
        AServico.EmitirAlvara(AId, dialogo.ImprimirAlvara, dialogo.ImprimirDam, dialogo.DamFolhaSeparada);
}

void EmitirHabiteComDialogo(IHabiteService &AServico, int32_t AId, bool AMostrarDocumento,
                            const std::function<bool(TFImprimirHabite &)> &AExecutar)
{
    TFImprimirHabite dialogo;
    PrepararOpcoesEmissao(dialogo, THabiteService::PermissaoEmitirHabite, AMostrarDocumento);
    if (AExecutar ? AExecutar(dialogo) : dialogo.exec() == QDialog::Accepted)
        AServico.EmitirHabite(AId, dialogo.ImprimirHabite, dialogo.ImprimirDam, dialogo.DamFolhaSeparada);
}

// Follows the same steps as the other two emissions, with the ITBI's own permission and service.
void EmitirITBIComDialogo(IItbiService &AServico, int32_t AId, bool AMostrarDocumento,
                          const std::function<bool(TFImprimirITBI &)> &AExecutar)
{
    TFImprimirITBI dialogo;
    PrepararOpcoesEmissao(dialogo, TItbiService::PermissaoEmitirItbi, AMostrarDocumento);
    if (AExecutar ? AExecutar(dialogo) : dialogo.exec() == QDialog::Accepted)
        AServico.EmitirITBI(AId, dialogo.ImprimirItbi, dialogo.ImprimirDam, dialogo.DamFolhaSeparada);
}
