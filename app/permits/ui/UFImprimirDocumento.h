#pragma once
// "Opções de Impressão" of a document's emission (business permit, occupancy permit, ITBI): print
// the document, print the DAM, DAM copies on separate sheets. The emission may preset the
// document's editor before showing it modally; on OK it reads the three answers. Each document's
// dialog gives its editor's name, caption and button text, and names the members its own way.

#include "UFOpcoesImpressaoDocumento.h"

#include <functional>

class TFImprimirDocumento : public TFOpcoesImpressaoDocumento {
    Q_OBJECT
public:
    // ADocumento names the editor "ed_" + ADocumento and its caption "lb_" + ADocumento.
    TFImprimirDocumento(QWidget *AParent, const QString &AObjectName, const QString &ADocumento, const QString &ARotulo,
                        const QString &ABotaoEmitir);

    // The document's choice, set by the emit button.
    bool ImprimirDocumento = false;

    QLabel *lb_documento;
    TComboLetras *ed_documento;

protected:
    void FormShow() override;
    void LerEscolhas() override;

private:
    void AvancarFoco(QObject *ADe) override;
};

// Before a document's emission: the emission permission APermissao, then the dialog's document
// choice preset to "S" when AMostrarDocumento, else "N".
void PrepararOpcoesEmissao(TFImprimirDocumento &ADialogo, const QString &APermissao, bool AMostrarDocumento);
