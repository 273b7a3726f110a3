#pragma once
// "Opções de Impressão" of an ITBI's emission: print the declaration, print the DAM, DAM copies on separate
// sheets (the shared document dialog, under this document's names).

#include "UFImprimirDocumento.h"

#include "DataService.Interfaces.Documentos.h"

class TFImprimirITBI : public TFImprimirDocumento {
    Q_OBJECT
public:
    explicit TFImprimirITBI(QWidget *AParent = nullptr)
        : TFImprimirDocumento(AParent, QStringLiteral("FImprimirITBI"), QStringLiteral("itbi"), QStringLiteral("Declaração de ITBI:"),
                              QStringLiteral("Emitir ITBI"))
    {
    }

    bool &ImprimirItbi = ImprimirDocumento;
    QLabel *&lb_itbi = lb_documento;
    TComboLetras *&ed_itbi = ed_documento;
};

// The emission of document AId as its screens offer it: the print options asked first (the
// document preset to "S" when AMostrarDocumento, from its own workspace), then, confirmed, the
// service's emission with them. AExecutar runs the dialog (modally when empty).
void EmitirITBIComDialogo(IItbiService &AServico, int32_t AId, bool AMostrarDocumento,
                          const std::function<bool(TFImprimirITBI &)> &AExecutar = {});
