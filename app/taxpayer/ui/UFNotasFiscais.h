#pragma once
// "Notas Fiscais": the workspace of the stand-alone service invoices. Lists the invoices of the
// current month with their parties and taxes, counts the listed ones by status and starts every
// action on an invoice: new, duplicate, edit or view (in the form registered for TNotaFiscal),
// emit, cancel or undo a cancellation, filter, locate and export.

#include "Tarvik.UI.Base.Documentos.h"

#include <QString>

class TFNotasFiscais : public Tarvik::TFTarvikUIBaseDocumentos {
    Q_OBJECT
public:
    explicit TFNotasFiscais(QWidget *AParent = nullptr);

    // The registry form the workspace opens the invoices in.
    static const QString FormularioNota;
    static QString SqlNotas();

    // The button undoes the cancellation of a cancelled invoice; the menu item always cancels.
    void CancelarOuDesfazer();

protected:
    // The cancel button is enabled on any row and reads "Desfazer Cancelamento" on a cancelled one.
    void HabilitarBotoes() override;
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
};
