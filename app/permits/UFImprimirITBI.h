#pragma once
// "Opções de Impressão" of an ITBI's emission: print the declaration, print the DAM, DAM copies on separate
// sheets (the shared document dialog, under this document's names).

#include "UFImprimirDocumento.h"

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
