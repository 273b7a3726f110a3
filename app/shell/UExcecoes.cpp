/*
 * Composes the Portuguese texts of the permission and login exceptions at construction and hands
 * them to the base class, which carries the finished message.
 */
#include "UExcecoes.h"

EPermissionDenied::EPermissionDenied(const QString &Id, const QString &Item)
    : EAccesControlException(QStringLiteral("Você não tem permissão para executar essa ação!\rIdentificador: ") + Id +
                             QStringLiteral("\rItem: ") + Item)
{
}

ELoginException::ELoginException(const QString &AUsuario, const QString &Msg)
    : EBaseException(QStringLiteral("Usuário: ") + AUsuario + QStringLiteral(". ") + Msg)
{
}

// Only the user name enters the text.
EInvalidUserOrPassword::EInvalidUserOrPassword(const QString &AUsuario)
    : ELoginException(AUsuario, QStringLiteral("Usuário/senha inválido!"))
{
}
