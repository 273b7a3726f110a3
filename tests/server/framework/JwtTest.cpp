// Tokens, the access middlewares and the claim readers, in process.

#include "ServerTestSupport.h"

#include "Tarvik.Middleware.Cors.h"
#include "Tarvik.Middleware.Jwt.h"
#include "Tarvik.Middleware.RejectAnonymousAccess.h"
#include "Tarvik.Middleware.RejectExpiredJwt.h"
#include "Tarvik.Middleware.UsuarioCredenciadoNaEmpresa.h"
#include "Tarvik.Middleware.UsuarioSuporteOuAdministrador.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QThread>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

const QByteArray secret = "0123456789abcdef0123456789abcdef";

QByteArray b64(const QByteArray &text)
{
    // Compact tokens use the URL alphabet without padding, so an encoded part holds no '+', '/' or
    // '=', and no '.' that could be taken for a separator.
    return text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Signs "header.payload" with HMAC-SHA256 whatever algorithm the header names. A token with an
// HS512 header therefore still carries a correct HS256 signature, and its refusal must come from
// the header and not from the signature.
QByteArray signedWith(const QByteArray &header, const QByteArray &payload, const QByteArray &key = secret)
{
    const QByteArray input = b64(header) + '.' + b64(payload);
    return input + '.' + b64(QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256));
}

// Holds copies of what the middleware left behind, since the request and response it worked on end
// with run. User is what the next handler saw and stays null when the request was not passed on.
struct TOutcome {
    bool Passed = false;
    int Status = 200;
    QByteArray Body;
    QString ContentType;
    std::shared_ptr<const QJsonObject> User;
};

TOutcome run(IHttpServerMiddleware &middleware, const QString &method, std::shared_ptr<const QJsonObject> user,
             const THttpHeaders &headers = {})
{
    THttpRequest request;
    request.Method = method;
    request.Headers = headers;
    request.User = std::move(user);
    THttpResponse response;
    THttpContext context{request, response};
    TOutcome outcome;
    // The lambda takes the place of the rest of the chain. It reads the user from the context it
    // receives, not from the argument of run, because the JWT middleware puts the caller there
    // itself.
    middleware.ProcessRequest(context, [&](THttpContext &next) {
        outcome.Passed = true;
        outcome.User = next.Request.User;
    });
    outcome.Status = response.StatusCode();
    outcome.Body = response.Content();
    outcome.ContentType = response.Header(QStringLiteral("Content-Type"));
    return outcome;
}

std::shared_ptr<const QJsonObject> claims(const char *json)
{
    // Text that does not parse would give an empty object here, not a null pointer, so it would
    // count as a caller without claims.
    return std::make_shared<const QJsonObject>(QJsonDocument::fromJson(json).object());
}

} // namespace

TEST(Jwt, SignedTokensVerifyAndAnythingElseIsRefused)
{
    // This exp is the first second of the year 2100 in UTC, so expiry plays no part in the test.
    const QByteArray payload = "{\"usuario\":{\"id\":\"u1\"},\"exp\":4102444800}";
    const QByteArray token = TJwt::Sign(payload, secret);
    EXPECT_EQ(token.split('.')[0], b64("{\"alg\":\"HS256\",\"typ\":\"JWT\"}"));
    EXPECT_EQ(token.split('.')[1], b64(payload));
    EXPECT_EQ(TJwt::Verify(token, secret).value(QStringLiteral("usuario")).toObject().value(QStringLiteral("id")).toString(),
              QStringLiteral("u1"));

    QByteArray changed = token;
    // Changes the fifth character of the payload and keeps the old signature. Here 'c' becomes
    // 'A'; the choice between 'A' and 'B' guarantees a different character whatever stood there.
    changed[token.indexOf('.') + 5] = changed[token.indexOf('.') + 5] == 'A' ? 'B' : 'A';
    // Each token breaks one rule and otherwise stays as valid as it can, so that no other check
    // hides the one being tested. The "alg none" token ends in a dot and so has three parts with
    // an empty signature, whereas "two parts" has no signature part at all.
    const std::pair<const char *, QByteArray> refused[] = {
        {"other secret", TJwt::Sign(payload, QByteArray(32, 'x'))},
        {"payload changed", changed},
        {"alg none", b64("{\"alg\":\"none\"}") + '.' + b64(payload) + '.'},
        {"alg HS512", signedWith("{\"alg\":\"HS512\"}", payload)},
        {"header not json", signedWith("alg", payload)},
        {"payload not an object", signedWith("{\"alg\":\"HS256\"}", "[1]")},
        {"exp not a number", signedWith("{\"alg\":\"HS256\"}", "{\"exp\":\"1\"}")},
        {"two parts", b64("{\"alg\":\"HS256\"}") + '.' + b64(payload)},
        {"padded", token + "="},
        {"not base64url", "a+b.c/d.e"},
    };
    for (const auto &[name, bad] : refused)
        EXPECT_THROW(TJwt::Verify(bad, secret), EJwtInvalid) << name;
}

