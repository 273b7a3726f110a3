#pragma once
// "Opções de Impressão" of a business permit's emission: print the permit, print the DAM, DAM copies on separate
// sheets (the shared document dialog, under this document's names).

#include "UFImprimirDocumento.h"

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
