#pragma once
// The integrity hashes of the access-control rows. The access control checks them at login and
// the migrations write them; both take them from here, so a row written by one verifies with the
// other. Each is the salted MD5 (TEncryptionUtils::Md5_CHAVE_PRIVADA) of the row's values joined
// without separator.

#include "Tarvik.Security.Interfaces.h"

#include <QString>

#include <cstdint>

namespace Tarvik {

// The hashed values of a user row. Columns a database does not have yet stay empty: so the
// hash of an older row layout is the same function with those values left out.
struct RUsuarioHash {
    QString Usuario;
    QString Email;
    QString Fone;
    QString Senha;
    QString Grupos;
    QString Situacao;
    QString ProximoAcesso;
    QString AlterarSenha;
};

class TSecurityHash {
public:
    // Login, e-mail, telephone, password digest, groups text, situation, next-access flag and
    // password-change flag, in this order.
    static QString CalcularHashUsuario(const RUsuarioHash &AUsuario);
    static QString CalcularHashUsuario(const IUser &AUsuario);
    // Group, name and administrative flag.
    static QString CalcularHashGrupo(const QString &AGrupo, const QString &ANome, const QString &AAdministrativo);
    // The decimal id followed by group and key.
    static QString CalcularHashPermissao(int32_t AId, const QString &AGrupo, const QString &AItem);
};

} // namespace Tarvik
