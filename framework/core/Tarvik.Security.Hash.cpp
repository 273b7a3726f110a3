/*
 * Joins the fields of a user, group or permission row into one string and hashes it with
 * Md5_CHAVE_PRIVADA. The order of the fields is part of the stored format: changing it makes
 * existing rows stop matching.
 */
#include "Tarvik.Security.Hash.h"

#include "Tarvik.Utils.Encryption.h"

namespace Tarvik {

QString TSecurityHash::CalcularHashUsuario(const RUsuarioHash &AUsuario)
{
    return TEncryptionUtils::Md5_CHAVE_PRIVADA(AUsuario.Usuario + AUsuario.Email + AUsuario.Fone + AUsuario.Senha +
                                               AUsuario.Grupos + AUsuario.Situacao + AUsuario.ProximoAcesso +
                                               AUsuario.AlterarSenha);
}

QString TSecurityHash::CalcularHashUsuario(const IUser &AUsuario)
{
    // The initializers are positional, so they must follow the field order of RUsuarioHash.
    return CalcularHashUsuario(RUsuarioHash{AUsuario.getUsuario(), AUsuario.getEmail(), AUsuario.getFone(),
                                            AUsuario.getSenha(), AUsuario.getGrupos(), AUsuario.getSituacao(),
                                            AUsuario.getProximoAcesso(), AUsuario.getAlterarSenha()});
}

QString TSecurityHash::CalcularHashGrupo(const QString &AGrupo, const QString &ANome, const QString &AAdministrativo)
{
    return TEncryptionUtils::Md5_CHAVE_PRIVADA(AGrupo + ANome + AAdministrativo);
}

QString TSecurityHash::CalcularHashPermissao(int32_t AId, const QString &AGrupo, const QString &AItem)
{
    // Id 7, group "ADM" and item "X" are hashed as "7ADMX".
    return TEncryptionUtils::Md5_CHAVE_PRIVADA(QString::number(AId) + AGrupo + AItem);
}

} // namespace Tarvik
