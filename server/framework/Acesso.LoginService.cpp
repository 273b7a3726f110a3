/*
 * Signs users in and runs the self-service side of their accounts: choosing a company,
 * registering, and changing or recovering a password. Login and EscolherEmpresa both end in
 * GerarToken, which builds the claims, signs them and writes the access history. Registration and
 * recovery each take two calls: the first stores a request and mails a token made from its id and
 * a secret, the second takes both back and acts on them. Calls that need no token are held back by
 * limitarTentativas, or by the failure count in Login. RegisterLoginService has to run first,
 * since it publishes the routes that turn JSON arguments into these calls.
 */
#include "Acesso.LoginService.h"

#include "Acesso.Notificacao.h"
#include "Acesso.TentativasLogin.h"
#include "Acesso.TokenUtils.h"
#include "Config.DataService.h"
#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.Utils.Helpers.h"
#include "Tarvik.Utils.RegularExpressions.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.Job.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.Settings.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

#include <QDateTime>
#include <QThread>

#include <mutex>

namespace Tarvik::Acesso {

namespace {

// Used for the exp claim: 300 minutes times 60 gives 18000 seconds, so a token lasts five hours.
constexpr int minutosValidadeToken = 300;

// Turns a missing context into an exception, so the callers can use the reference without a null
// check. It holds for the thread answering the request; the body of StartJob therefore works from
// its own arguments instead.
TXDataOperationContext &requestContext()
{
    TXDataOperationContext *context = TXDataOperationContext::Current();
    if (!context)
        throw Exception(QStringLiteral("O serviço de login só atende dentro de uma requisição."));
    return *context;
}

// The URL of the request being answered: the module's scheme and port, the host the client
// named (else the configured address), the path.
QString urlDaRequisicao()
{
    TXDataOperationContext &context = requestContext();
    const THttpBaseUrl &base = context.Module().Url();
    QString host = context.Request().Header(QStringLiteral("Host")).trimmed();
    // A bracketed IPv6 host has colons of its own, so it is cut after the bracket: "[::1]:8080"
    // has the bracket at index 4 and gives "[::1]". With no closing bracket indexOf gives -1, the
    // host becomes empty and the configured address takes over.
    if (host.startsWith(QLatin1Char('['))) {
        host = host.left(host.indexOf(QLatin1Char(']')) + 1);
    } else if (const int colon = host.indexOf(QLatin1Char(':')); colon >= 0) {
        // Drops the port the client named: "servidor:8080" becomes "servidor". The port in the
        // result is the module's own.
        host = host.left(colon);
    }
    if (host.isEmpty())
        host = ServerSettings().Address;
    // The path is filled in last, so a percent sequence in it, such as "%20", is not taken for a
    // placeholder.
    return QStringLiteral("%1://%2:%3%4").arg(base.Scheme, host).arg(base.Port).arg(context.Request().Path);
}

// Counts the call for the client's address and, when given, for the e-mail address; beyond either
// limit answers 429 with Retry-After. Known and unknown addresses are counted alike.
void limitarTentativas(const QString &Email = QString())
{
    const TServerSettings settings = ServerSettings();
    TClientRateLimiter &limitador = TClientRateLimiter::Instance();
    // Take gives the seconds still to wait, or zero when the call may go on. The "conta:" and
    // "email:" prefixes keep the two kinds of key apart in the one shared limiter. The minutes are
    // widened to 64 bits before the multiplication so that a large setting cannot overflow an int.
    int segundos = limitador.Take(QStringLiteral("conta:") + requestContext().Request().RemoteIp,
                                  settings.AccountRequestsPerAddress, qint64(settings.AccountRequestsAddressMinutes) * 60000);
    // A call already refused for its client address does not use up the e-mail address's
    // allowance. A null address, the default, skips this count. Trimming and lower-casing make "
    // Ana@Exemplo " and "ana@exemplo" share one count.
    if (!segundos && !Email.isNull())
        segundos = limitador.Take(QStringLiteral("email:") + Email.trimmed().toLower(), settings.AccountRequestsPerEmail,
                                  qint64(settings.AccountRequestsEmailMinutes) * 60000);
    if (segundos) {
        // Set before the throw, because nothing after it runs.
        requestContext().Response().SetHeader(QStringLiteral("Retry-After"), QString::number(segundos));
        throw EXDataHttpError(429, QStringLiteral("Muitas tentativas. Aguarde alguns minutos e tente novamente."),
                              QStringLiteral("TooManyRequests"));
    }
}

// Records for the operator what the caller is deliberately not told. Messages passed here must not
// contain the e-mail address; without a logger they are dropped.
void registrarSilencioso(const QString &mensagem)
{
    if (const ITkLoggerPtr logger = requestContext().Module().GetLogger())
        logger->Info(mensagem);
}

} // namespace

// Open to callers without a token, so the count comes before the lookup to slow down trying one
// name after another.
bool TLoginService::ExisteUsuario(const QString &Usuario)
{
    limitarTentativas();
    return GetDataService().ExisteUsuario(Usuario);
}

// Unlike ExisteUsuario this needs a signed-in caller: the anonymous operations take care not to
// reveal whether an e-mail address is registered.
bool TLoginService::ExisteEmail(const QString &Email)
{
    TUserClaimOperation::RejectAnonymousAccess();
    return GetDataService().ExisteEmail(Email);
}

// The order matters: the block is checked before the credentials, so a blocked caller learns
// nothing about the password, and the result is then counted as a failure or a success. No company
// is passed on, which leaves the choice to GerarToken.
QString TLoginService::Login(const QString &Login, const QString &Senha, const QString &Sistema)
{
    const QString ip = requestContext().Request().RemoteIp;
    // The thread's pooled connection; no transaction is open around these statements, so each
    // count is stored at once.
    TTentativasLogin controle(requestContext().Module().GetConnectionPool()->GetConnection());
    // Zero means not blocked. Any other value is the wait in seconds and goes out in Retry-After.
    if (const int segundos = controle.SegundosBloqueado(Login, ip)) {
        requestContext().Response().SetHeader(QStringLiteral("Retry-After"), QString::number(segundos));
        throw EXDataHttpError(429, QStringLiteral("Muitas tentativas de acesso sem sucesso. Tente novamente mais tarde."),
                              QStringLiteral("TooManyRequests"));
    }
    std::shared_ptr<TUsuario> usuario;
    try {
        usuario = GetDataService().GetUserFromCredentials(Login, Senha);
    } catch (const EBusinessException &) {
        // Only a business refusal counts as a failed attempt. Exceptions of other types, such as a
        // technical error, pass through uncounted, so they cannot lock a user out.
        controle.RegistrarFalha(Login, ip);
        throw;
    }
    // Comes before GerarToken, so an error while building the token does not undo a correct login.
    controle.RegistrarSucesso(Login);
    return GerarToken(usuario, nullptr, Sistema);
}

// Issues a new token for the named company. The user is taken from the current token's claims, and
// the accreditation is read again from the database, so one withdrawn since that token was issued
// is refused.
QString TLoginService::EscolherEmpresa(const QString &EmpresaId, const QString &Sistema)
{
    TUserClaimOperation::RejectAnonymousAccess();
    TUserClaimOperation::RejectExpiredJwt();
    // GetCredenciamentoByEmpresa compares object addresses, not ids. Company and user must
    // therefore come from the same object manager; a second copy of the same row would match
    // nothing and end in the 401 below.
    const std::shared_ptr<TEmpresaLicenciada> empresa = TEmpresaLicenciadaDataService().Find(QVariant(EmpresaId));
    if (!empresa)
        throw EXDataHttpError(400, QStringLiteral("Empresa não localizada"));
    const std::shared_ptr<TUsuario> usuario = TUsuarioDataService().Find(QVariant(TUserClaimOperation::GetUsuarioId()));
    // An unknown user gives null here and gets the same answer as one with no accreditation or an
    // inactive one.
    const TUsuarioCredenciamento *credenciamento =
        usuario ? usuario->Credenciamentos.GetCredenciamentoByEmpresa(empresa.get()) : nullptr;
    if (!credenciamento || !credenciamento->Ativo)
        throw EXDataHttpError(401, QStringLiteral("Usuário não credenciado na empresa selecionada."));
    return GerarToken(usuario, empresa, Sistema);
}

// The user id comes from the token and not from an argument, so callers can change only their own
// password.
void TLoginService::AlterarSenha(const QString &SenhaAtual, const QString &NovaSenha)
{
    if (!TUserClaimOperation::GetCurrentUser())
        throw EXDataHttpError(401, QStringLiteral("Usuário não autenticado"));
    GetDataService().AlterarSenha(TUserClaimOperation::GetUsuarioId(), SenhaAtual, NovaSenha);
}

// Starts a background job that reports its progress, for support users only, and returns the id by
// which the job is known.
QString TLoginService::StartJob()
{
    TUserClaimOperation::RejectAnonymousAccess();
    if (!TUserClaimOperation::IsSuporte())
        throw EXDataHttpError(403, QStringLiteral("Permissão negada."));
    // Fetched now, while the request context is at hand. The lambda keeps its own shared pointer,
    // so the explorer stays alive for as long as the job needs it.
    const std::shared_ptr<TMappingExplorer> explorer = requestContext().Module().Explorer();
    const std::shared_ptr<TXDataJob> job = TXDataJob::Create([explorer](const TXDataJobArgs &args) {
        // The maximum is set before the count, so progress reads 0 of 5 from the start.
        args.Job.SetWorkCountMax(5);
        args.Job.SetWorkCount(0);
        {
            // The connection goes back to the pool before the waiting starts.
            TUsuarioDataService usuarios(
                std::make_shared<TGenericDAO<TUsuario>>(true, args.Context.GetConnectionPool(), explorer));
            // Reads at most one row and discards it; the query only puts the job's connection and
            // mapping to use.
            usuarios.CreateCriteria().Take(1).List();
        }
        // Five steps of 1000 ms each, so the job takes at least about five seconds and its count
        // goes from 1 to 5.
        for (int passo = 1; passo <= 5; ++passo) {
            QThread::msleep(1000);
            args.Job.SetWorkCount(passo);
        }
    });
    job->Start();
    return job->JobId();
}

// Stores a registration request and mails the token that confirms it. No account exists until
// ConfirmarSolicitacao is called.
void TLoginService::SolicitarCadastro(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao)
{
    limitarTentativas(Solicitacao ? Solicitacao->Email : QStringLiteral(""));
    // The checks below run only for a request with a user name, a name and a well-formed address.
    // Anything else, a null request included, goes straight to SalvarSolicitacao, which has to
    // refuse null by throwing, as the statement after it dereferences the request.
    TUsuarioSolicitacaoCadastroDataService solicitacoes;
    // The user name is checked before the address, and an address already taken is not told: it
    // gets the answer of a new request, with nothing stored and nothing sent.
    if (Solicitacao && !Solicitacao->Usuario.isEmpty() && !Solicitacao->Nome.isEmpty() &&
        TRegularExpressionsUtils::IsEmail(Solicitacao->Email)) {
        if (!TRegularExpressionsUtils::IsUsername(Solicitacao->Usuario))
            throw EBusinessException(QStringLiteral("O nome de usuário informado é inválido."));
        if (solicitacoes.ExisteSolicitacaoPendenteUsuario(Solicitacao->Usuario))
            throw EBusinessException(QStringLiteral("Existe uma solicitação de cadastro pendente para esse usuário."));
        if (GetDataService().ExisteUsuario(Solicitacao->Usuario))
            throw EBusinessException(QStringLiteral("Usuário já cadastrado."));
        // Covers both an address waiting for confirmation and one that already belongs to an
        // account.
        if (solicitacoes.ExisteSolicitacaoPendenteEmail(Solicitacao->Email) || GetDataService().ExisteEmail(Solicitacao->Email)) {
            registrarSilencioso(QStringLiteral("Solicitação de cadastro não registrada: o endereço de e-mail já está em uso."));
            return;
        }
    }
    // The secret returned here is mailed with the request's id; ConfirmarSolicitacao gets the two
    // back as Id and Senha.
    const QString segredo = solicitacoes.SalvarSolicitacao(Solicitacao);
    TNotificacao().EnviarEmailSolicitacaoCadastro(Solicitacao->Email,
                                                  TTokenUtils::TokenBase64SolicitacaoCadastro(Solicitacao->Id, segredo));
}

// Second half of the registration. Senha is the secret from the mailed token, NovaSenha the
// password the person chooses. The account is created only after expiry, earlier confirmation and
// secret have been checked, in that order.
void TLoginService::ConfirmarSolicitacao(const QString &Id, const QString &Senha, const QString &NovaSenha)
{
    limitarTentativas();
    const std::shared_ptr<TUsuarioSolicitacaoCadastro> solicitacao =
        Id.isEmpty() ? nullptr : GetDataService().Manager().Find<TUsuarioSolicitacaoCadastro>(QVariant(Id));
    if (!solicitacao)
        throw EXDataHttpError(400, QStringLiteral("Solicitação não encontrada."));
    // The limit itself still counts as valid: with an expiry of 10:00:00.000 the request passes at
    // that instant and is refused one millisecond later.
    if (QDateTime::currentDateTime() > solicitacao->DataHoraExpiracao)
        throw EXDataHttpError(400, QStringLiteral("Solicitação expirada."));
    if (solicitacao->Confirmado)
        throw EXDataHttpError(400, QStringLiteral("A Solicitação já está confirmada."));
    if (!TUsuarioSolicitacaoCadastroDataService().SegredoConfere(*solicitacao, Senha))
        throw EXDataHttpError(400, QStringLiteral("A senha do token não confere com a senha da solicitação."));
    // Creation comes before the mail, so a failure here means no confirmation is sent.
    GetDataService().CriarUsuario(solicitacao, NovaSenha);
    TNotificacao().EnviarEmailConfirmacaoCadastro(solicitacao->Id, solicitacao->Email);
}

void TLoginService::SolicitarRecuperacaoSenha(const QString &Email)
{
    // A null address is replaced because limitarTentativas would otherwise skip the count per
    // e-mail address.
    limitarTentativas(Email.isNull() ? QStringLiteral("") : Email);
    TRecuperacaoSenhaSolicitada solicitada;
    try {
        // The result pairs the stored request with the code to mail. Only business refusals are
        // hidden from the caller; other errors still surface.
        solicitada = GetDataService().SolicitarRecuperacaoSenha(Email);
    } catch (const EBusinessException &) {
        // An unknown address, an inactive account or one that may not change its password: the
        // answer of a known address, nothing stored, nothing sent.
        registrarSilencioso(QStringLiteral("Recuperação de senha não aberta: nenhuma conta apta para o endereço informado."));
        return;
    }
    TNotificacao().EnviarEmailSolicitacaoRecuperacaoSenha(
        Email, TTokenUtils::TokenBase64RecuperacaoSenha(solicitada.Solicitacao->Id, solicitada.Codigo));
}

void TLoginService::RecuperarSenha(const QString &Id, const QString &Codigo, const QString &NovaSenha)
{
    limitarTentativas();
    // A wrong id or code has to leave this call as an exception, since the result is dereferenced
    // without a null check. Once it returns, the password is already changed.
    const std::shared_ptr<TUsuarioRecuperacaoSenha> recuperacao = GetDataService().RecuperarSenha(Id, Codigo, NovaSenha);
    const TUsuario *usuario = recuperacao->Usuario.Get();
    const TUsuarioEmail *principal = usuario ? usuario->Emails.EmailPrincipal() : nullptr;
    // A missing main address only skips the notice; the recovery stands and the caller gets the
    // normal answer.
    if (!principal) {
        registrarSilencioso(QStringLiteral("Senha recuperada; a conta não tem e-mail principal para a confirmação."));
        return;
    }
    TNotificacao().EnviarEmailConfirmacaoRecuperacaoSenha(principal->Email);
}

// Builds, signs and records a token. With Empresa given, the token is for that company or the call
// fails; with null, a company is picked if possible, and the token is issued without one
// otherwise. Usuario must not be null.
QString TLoginService::GerarToken(const std::shared_ptr<TUsuario> &Usuario, const std::shared_ptr<TEmpresaLicenciada> &Empresa,
                                  const QString &Sistema)
{
    THistoricoAcessoDataService historico;
    TJsonObjectWriter claims;
    // A fresh id makes two tokens differ even when they are issued to the same user within the
    // same second.
    claims.Add(QStringLiteral("jti"), QJsonValue(TUtilsHelper::NewStringGuid36()));
    claims.Add(QStringLiteral("iss"), QJsonValue(urlDaRequisicao()));
    claims.Add(QStringLiteral("iat"), QJsonValue(double(QDateTime::currentSecsSinceEpoch())));
    // Both times are whole seconds since the epoch: an iat of 1700000000 gives an exp of
    // 1700018000. The clock is read twice, so the gap can be a second longer when the two reads
    // straddle a tick.
    claims.Add(QStringLiteral("exp"), QJsonValue(double(QDateTime::currentSecsSinceEpoch() + minutosValidadeToken * 60)));
    claims.Add(QStringLiteral("usuario"), TJsonObjectWriter()
                                              .Add(QStringLiteral("id"), QJsonValue(Usuario->Id))
                                              .Add(QStringLiteral("nome"), QJsonValue(Usuario->Nome))
                                              .Add(QStringLiteral("suporte"), QJsonValue(Usuario->Suporte))
                                              .Text());

    std::shared_ptr<TEmpresaLicenciada> empresa;
    if (!Usuario->Credenciamentos.empty()) {
        if (Empresa) {
            empresa = Empresa;
        } else {
            // The last company used in this system is preferred. It may be null, for instance on a
            // first login; GetCredenciamentoByEmpresa then returns null too and the first
            // accreditation is tried.
            std::shared_ptr<TEmpresaLicenciada> ultima = historico.UltimaEmpresaAcessada(Usuario.get(), Sistema);
            const TUsuarioCredenciamento *credenciamento = Usuario->Credenciamentos.GetCredenciamentoByEmpresa(ultima.get());
            if (credenciamento && credenciamento->Ativo) {
                empresa = ultima;
            } else if (const TUsuarioCredenciamento *primeiro = Usuario->Credenciamentos[0]; primeiro->Ativo) {
                // Only the first accreditation is tried as a fallback. If the last company no
                // longer qualifies and the list is A inactive, B active, the token gets no
                // company, and the user has to call EscolherEmpresa for B.
                empresa = std::static_pointer_cast<TEmpresaLicenciada>(primeiro->EmpresaLicenciada.TargetEntity());
            }
        }
    }
    if (empresa) {
        const IDBConnectionPtr connection = requestContext().Module().GetConnectionPool()->GetConnection();
        Config::TEmpresaLicenciadaConfigDataService configuracoes(connection);
        const std::shared_ptr<Config::TEmpresaLicenciadaConfig> config = configuracoes.GetConfigByEmpresaId(empresa->Id);
        if (config) {
            // Looked up again because the company may have come from any of the three paths above.
            // Should nothing match, the administrador claim is false.
            const TUsuarioCredenciamento *credenciamento = Usuario->Credenciamentos.GetCredenciamentoByEmpresa(empresa.get());
            // The slug is taken from the tenant configuration, not from the company's own Slug
            // field.
            claims.Add(QStringLiteral("empresa"),
                       TJsonObjectWriter()
                           .Add(QStringLiteral("id"), QJsonValue(empresa->Id))
                           .Add(QStringLiteral("slug"), QJsonValue(config->Slug))
                           .Add(QStringLiteral("nome"), QJsonValue(empresa->RazaoSocial))
                           .Add(QStringLiteral("administrador"), QJsonValue(credenciamento && credenciamento->Administrador))
                           .Text());
            // Added only together with empresa, so a token without a company carries neither
            // claim.
            claims.Add(QStringLiteral("permissoes"), TJsonArrayWriter().Add(QJsonValue(QStringLiteral("*"))).Text());
        } else if (Empresa) {
            // A company without tenant configuration has no modules to enter.
            throw EXDataHttpError(400, QStringLiteral("Empresa sem configuração de acesso."));
        } else {
            // A company picked automatically is dropped rather than refused, so the login still
            // succeeds. The token then has no empresa claim and the history records no company.
            empresa = nullptr;
        }
    }

    // The claims must be complete by now, as the signature covers their exact bytes. A signed
    // token is plain ASCII, so the Latin-1 conversion loses nothing.
    const QString token =
        QString::fromLatin1(TJwt::Sign(claims.Text().Bytes(), ServerSettings().JwtSecret.toUtf8()));
    // The history stores the token itself, hence the write after signing. If it throws, the caller
    // gets no token, so none is handed out unrecorded.
    historico.LogarAcesso(Usuario, empresa, Sistema, requestContext().Request().RemoteIp, token);
    return token;
}

namespace {

// A member that is missing or is not a string gives a null string and no error; refusing it is
// left to the called method.
QString texto(const QJsonObject &AArgs, const char *AName)
{
    return AArgs.value(QLatin1String(AName)).toString();
}

// Only the three members a person fills in; the data service sets the rest.
std::shared_ptr<TUsuarioSolicitacaoCadastro> solicitacaoCadastro(const QJsonValue &AValue)
{
    // Anything but an object becomes null, which SolicitarCadastro accepts as input.
    if (!AValue.isObject())
        return nullptr;
    const QJsonObject objeto = AValue.toObject();
    auto solicitacao = std::make_shared<TUsuarioSolicitacaoCadastro>();
    solicitacao->Usuario = texto(objeto, "Usuario");
    solicitacao->Nome = texto(objeto, "Nome");
    solicitacao->Email = texto(objeto, "Email");
    return solicitacao;
}

// The cast goes across from one interface to the other, so the created class must implement both;
// otherwise it throws std::bad_cast.
ILoginService &loginService(IRestDataService &AService)
{
    return dynamic_cast<ILoginService &>(AService);
}

} // namespace

// Safe to call repeatedly and from several threads: the body runs once. If it throws, the flag
// stays unset and the next call tries again.
void RegisterLoginService()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterAcessoEntities();
        Config::RegisterConfigEntities();
        TClassRegistry::Register<TUsuarioDataService>(QStringLiteral("Acesso.DataService.TUsuarioDataService"))
            .Implements<IUsuarioDataService>();
        // In these marks the second flag is set for the two routes that return a token, Login and
        // EscolherEmpresa. The list names the arguments holding secrets and must match the keys
        // the handlers read, so renaming an argument means changing both places.
        const TRouteMarks token{false, true, {}};
        const TRouteMarks senhaEToken{true, true, {QStringLiteral("Senha")}};
        const TRouteMarks alteracaoSenha{true, false, {QStringLiteral("SenhaAtual"), QStringLiteral("NovaSenha")}};
        const TRouteMarks confirmacao{true, false, {QStringLiteral("Senha"), QStringLiteral("NovaSenha")}};
        const TRouteMarks recuperacao{true, false, {QStringLiteral("Codigo"), QStringLiteral("NovaSenha")}};
        TRestDataContract contract;
        contract.Name = QStringLiteral("ILoginService");
        contract.Model = QStringLiteral("Login");
        contract.OtherModels = {QStringLiteral("Acesso")};
        contract.OwnOperationsOnly = true;
        contract.EntityClass = typeid(TUsuario);
        contract.EntityClassName = QStringLiteral("TUsuario");
        contract.ImplementationName = QStringLiteral("TLoginService");
        // Makes a new service object on each call, so nothing kept in one instance should be
        // expected in the next.
        contract.Create = [] { return IRestDataServicePtr(std::make_shared<TLoginService>()); };
        const QString post = QStringLiteral("POST");
        // Each handler reads its arguments by exact name and passes them on by position. Several
        // of them are plain strings side by side, so a swapped pair would still compile. Methods
        // without a result return an empty TJsonText.
        contract.Operations = {
            {QStringLiteral("ExisteUsuario"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 return QJsonValue(loginService(s).ExisteUsuario(texto(a, "Usuario")));
             },
             {}},
            {QStringLiteral("ExisteEmail"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 return QJsonValue(loginService(s).ExisteEmail(texto(a, "Email")));
             },
             {}},
            {QStringLiteral("Login"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 return QJsonValue(loginService(s).Login(texto(a, "Login"), texto(a, "Senha"), texto(a, "Sistema")));
             },
             senhaEToken},
            {QStringLiteral("EscolherEmpresa"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 return QJsonValue(loginService(s).EscolherEmpresa(texto(a, "EmpresaId"), texto(a, "Sistema")));
             },
             token},
            {QStringLiteral("AlterarSenha"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 loginService(s).AlterarSenha(texto(a, "SenhaAtual"), texto(a, "NovaSenha"));
                 return TJsonText();
             },
             alteracaoSenha},
            {QStringLiteral("StartJob"), post,
             [](IRestDataService &s, const QJsonObject &) -> TJsonText { return QJsonValue(loginService(s).StartJob()); },
             {}},
            {QStringLiteral("SolicitarCadastro"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 // The request is nested under "Solicitacao". The converter never reads a Senha
                 // member, although the route's mark lists that name as secret.
                 loginService(s).SolicitarCadastro(solicitacaoCadastro(a.value(QStringLiteral("Solicitacao"))));
                 return TJsonText();
             },
             {false, false, {QStringLiteral("Senha")}}},
            {QStringLiteral("ConfirmarSolicitacao"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 loginService(s).ConfirmarSolicitacao(texto(a, "Id"), texto(a, "Senha"), texto(a, "NovaSenha"));
                 return TJsonText();
             },
             confirmacao},
            {QStringLiteral("SolicitarRecuperacaoSenha"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 loginService(s).SolicitarRecuperacaoSenha(texto(a, "Email"));
                 return TJsonText();
             },
             {}},
            {QStringLiteral("RecuperarSenha"), post,
             [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                 loginService(s).RecuperarSenha(texto(a, "Id"), texto(a, "Codigo"), texto(a, "NovaSenha"));
                 return TJsonText();
             },
             recuperacao},
        };
        // Must stay last: the contract is moved from and cannot be filled in afterwards.
        TTarvikXDataReflection::RegisterContract(std::move(contract));
    });
}

} // namespace Tarvik::Acesso
