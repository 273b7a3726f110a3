#pragma once
// The login of the user working in this process, written into the USUARIO columns of what the
// services record. The login sets it; empty before anyone logged in.

#include <QString>

class TUsuarioLogado {
public:
    static QString Login();
    static void Definir(const QString &ALogin);
};
