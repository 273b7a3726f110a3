#pragma once
// "Opções de Impressão" of an occupancy permit's emission: print the permit, print the DAM, DAM copies on separate
// sheets (the shared document dialog, under this document's names).

#include "UFImprimirDocumento.h"

#include "DataService.Interfaces.Documentos.h"

class TFImprimirHabite : public TFImprimirDocumento {
    Q_OBJECT
public:
    explicit TFImprimirHabite(QWidget *AParent = nullptr)
        : TFImprimirDocumento(AParent, QStringLiteral("FImprimirHabite"), QStringLiteral("habite"), QStringLiteral("Habite-se.........:"),
                              QStringLiteral("Emitir Habite-se"))
    {
    }

    bool &ImprimirHabite = ImprimirDocumento;
    QLabel *&lb_habite = lb_documento;
    TComboLetras *&ed_habite = ed_documento;
};

// The emission of document AId as its screens offer it: the print options asked first (the
// document preset to "S" when AMostrarDocumento, from its own workspace), then, confirmed, the
// service's emission with them. AExecutar runs the dialog (modally when empty).
void EmitirHabiteComDialogo(IHabiteService &AServico, int32_t AId, bool AMostrarDocumento,
                            const std::function<bool(TFImprimirHabite &)> &AExecutar = {});
