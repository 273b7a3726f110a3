/*
 * Resolves who is calling and reads claims from that identity, then offers guards that turn a
 * missing or expired identity into HTTP 401. The getters go through one helper, which looks the
 * caller up afresh on each call, so no state is kept here.
 */
#include "Tarvik.XData.Server.UserClaimOperation.h"

#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.Job.h"
#include "Tarvik.XData.Server.Module.h"

namespace Tarvik {

namespace {

// An absent caller, claim or name gives an undefined value, which the getters turn into an empty
// string or false. Nothing is converted: an "id" sent as the number 42 reads as empty.
QJsonValue member(const QString &claim, const QString &name)
{
    const auto user = TUserClaimOperation::GetCurrentUser();
    if (!user)
        return {};
    return user->value(claim).toObject().value(name);
}

} // namespace

std::shared_ptr<const QJsonObject> TUserClaimOperation::GetCurrentUser()
{
    // A job context decides alone: a job without a user gives null, even with a request context
    // present.
    if (const TXDataJobOperationContext *job = TXDataJobOperationContext::Current())
        return job->Request().User;
    if (const TXDataOperationContext *request = TXDataOperationContext::Current())
        return request->Request().User;
    return nullptr;
}

QString TUserClaimOperation::GetUsuarioId()
{
    return member(QStringLiteral("usuario"), QStringLiteral("id")).toString();
}

QString TUserClaimOperation::GetUsuarioNome()
{
    return member(QStringLiteral("usuario"), QStringLiteral("nome")).toString();
}

QString TUserClaimOperation::GetEmpresaLicenciadaId()
{
    return member(QStringLiteral("empresa"), QStringLiteral("id")).toString();
}

QString TUserClaimOperation::GetEmpresaLicenciadaSlug()
{
    return member(QStringLiteral("empresa"), QStringLiteral("slug")).toString();
}

bool TUserClaimOperation::IsSuporte()
{
    return member(QStringLiteral("usuario"), QStringLiteral("suporte")).toBool();
}

bool TUserClaimOperation::IsAdministrador()
{
    // Administrator rights sit under "empresa", unlike the support flag under "usuario".
    return member(QStringLiteral("empresa"), QStringLiteral("administrador")).toBool();
}

void TUserClaimOperation::RejectAnonymousAccess()
{
    if (!GetCurrentUser())
        throw EXDataHttpError(401, QStringLiteral("É necessário estar logado"));
}

void TUserClaimOperation::RejectExpiredJwt()
{
    const auto user = GetCurrentUser();
    // An anonymous caller passes here; RejectAnonymousAccess is the guard for that.
    if (user && TJwt::IsExpired(*user))
        throw EXDataHttpError(401, QStringLiteral("Expired Token"));
}

} // namespace Tarvik
