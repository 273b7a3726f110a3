#pragma once
// The IPTU functions of a fiscal year that need no calculation context.

#include <QString>

class TFuncoesCalculoIPTU {
public:
    // The default formula of a kind ("VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP", any
    // case) followed by CR LF; empty text for any other kind.
    static QString getFormulaPadrao(const QString &tipo_formula);
};
