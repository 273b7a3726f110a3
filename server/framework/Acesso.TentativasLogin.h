#pragma once
// Failed logins, counted in the access-control database (so every server of the back end sees
// them) per account name and per client address. Reaching the setting's number of failures within
// LoginLockMinutes locks the name (or the address) for LoginLockMinutes; a good login clears the
// name's count. Names are kept as the SHA-256 of their lower-case text, known or not alike.

#include "Tarvik.Persistence.Connection.h"

#include <QString>

namespace Tarvik::Acesso {

class TTentativasLogin {
public:
    explicit TTentativasLogin(IDBConnectionPtr AConnection);

    // Seconds until the name and the address may both try again; 0 when neither is locked.
    int SegundosBloqueado(const QString &Login, const QString &Ip);
    void RegistrarFalha(const QString &Login, const QString &Ip);
    void RegistrarSucesso(const QString &Login);

    // Creates the table where it is missing.
    static void CreateSchema(const IDBConnectionPtr &AConnection);

private:
    IDBConnectionPtr FConnection;
};

} // namespace Tarvik::Acesso
