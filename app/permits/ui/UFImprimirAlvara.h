#pragma once
// "Opções de Impressão" of a business permit's emission: print the permit, print the DAM, DAM copies on separate
// sheets (the shared document dialog, under this document's names).

#include "UFImprimirDocumento.h"

#include "DataService.Interfaces.Documentos.h"

class TFImprimirAlvara : public TFImprimirDocumento {
    Q_OBJECT
public:
    explicit TFImprimirAlvara(QWidget *AParent = nullptr)
        : TFImprimirDocumento(AParent, QStringLiteral("FImprimirAlvara"), QStringLiteral("alvara"), QStringLiteral("Alvará............:"),
                              QStringLiteral("Emitir Alvará"))
    {
    }

    bool &ImprimirAlvara = ImprimirDocumento;
    QLabel *&lb_alvara = lb_documento;
    TComboLetras *&ed_alvara = ed_documento;
};

// The emission of document AId as its screens offer it: the print options asked first (the
// document preset to "S" when AMostrarDocumento, from its own workspace), then, confirmed, the
// service's emission with them. AExecutar runs the dialog (modally when empty).
void EmitirAlvaraComDialogo(IAlvaraService &AServico, int32_t AId, bool AMostrarDocumento,
                            const std::function<bool(TFImprimirAlvara &)> &AExecutar = {});