TEST(Jwt, ExpiryIsStrictlyLaterThanExpToTheMillisecond)
{
    // The clock only moves forward, so now - 1 stays in the past, and the 60 seconds of the last
    // case leave the test time to run. An exp of 0 counts as expired and must not be confused with
    // a missing exp, which means no expiry.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const std::pair<QJsonObject, bool> cases[] = {
        {QJsonObject{}, false},
        {QJsonObject{{QStringLiteral("exp"), 0}}, true},
        {QJsonObject{{QStringLiteral("exp"), double(now - 1)}}, true},
        {QJsonObject{{QStringLiteral("exp"), double(now + 60)}}, false},
    };
    for (const auto &[claimSet, expired] : cases)
        EXPECT_EQ(TJwt::IsExpired(claimSet), expired) << QJsonDocument(claimSet).toJson().constData();
}

TEST(AccessMiddlewares, JwtMiddlewareSetsTheCallerOrRefuses)
{
    TJwtMiddleware jwt(secret);
    const QByteArray valid = TJwt::Sign(QByteArray("{\"usuario\":{\"id\":\"u1\"}}"), secret);
    // Signed with the right secret, so the refusal further down can only be about time: exp 1 is
    // one second after the epoch.
    const QByteArray expired = TJwt::Sign(QByteArray("{\"exp\":1}"), secret);
    auto bearer = [](const QByteArray &token) {
        return THttpHeaders{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + QString::fromLatin1(token)}};
    };
    // Without a bearer token the request goes on without a caller. Refusing anonymous requests is
    // left to another middleware, and a different authorization scheme is treated the same way.
    EXPECT_TRUE(run(jwt, QStringLiteral("GET"), nullptr).Passed);
    EXPECT_FALSE(run(jwt, QStringLiteral("GET"), nullptr).User);
    EXPECT_TRUE(run(jwt, QStringLiteral("GET"), nullptr, {{QStringLiteral("Authorization"), QStringLiteral("Basic eDp5")}}).Passed);
    const TOutcome ok = run(jwt, QStringLiteral("GET"), nullptr, bearer(valid));
    // Stops the test here on failure, because the next line dereferences User.
    ASSERT_TRUE(ok.Passed && ok.User);
    EXPECT_EQ(ok.User->value(QStringLiteral("usuario")).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("u1"));
    const TOutcome invalid = run(jwt, QStringLiteral("GET"), nullptr, bearer(TJwt::Sign(QByteArray("{}"), "outro-segredo")));
    EXPECT_FALSE(invalid.Passed);
    EXPECT_EQ(invalid.Status, 401);
    EXPECT_EQ(invalid.Body, QByteArray("Invalid Token"));
    EXPECT_EQ(invalid.ContentType, QStringLiteral("text/plain"));
    const TOutcome old = run(jwt, QStringLiteral("GET"), nullptr, bearer(expired));
    EXPECT_EQ(old.Status, 401);
    EXPECT_EQ(old.Body, QByteArray("Expired Token"));
}

TEST(AccessMiddlewares, JwtMiddlewareTakesAVerifiedTokenAgainOnlyAsSentAndUntilItExpires)
{
    // One thread, as a kept-alive connection's requests: each step after the one before it.
    TJwtMiddleware jwt(secret);
    // The same token must fail here although jwt has already accepted it: an acceptance counts
    // only for the secret it was verified with.
    TJwtMiddleware other(QByteArray(32, 'x'));
    const QByteArray valid = TJwt::Sign(QByteArray("{\"usuario\":{\"id\":\"u1\"}}"), secret);
    QByteArray changed = valid;
    changed[valid.indexOf('.') + 3] = changed[valid.indexOf('.') + 3] == 'A' ? 'B' : 'A';
    QByteArray resigned = valid;
    // Alters the last character but one on purpose. A 32-byte signature takes 43 base64url
    // characters, and the last of them carries only 4 significant bits, so a change there could
    // decode to the same bytes.
    resigned[resigned.size() - 2] = resigned[resigned.size() - 2] == 'A' ? 'B' : 'A';
    // The next whole second keeps the wait at the end short, while the token is still valid when
    // the steps run.
    const qint64 nextSecond = QDateTime::currentSecsSinceEpoch() + 1;
    const QByteArray expiring = TJwt::Sign(QStringLiteral("{\"exp\":%1}").arg(nextSecond).toLatin1(), secret);
    struct TStep {
        const char *Name;
        TJwtMiddleware *Middleware;
        QByteArray Token;
        int Status;
        const char *Body;
    };
    // The order matters: each refusal is followed by the valid token again, which shows that a
    // refused token neither replaces nor spoils an earlier acceptance. The expiring token comes
    // last, so that its acceptance is the latest one when its time runs out.
    const TStep steps[] = {
        {"valid", &jwt, valid, 200, ""},
        {"valid again", &jwt, valid, 200, ""},
        {"same token, other secret", &other, valid, 401, "Invalid Token"},
        {"valid after the other secret", &jwt, valid, 200, ""},
        {"payload changed", &jwt, changed, 401, "Invalid Token"},
        {"signature changed", &jwt, resigned, 401, "Invalid Token"},
        {"valid after refusals", &jwt, valid, 200, ""},
        {"expiring, still valid", &jwt, expiring, 200, ""},
    };
    for (const TStep &step : steps) {
        const TOutcome outcome = run(*step.Middleware, QStringLiteral("GET"), nullptr,
                                     {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + QString::fromLatin1(step.Token)}});
        EXPECT_EQ(outcome.Status, step.Status) << step.Name;
        EXPECT_EQ(outcome.Body, QByteArray(step.Body)) << step.Name;
        EXPECT_EQ(outcome.Passed, step.Status == 200) << step.Name;
        // Only the valid token names a usuario; the expiring one carries nothing but exp.
        if (step.Status == 200 && step.Token == valid && outcome.User)
            EXPECT_EQ(outcome.User->value(QStringLiteral("usuario")).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("u1"));
    }
    // The same token, once its time is over.
    while (QDateTime::currentMSecsSinceEpoch() <= nextSecond * 1000)
        QThread::msleep(50);
    // The loop above ends at the first moment strictly later than exp in milliseconds. This token
    // was accepted a moment ago, so the refusal shows that exp is checked again on every use.
    const TOutcome expired = run(jwt, QStringLiteral("GET"), nullptr,
                                 {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + QString::fromLatin1(expiring)}});
    EXPECT_EQ(expired.Status, 401);
    EXPECT_EQ(expired.Body, QByteArray("Expired Token"));
}

TEST(AccessMiddlewares, GuardsRefuseAsTheirTableSays)
{
    TRejectExpiredJwtMiddleware expired;
    TRejectAnonymousAccessMiddleware anonymous;
    TUsuarioCredenciadoNaEmpresaMiddleware company(QStringLiteral("demo"));
    TUsuarioSuporteOuAdministradorMiddleware support;
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 60;
    // The table keeps a bare pointer into this array, so it must stay alive and unchanged until
    // the loop is done.
    const QByteArray future = "{\"exp\":" + QByteArray::number(later) + "}";
    struct Case {
        const char *Name;
        IHttpServerMiddleware *Middleware;
        const char *Method;
        const char *Claims; // null: anonymous
        int Status;         // 200: passed on
        QByteArray Body;
    };
    // A missing identity gives 401 and an identity without the needed right gives 403. OPTIONS
    // passes the last three guards without a caller, but the expiry guard looks at exp whatever
    // the method is. The support cases leave out usuario and empresa one at a time to tell the two
    // messages apart, and either flag set to true is enough to pass. The body "Unauthorized " ends
    // in a space, which the exact comparison needs.
    const Case cases[] = {
        {"expired: no identity", &expired, "GET", nullptr, 200, {}},
        {"expired: no exp", &expired, "GET", "{}", 200, {}},
        {"expired: exp 0", &expired, "GET", "{\"exp\":0}", 401, "Expired Token"},
        {"expired: in the future", &expired, "GET", future.constData(), 200, {}},
        {"expired: OPTIONS too", &expired, "OPTIONS", "{\"exp\":1}", 401, "Expired Token"},
        {"anonymous: refused", &anonymous, "GET", nullptr, 401, "Unauthorized "},
        {"anonymous: OPTIONS passes", &anonymous, "OPTIONS", nullptr, 200, {}},
        {"anonymous: caller passes", &anonymous, "GET", "{}", 200, {}},
        {"company: same slug", &company, "GET", "{\"empresa\":{\"slug\":\"demo\"}}", 200, {}},
        {"company: no token", &company, "GET", nullptr, 401, "Unauthorized "},
        {"company: no empresa", &company, "GET", "{}", 403, "Usuário não credenciado na empresa"},
        {"company: letter case", &company, "GET", "{\"empresa\":{\"slug\":\"Demo\"}}", 403, "Usuário não credenciado na empresa"},
        {"company: empty slug", &company, "GET", "{\"empresa\":{\"slug\":\"\"}}", 403, "Usuário não credenciado na empresa"},
        {"company: empresa not an object", &company, "GET", "{\"empresa\":\"demo\"}", 403, "Usuário não credenciado na empresa"},
        {"company: OPTIONS passes", &company, "OPTIONS", nullptr, 200, {}},
        {"support: no token", &support, "GET", nullptr, 401, "Unauthorized "},
        {"support: no usuario", &support, "GET", "{\"empresa\":{}}", 403, "Usuário não presente no token"},
        {"support: no empresa", &support, "GET", "{\"usuario\":{}}", 403, "Usuário sem informações de credenciamento"},
        {"support: usuario not an object", &support, "GET", "{\"usuario\":1,\"empresa\":{}}", 403, "Usuário não presente no token"},
        {"support: suporte", &support, "GET", "{\"usuario\":{\"suporte\":true},\"empresa\":{}}", 200, {}},
        {"support: administrador", &support, "GET", "{\"usuario\":{},\"empresa\":{\"administrador\":true}}", 200, {}},
        {"support: neither", &support, "GET",
         "{\"usuario\":{\"suporte\":false},\"empresa\":{\"administrador\":false}}", 403, "Permissão negada"},
        {"support: OPTIONS passes", &support, "OPTIONS", nullptr, 200, {}},
    };
    for (const Case &c : cases) {
        const TOutcome outcome =
            run(*c.Middleware, QString::fromLatin1(c.Method), c.Claims ? claims(c.Claims) : nullptr);
        EXPECT_EQ(outcome.Passed, c.Status == 200) << c.Name;
        EXPECT_EQ(outcome.Status, c.Status) << c.Name;
        EXPECT_EQ(outcome.Body, c.Body) << c.Name;
        // A request that was passed on has no refusal text, so only refusals have a content type
        // to check.
        if (c.Status != 200)
            EXPECT_EQ(outcome.ContentType, QStringLiteral("text/plain")) << c.Name;
    }
}

TEST(AccessMiddlewares, CorsAddsTheOriginUnlessSet)
{
    TCorsMiddleware cors;
    THttpRequest request;
    THttpResponse plain, preset;
    THttpContext first{request, plain};
    cors.ProcessRequest(first, [](THttpContext &) {});
    THttpContext second{request, preset};
    // This handler sets an origin of its own after the middleware has already been entered. The
    // default must give way to it, so it can only be decided once the handlers are done.
    cors.ProcessRequest(second, [](THttpContext &next) {
        next.Response.SetHeader(QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("https://a.gov.br"));
    });
    EXPECT_FALSE(plain.HasHeader(QStringLiteral("access-control-allow-origin"))); // only when sent
    // Running the hooks by hand takes the place of sending the response. The header was set in
    // mixed case and is read in lower case, as header names ignore case.
    plain.RunHeaderHooks();
    preset.RunHeaderHooks();
    EXPECT_EQ(plain.Header(QStringLiteral("access-control-allow-origin")), QStringLiteral("*"));
    EXPECT_EQ(preset.Header(QStringLiteral("access-control-allow-origin")), QStringLiteral("https://a.gov.br"));
}

namespace {

// A module that is never served: it gives the readers a request to look at.
class TClaimsModule : public TTarvikXDataServerModule {
public:
    // The null pool is enough because the readers only look at the request and use no database.
    TClaimsModule()
        : TTarvikXDataServerModule(QString(), QStringLiteral("Claims"), QStringLiteral("http://+:1/claims"), nullptr,
                                   QStringLiteral("Claims"), {})
    {
    }
};

} // namespace

TEST(UserClaims, ReadersSeeTheRequestCallerOrNothing)
{
    TClaimsModule module;
    THttpRequest request;
    THttpResponse response;
    THttpContext context{request, response};

    EXPECT_EQ(TUserClaimOperation::GetUsuarioId(), QString()); // outside a request
    {
        // Makes the request visible to the static readers for as long as this block lasts.
        TXDataOperationContext operation(module, context);
        EXPECT_EQ(TUserClaimOperation::GetUsuarioId(), QString());
        EXPECT_EQ(TUserClaimOperation::GetEmpresaLicenciadaSlug(), QString());
        EXPECT_FALSE(TUserClaimOperation::IsSuporte());
        EXPECT_FALSE(TUserClaimOperation::IsAdministrador());
        // Without a caller there is no exp to judge, so this check lets the request through; only
        // the next one refuses it.
        EXPECT_NO_THROW(TUserClaimOperation::RejectExpiredJwt());
        try {
            TUserClaimOperation::RejectAnonymousAccess();
            ADD_FAILURE() << "anonymous caller accepted";
        } catch (const EXDataHttpError &e) {
            EXPECT_EQ(e.StatusCode(), 401);
            EXPECT_EQ(e.Message(), QStringLiteral("É necessário estar logado"));
        }

        // The context refers to this request and does not copy it, so a caller assigned now is
        // seen by the readers at once. Its exp of 1 is long past: the anonymous check accepts this
        // caller while the expiry check throws, which shows that the two are independent.
        request.User = claims("{\"usuario\":{\"id\":\"u1\",\"nome\":\"Ana\",\"suporte\":true},"
                              "\"empresa\":{\"id\":\"e1\",\"slug\":\"demo\",\"administrador\":true},\"exp\":1}");
        EXPECT_EQ(TUserClaimOperation::GetUsuarioId(), QStringLiteral("u1"));
        EXPECT_EQ(TUserClaimOperation::GetUsuarioNome(), QStringLiteral("Ana"));
        EXPECT_EQ(TUserClaimOperation::GetEmpresaLicenciadaId(), QStringLiteral("e1"));
        EXPECT_EQ(TUserClaimOperation::GetEmpresaLicenciadaSlug(), QStringLiteral("demo"));
        EXPECT_TRUE(TUserClaimOperation::IsSuporte());
        EXPECT_TRUE(TUserClaimOperation::IsAdministrador());
        EXPECT_NO_THROW(TUserClaimOperation::RejectAnonymousAccess());
        EXPECT_THROW(TUserClaimOperation::RejectExpiredJwt(), EXDataHttpError);

        // Claims of an unexpected shape, here a text and an array in place of objects, read as
        // absent and raise no error.
        request.User = claims("{\"usuario\":\"u1\",\"empresa\":[1]}");
        EXPECT_EQ(TUserClaimOperation::GetUsuarioId(), QString());
        EXPECT_FALSE(TUserClaimOperation::IsAdministrador());
    }
    // The request still has its user, but the operation context ended with the block, so the
    // readers find nothing.
    EXPECT_FALSE(TUserClaimOperation::GetCurrentUser());
}
