/*
 * Answers the REST resources for accounts, companies, accreditations, profiles, access history and
 * the caller's own account. Handlers read the claims of the request's token, refuse or narrow
 * accordingly, and then hand over to the generic base class or a data service. Administrators are
 * held to the token's company in two ways: reads build on a criteria already filtered by company,
 * while writes compare the stored or named company with the token's. RegisterAcessoServices binds
 * contracts to these classes once per process; the own-account operations are handed out
 * separately by MinhaContaServiceOperations.
 */
#include "Acesso.RestService.h"

#include "Acesso.LoginService.h"
#include "Acesso.Notificacao.h"
#include "Acesso.TokenUtils.h"
#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Reflection.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

#include <QRandomGenerator>
#include <QUuid>

#include <mutex>

namespace Tarvik::Acesso {

namespace {

// Never returns, so a caller can write the refusal as a plain statement and treat what follows as
// reached only with permission.
[[noreturn]] void recusar()
{
    throw EXDataHttpError(403, QStringLiteral("Permissão negada."));
}

// Consults the support claim alone. The administrator claim is not looked at, so handlers open to
// both roles test the two claims themselves instead of calling this.
void exigirSuporte()
{
    if (!TUserClaimOperation::IsSuporte())
        recusar();
}

// Counterpart for handlers that work inside the token's company. It proves the role only; the
// company still has to be enforced by the caller, through EscopoEmpresa or a comparison of ids.
void exigirAdministrador()
{
    if (!TUserClaimOperation::IsAdministrador())
        recusar();
}

// A digest no typed password matches: the stored form of 32 random bytes nobody keeps.
QString senhaInutilizavel()
{
    // The buffer may start uninitialized because the next step overwrites all of it: 32 / 4 = 8
    // words of 32 bits. Keep the size a multiple of 4, or the last bytes would stay unfilled.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    // Hex turns the bytes into 64 printable characters, so the digest is made from ordinary text
    // as for a typed password.
    return SenhaArmazenada(QString::fromLatin1(bytes.toHex()));
}

// The account of the token's user, on the request's object manager.
std::shared_ptr<TUsuario> usuarioDoToken(IUsuarioDataService &dataService)
{
    // A token without a user id gets the same 400 as an id with no account, and no query is spent
    // on it. The caller supplies the data service so that it can go on to change and flush the
    // account on the same one.
    const QString id = TUserClaimOperation::GetUsuarioId();
    std::shared_ptr<TUsuario> usuario = id.isEmpty() ? nullptr : dataService.Find(QVariant(id));
    if (!usuario)
        throw EXDataHttpError(400, QStringLiteral("Usuário não localizado na base de dados."));
    return usuario;
}

std::shared_ptr<IUsuarioDataService> novoUsuarioDataService()
{
    return std::make_shared<TUsuarioDataService>();
}

// The token's company, read through a data service of its own.
std::shared_ptr<TEmpresaLicenciada> empresaDoToken()
{
    // The data service is a temporary that ends with this statement; the returned pointer keeps
    // the company object itself alive. A missing claim and an unknown company both end in the 400
    // below.
    const QString id = TUserClaimOperation::GetEmpresaLicenciadaId();
    std::shared_ptr<TEmpresaLicenciada> empresa = id.isEmpty() ? nullptr : TEmpresaLicenciadaDataService().Find(QVariant(id));
    if (!empresa)
        throw EXDataHttpError(400, QStringLiteral("EmpresaLicenciada não encontrada."));
    return empresa;
}

// A received entity names its company by key (not read yet) or by a whole object.
bool nomeiaEmpresa(const TLazy<TEmpresaLicenciada> &Empresa)
{
    // Only a loaded association holding null counts as naming no company. An unloaded one counts
    // even if its key is empty, so callers must still cope with an empty id from idEmpresa.
    return !Empresa.Loaded() || Empresa.TargetEntity() != nullptr;
}

// The id of the company an association names, without reading it; empty for none.
QString idEmpresa(const TLazy<TEmpresaLicenciada> &Empresa)
{
    // The unloaded case is answered from the key, which spares a query. Both paths end in text
    // because callers compare the result with the token's company id, itself a text.
    if (!Empresa.Loaded())
        return Empresa.Key().toString();
    const TEmpresaLicenciada *empresa = Empresa.Get();
    return empresa ? empresa->Id : QString();
}

QString textoArgumento(const QJsonObject &args, const char *name)
{
    // A missing or null argument becomes an empty text, while any other type is refused: {} gives
    // "" for "Email", and {"Email": 5} answers 400. Whether empty is acceptable is left to the
    // operation that receives it.
    const QJsonValue value = args.value(QLatin1String(name));
    if (!value.isUndefined() && !value.isNull() && !value.isString())
        throw EXDataHttpError(400, QStringLiteral("O parâmetro %1 deve ser um texto.").arg(QLatin1String(name)));
    return value.toString();
}

} // namespace

// ---- Accounts ----

TCriteria<> TUsuarioService::List()
{
    exigirSuporte();
    return TBase::List();
}

std::shared_ptr<TEntity> TUsuarioService::Get(const QVariant &Id)
{
    exigirSuporte();
    return TBase::Get(Id);
}

std::shared_ptr<TEntity> TUsuarioService::Post(const std::shared_ptr<TEntity> &Entity)
{
    // Both checks come before the entity is touched, so a refused call changes nothing in it.
    CheckPermission(TEntitySetPermission::Insert);
    exigirSuporte();
    // The cast is unchecked. It relies on RegisterContract pairing this service with TUsuario;
    // registering it for another entity type would make the access below undefined.
    auto usuario = std::static_pointer_cast<TUsuario>(Entity);
    // Overwrites whatever the body carried, and has to happen before TBase::Post stores the
    // entity.
    usuario->Senha = senhaInutilizavel();
    usuario->SenhaDescartavel = true;
    return TBase::Post(Entity);
}

std::shared_ptr<TEntity> TUsuarioService::Put(const std::shared_ptr<TEntity> &Entity)
{
    exigirSuporte();
    return TBase::Put(Entity);
}

std::shared_ptr<TEntity> TUsuarioService::Patch(const std::shared_ptr<TEntity> &Entity)
{
    exigirSuporte();
    return TBase::Patch(Entity);
}

void TUsuarioService::Delete(const QVariant &Id)
{
    exigirSuporte();
    TBase::Delete(Id);
}

std::shared_ptr<TUsuario> TUsuarioService::FindByEmail(const QString &Email)
{
    exigirSuporte();
    return GetDataService().FindByEmail(Email);
}

// ---- Companies ----

TCriteria<> TEmpresaLicenciadaService::List()
{
    TCriteria<> criteria = TBase::List();
    // Support is tested first, so a caller holding both claims gets the unfiltered list rather
    // than one company.
    if (TUserClaimOperation::IsSuporte())
        return criteria;
    if (TUserClaimOperation::IsAdministrador()) {
        criteria.Add(TExpression::Eq<&TEmpresaLicenciada::Id>(TUserClaimOperation::GetEmpresaLicenciadaId()));
        return criteria;
    }
    // This limits the members returned, not the rows. A member added here becomes visible to
    // callers who are neither support nor administrator.
    criteria.SelectMembers({QStringLiteral("Id"), QStringLiteral("Cnpj"), QStringLiteral("RazaoSocial")});
    return criteria;
}

std::shared_ptr<TEntity> TEmpresaLicenciadaService::Get(const QVariant &Id)
{
    const bool suporte = TUserClaimOperation::IsSuporte();
    // Callers with neither claim stop here, before anything is read. The flag is kept because the
    // comparison of ids further down applies to administrators only.
    if (!suporte && !TUserClaimOperation::IsAdministrador())
        recusar();
    std::shared_ptr<TEntity> empresa = TBase::Get(Id);
    if (!suporte && Id.toString() != TUserClaimOperation::GetEmpresaLicenciadaId())
        recusar();
    return empresa;
}

// ---- Registration requests ----

TCriteria<> TUsuarioSolicitacaoCadastroService::List()
{
    exigirSuporte();
    return TBase::List();
}

std::shared_ptr<TEntity> TUsuarioSolicitacaoCadastroService::Get(const QVariant &Id)
{
    exigirSuporte();
    return TBase::Get(Id);
}

// ---- Accreditations ----

TCriteria<TUsuarioCredenciamento> TUsuarioCredenciamentoService::EscopoEmpresa()
{
    // The filter shared by List and Get. The company comes from the token and never from a request
    // argument, so a caller cannot choose another one.
    TCriteria<TUsuarioCredenciamento> criteria = GetDataService().CreateCriteria();
    GetDataService().AddCriteriaEmpresa(criteria, TUserClaimOperation::GetEmpresaLicenciadaId());
    return criteria;
}

TCriteria<> TUsuarioCredenciamentoService::List()
{
    CheckPermission(TEntitySetPermission::List);
    exigirAdministrador();
    return TCriteria<>(EscopoEmpresa());
}

std::shared_ptr<TEntity> TUsuarioCredenciamentoService::Get(const QVariant &Id)
{
    CheckPermission(TEntitySetPermission::List);
    exigirAdministrador();
    TCriteria<TUsuarioCredenciamento> criteria = EscopoEmpresa();
    // The id is added to the company filter instead of being looked up directly. An accreditation
    // of another company therefore matches no row and gets the same answer as an id that does not
    // exist.
    criteria.Add(TExpression::Eq<&TUsuarioCredenciamento::Id>(Id));
    std::shared_ptr<TUsuarioCredenciamento> credenciamento = criteria.UniqueResult();
    if (!credenciamento)
        throw EXDataHttpError(400, QStringLiteral("Credenciamento não localizado"));
    return credenciamento;
}

// Needs no role: the filter is the user id from the token, so a caller reaches only rows of that
// user. There is no company filter on purpose of the result, which spans companies.
TCriteria<> TUsuarioCredenciamentoService::MeusCredenciamentos()
{
    TCriteria<TUsuarioCredenciamento> criteria = GetDataService().CreateCriteria();
    GetDataService().AddCriteriaUsuario(criteria, TUserClaimOperation::GetUsuarioId());
    return TCriteria<>(criteria);
}

// ---- Profiles ----

TCriteria<TPerfil> TPerfilService::EscopoEmpresa()
{
    // Profiles of the token's company only; List returns this as it is, and Get adds the id to it.
    TCriteria<TPerfil> criteria = GetDataService().CreateCriteria();
    GetDataService().AddCriteriaEmpresa(criteria, TUserClaimOperation::GetEmpresaLicenciadaId());
    return criteria;
}

// Guards Put, Patch and Delete by looking at the stored row, since the company in a body is only
// what the caller wrote. Example: the profile is stored under company A and the token and body
// both say B; the body check in Put passes, and this one refuses.
void TPerfilService::RecusarPerfilDeOutraEmpresa(const QVariant &Id)
{
    // Without an id there is no stored row to compare, so the base operation decides what happens.
    if (Id.isNull())
        return;
    const std::shared_ptr<TPerfil> armazenado = GetDataService().Find(Id);
    // An id that finds nothing also passes; only an existing profile of a different company is
    // refused.
    if (armazenado && idEmpresa(armazenado->EmpresaLicenciada) != TUserClaimOperation::GetEmpresaLicenciadaId())
        recusar();
}

TCriteria<> TPerfilService::List()
{
    CheckPermission(TEntitySetPermission::List);
    exigirAdministrador();
    return TCriteria<>(EscopoEmpresa());
}

std::shared_ptr<TEntity> TPerfilService::Get(const QVariant &Id)
{
    CheckPermission(TEntitySetPermission::List);
    exigirAdministrador();
    TCriteria<TPerfil> criteria = EscopoEmpresa();
    // Combined with the company filter, a foreign id yields a null result, which is returned as it
    // is.
    criteria.Add(TExpression::Eq<&TPerfil::Id>(Id));
    return criteria.UniqueResult();
}

std::shared_ptr<TEntity> TPerfilService::Post(const std::shared_ptr<TEntity> &Entity)
{
    CheckPermission(TEntitySetPermission::Insert);
    exigirAdministrador();
    // Replaces any company named in the body. If the token's company cannot be found,
    // empresaDoToken throws before anything is stored.
    std::static_pointer_cast<TPerfil>(Entity)->EmpresaLicenciada = empresaDoToken();
    return TBase::Post(Entity);
}

std::shared_ptr<TEntity> TPerfilService::Put(const std::shared_ptr<TEntity> &Entity)
{
    CheckPermission(TEntitySetPermission::Modify);
    exigirAdministrador();
    const auto perfil = std::static_pointer_cast<TPerfil>(Entity);
    // Tested before the ids are compared so that an explicit null company gets its own message
    // instead of being reported as a different company.
    if (!nomeiaEmpresa(perfil->EmpresaLicenciada))
        throw EXDataHttpError(400, QStringLiteral("Empresa não informada na entidade."));
    if (idEmpresa(perfil->EmpresaLicenciada) != TUserClaimOperation::GetEmpresaLicenciadaId())
        throw EXDataHttpError(400, QStringLiteral("Empresa do token diferente da informada na entidade."));
    // The two checks above cover only the body; this one covers the row about to be overwritten.
    RecusarPerfilDeOutraEmpresa(perfil->Id);
    return TBase::Put(Entity);
}

std::shared_ptr<TEntity> TPerfilService::Patch(const std::shared_ptr<TEntity> &Entity)
{
    CheckPermission(TEntitySetPermission::Modify);
    exigirAdministrador();
    const auto perfil = std::static_pointer_cast<TPerfil>(Entity);
    // Both calls that can throw run before the profile is changed. The order also matters should
    // Find return the very instance being patched: assigning the company first would make the
    // check compare the value just written.
    std::shared_ptr<TEmpresaLicenciada> empresa = empresaDoToken();
    RecusarPerfilDeOutraEmpresa(perfil->Id);
    perfil->EmpresaLicenciada = std::move(empresa);
    return TBase::Patch(Entity);
}

void TPerfilService::Delete(const QVariant &Id)
{
    CheckPermission(TEntitySetPermission::Delete);
    exigirAdministrador();
    // Delete receives only an id, so the stored profile is the one source for its company.
    RecusarPerfilDeOutraEmpresa(Id);
    TBase::Delete(Id);
}

std::shared_ptr<TPermissao> TPerfilService::Permissoes()
{
    if (!TUserClaimOperation::IsSuporte() && !TUserClaimOperation::IsAdministrador())
        recusar();
    // The tree is built afresh in memory on each call, from a root with two branches. No stored
    // profile is read, so the answer does not depend on the company.
    auto raiz = std::make_shared<TPermissao>(false);
    raiz->Permissoes().push_back(std::make_shared<TAcessoPermissao>(false));
    raiz->Permissoes().push_back(std::make_shared<TKlvPermissao>(false));
    return raiz;
}

// ---- Accreditation requests ----

TCriteria<TUsuarioSolicitacaoCredenciamento> TUsuarioSolicitacaoCredenciamentoService::EscopoEmpresa()
{
    // Requests addressed to the token's company. Post does not use this filter, because a caller
    // may ask to join a different company.
    TCriteria<TUsuarioSolicitacaoCredenciamento> criteria = GetDataService().CreateCriteria();
    GetDataService().AddCriteriaEmpresa(criteria, TUserClaimOperation::GetEmpresaLicenciadaId());
    return criteria;
}

TCriteria<> TUsuarioSolicitacaoCredenciamentoService::List()
{
    CheckPermission(TEntitySetPermission::List);
    exigirAdministrador();
    return TCriteria<>(EscopoEmpresa());
}

std::shared_ptr<TEntity> TUsuarioSolicitacaoCredenciamentoService::Get(const QVariant &Id)
{
    CheckPermission(TEntitySetPermission::List);
    exigirAdministrador();
    TCriteria<TUsuarioSolicitacaoCredenciamento> criteria = EscopoEmpresa();
    criteria.Add(TExpression::Eq<&TUsuarioSolicitacaoCredenciamento::Id>(Id));
    return criteria.UniqueResult();
}

std::shared_ptr<TEntity> TUsuarioSolicitacaoCredenciamentoService::Post(const std::shared_ptr<TEntity> &Entity)
{
    CheckPermission(TEntitySetPermission::Insert);
    // The body's company selects one of two paths, which fill the request differently and then
    // share the same storing step. After either path the company is an object loaded from the
    // database, not the one received.
    const auto solicitacao = std::static_pointer_cast<TUsuarioSolicitacaoCredenciamento>(Entity);
    bool administradorSolicitando = false;
    if (nomeiaEmpresa(solicitacao->EmpresaLicenciada)) {
        // The caller asks to join another company, as the account the token names.
        const QString empresaId = idEmpresa(solicitacao->EmpresaLicenciada);
        // Compared by id before any lookup: a token for company A asking to join A is answered 400
        // without a query.
        if (empresaId == TUserClaimOperation::GetEmpresaLicenciadaId())
            throw EXDataHttpError(400, QStringLiteral("Empresa já credenciada."));
        // An association with an empty key reaches this point, since nomeiaEmpresa accepts it, and
        // is answered like an unknown company.
        std::shared_ptr<TEmpresaLicenciada> empresa =
            empresaId.isEmpty() ? nullptr : TEmpresaLicenciadaDataService().Find(QVariant(empresaId));
        if (!empresa)
            throw EXDataHttpError(400, QStringLiteral("EmpresaLicenciada não encontrada."));
        // Held in a named variable so that the service lasts while the account and its e-mails are
        // read below.
        TUsuarioDataService usuarios;
        const std::shared_ptr<TUsuario> usuario = usuarioDoToken(usuarios);
        const TUsuarioEmail *principal = usuario->Emails.EmailPrincipal();
        // Covers both an account with no main address and one whose main address is blank text of
        // length zero.
        if (!principal || principal->Email.isEmpty())
            throw EXDataHttpError(400, QStringLiteral("É necessário informar o email."));
        // User, address and name are taken from the account, overwriting what the body says, so
        // nobody can file a request in another person's name.
        solicitacao->Usuario = usuario->Usuario;
        solicitacao->Email = principal->Email;
        solicitacao->Nome = usuario->Nome;
        solicitacao->EmpresaLicenciada = std::move(empresa);
    } else {
        // An administrator invites the person the body describes to the token's company.
        if (!TUserClaimOperation::IsAdministrador())
            throw EXDataHttpError(400, QStringLiteral("EmpresaLicenciada não informada na solicitação."));
        // On this path the person's details stay as the body gave them; only the company is set,
        // from the token.
        solicitacao->EmpresaLicenciada = empresaDoToken();
        // Passed to SalvarSolicitacao, which has no other argument telling an invitation from the
        // caller's own request.
        administradorSolicitando = true;
    }

    IUsuarioSolicitacaoCredenciamentoDataService &dataService = GetDataService();
    QString email;
    QString tokenCadastro;
    // Saving, rereading and building the token form one unit: an exception in any of them undoes
    // the stored request.
    dataService.StartTransaction();
    try {
        // The returned secret is kept because the registration token is built from it together
        // with the id of the pending request.
        const QString segredo = dataService.SalvarSolicitacao(solicitacao, administradorSolicitando);
        // Rereads the request so that the registration requests examined next are those stored by
        // the save, not those the received object held.
        dataService.Refresh(*solicitacao);
        if (!solicitacao->SolicitacoesCadastro.empty()) {
            const TUsuarioSolicitacaoCadastro *pendente = solicitacao->SolicitacoesCadastro.SolicitacaoPendente();
            // Registration requests without a pending one leave nothing to build a token from. The
            // exception passes through the handler below, so the save is rolled back.
            if (!pendente)
                throw EBusinessException(QStringLiteral("Erro ao tentar localizar a solicitação de cadastro"));
            // Copied to variables outside the try block because the message is sent after the
            // commit. An empty token then means that no registration message is due.
            email = solicitacao->Email;
            tokenCadastro = TTokenUtils::TokenBase64SolicitacaoCadastro(pendente->Id, segredo);
        }
        dataService.Commit();
    } catch (...) {
        // Rolls back on any exception, a failing Commit included, and rethrows the original one so
        // that its type still determines the answer.
        dataService.Rollback();
        throw;
    }
    // Only a stored request is announced.
    if (!tokenCadastro.isEmpty())
        TNotificacao().EnviarEmailSolicitacaoCadastro(email, tokenCadastro);
    return solicitacao;
}

// Shared gate of Autorizar and Negar. The caller passes its own data service, so the request is
// found on the same service that afterwards decides it.
std::shared_ptr<TUsuarioSolicitacaoCredenciamento> TUsuarioSolicitacaoCredenciamentoService::SolicitacaoParaDecidir(
    IUsuarioSolicitacaoCredenciamentoDataService &ADataService, const QString &Id, const QString &AAcao)
{
    exigirAdministrador();
    // A text that is no id names no request (and must not reach the uuid column).
    std::shared_ptr<TUsuarioSolicitacaoCredenciamento> solicitacao =
        QUuid::fromString(Id).isNull() ? nullptr : ADataService.Find(QVariant(Id));
    // Malformed and unknown ids end here alike: "abc" parses to a null uuid and is dropped without
    // a query, while a well-formed id without a row comes back null from Find.
    if (!solicitacao)
        throw EXDataHttpError(400, QStringLiteral("Solicitação de credenciamento não encontrada"));
    // AAcao fills the gap in the message, so "negar" gives "para negar a ...". The comparison uses
    // the company of the stored request, as the operation receives nothing but an id.
    if (idEmpresa(solicitacao->EmpresaLicenciada) != TUserClaimOperation::GetEmpresaLicenciadaId())
        throw EXDataHttpError(
            403, QStringLiteral("Você deve ser o administrador da empresa para %1 a solicitacação de credenciamento.").arg(AAcao));
    return solicitacao;
}

void TUsuarioSolicitacaoCredenciamentoService::Autorizar(const QString &Id)
{
    // The argument is evaluated before the call, so every check in SolicitacaoParaDecidir has
    // passed before the request is authorised.
    TUsuarioSolicitacaoCredenciamentoDataService dataService;
    dataService.Autorizar(SolicitacaoParaDecidir(dataService, Id, QStringLiteral("autorizar")));
}

void TUsuarioSolicitacaoCredenciamentoService::Negar(const QString &Id)
{
    // Same sequence as Autorizar; the two should keep sharing the gate so that their checks cannot
    // drift apart.
    TUsuarioSolicitacaoCredenciamentoDataService dataService;
    dataService.Negar(SolicitacaoParaDecidir(dataService, Id, QStringLiteral("negar")));
}

// ---- Access history ----

TCriteria<> THistoricoAcessoService::List()
{
    const bool suporte = TUserClaimOperation::IsSuporte();
    if (!suporte && !TUserClaimOperation::IsAdministrador())
        throw EXDataHttpError(403, QStringLiteral("Permissão negada"));
    TCriteria<> criteria = TBase::List();
    criteria.AddOrder<&THistoricoAcesso::DataHora>(TSortOrder::Descending);
    // The order applies to both roles, but the company filter is added for administrators only.
    // Dropping the condition would cut support down to the token's company.
    if (!suporte)
        criteria.Add(TExpression::Eq<&THistoricoAcesso::EmpresaLicenciada>(TUserClaimOperation::GetEmpresaLicenciadaId()));
    return criteria;
}

TCriteria<> THistoricoAcessoService::MeusAcessos()
{
    // No role is checked; the filter on the token's user id is what confines the result to the
    // caller.
    TCriteria<> criteria = TBase::List();
    criteria.Add(TExpression::Eq<&THistoricoAcesso::Usuario>(TUserClaimOperation::GetUsuarioId()));
    criteria.AddOrder<&THistoricoAcesso::DataHora>(TSortOrder::Descending);
    return criteria;
}

// ---- The caller's own account ----

std::unique_ptr<TUsuarioDTO> TMinhaContaService::MinhaConta()
{
    // The service stays in a variable until the DTO has been built from the account, as the
    // account is read through it.
    const std::shared_ptr<IUsuarioDataService> dataService = novoUsuarioDataService();
    return std::make_unique<TUsuarioDTO>(*usuarioDoToken(*dataService));
}

void TMinhaContaService::AlterarNome(const QString &Nome)
{
    // Only a text of length zero is refused; a name made of spaces gets through.
    if (Nome.isEmpty())
        throw EXDataHttpError(400, QStringLiteral("Informe o nome do usuário"));
    const std::shared_ptr<IUsuarioDataService> dataService = novoUsuarioDataService();
    // The account is changed in place on this data service, and Flush on the same service writes
    // the change. Flushing a different instance would not know about it.
    usuarioDoToken(*dataService)->Nome = Nome;
    dataService->Flush();
}

// ---- Registration ----

namespace {

// Casts across from the general service interface to the contract's own. The reference form throws
// std::bad_cast if a handler is attached to the wrong service, instead of giving a null pointer.
template <class I> I &servico(IRestDataService &AService)
{
    return dynamic_cast<I &>(AService);
}

} // namespace

void RegisterAcessoServices()
{
    // Concurrent first calls wait until the registration has finished. If it throws, the flag
    // stays unset and the next call runs the whole block again.
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterLoginService();
        TClassRegistry::Register<TEmpresaLicenciadaDataService>(QStringLiteral("Acesso.DataService.TEmpresaLicenciadaDataService"))
            .Implements<IEmpresaLicenciadaDataService>();
        TClassRegistry::Register<TUsuarioSolicitacaoCadastroDataService>(
            QStringLiteral("Acesso.DataService.TUsuarioSolicitacaoCadastroDataService"))
            .Implements<IUsuarioSolicitacaoCadastroDataService>();
        TClassRegistry::Register<TUsuarioCredenciamentoDataService>(
            QStringLiteral("Acesso.DataService.TUsuarioCredenciamentoDataService"))
            .Implements<IUsuarioCredenciamentoDataService>();

        const QString model = QStringLiteral("Acesso");
        const QString get = QStringLiteral("GET");
        // Shared by the contracts that can be listed and read but not written.
        const auto leitura = EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
        TTarvikXDataReflection::RegisterContract<TUsuario, TUsuarioService>(
            QStringLiteral("IUsuarioService"), model, EntitySetPermissions(EntitySetPermissionsAll()),
            {{QStringLiteral("FindByEmail"), QStringLiteral("POST"),
              [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                  const std::shared_ptr<TUsuario> usuario = servico<IUsuarioService>(s).FindByEmail(textoArgumento(a, "Email"));
                  // A null account becomes an empty reply. Otherwise the expand level asked for in
                  // the request's headers controls how the account is written.
                  return usuario ? EntityToJson(*usuario, TRequestHeaders::XDataExpandLevel()) : TJsonText();
              },
              {}}});
        TTarvikXDataReflection::RegisterContract<TEmpresaLicenciada, TEmpresaLicenciadaService>(
            QStringLiteral("IEmpresaLicenciadaService"), model, leitura);
        TTarvikXDataReflection::RegisterContract<TUsuarioSolicitacaoCadastro, TUsuarioSolicitacaoCadastroService>(
            QStringLiteral("IUsuarioSolicitacaoCadastroService"), model, leitura);
        // The entity set is read-only; the extra operation returns the caller's own rows, which
        // List would refuse to anyone who is not an administrator.
        TTarvikXDataReflection::RegisterContract<TUsuarioCredenciamento, TUsuarioCredenciamentoService>(
            QStringLiteral("IUsuarioCredenciamentoService"), model, leitura,
            {{QStringLiteral("MeusCredenciamentos"), get,
              [](IRestDataService &s, const QJsonObject &) {
                  return CriteriaReply(servico<IUsuarioCredenciamentoService>(s).MeusCredenciamentos());
              },
              {}}});
        TClassRegistry::Register<TPerfilDataService>(QStringLiteral("Acesso.DataService.TPerfilDataService"))
            .Implements<IPerfilDataService>();
        TClassRegistry::Register<TUsuarioSolicitacaoCredenciamentoDataService>(
            QStringLiteral("Acesso.DataService.TUsuarioSolicitacaoCredenciamentoDataService"))
            .Implements<IUsuarioSolicitacaoCredenciamentoDataService>();
        // The tree is written at once and released with the call.
        TTarvikXDataReflection::RegisterContract<TPerfil, TPerfilService>(
            QStringLiteral("IPerfilService"), model, EntitySetPermissions(EntitySetPermissionsAll()),
            {{QStringLiteral("Permissoes"), get,
              [](IRestDataService &s, const QJsonObject &) { return servico<IPerfilService>(s).Permissoes()->ToJson(); },
              {}}});
        // Neither modify nor delete is granted: after Insert, a request is decided through the
        // Autorizar and Negar operations, which apply the company check.
        TTarvikXDataReflection::RegisterContract<TUsuarioSolicitacaoCredenciamento, TUsuarioSolicitacaoCredenciamentoService>(
            QStringLiteral("IUsuarioSolicitacaoCredenciamentoService"), model,
            EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get | TEntitySetPermission::Insert),
            {{QStringLiteral("Autorizar"), QStringLiteral("POST"),
              [](IRestDataService &s, const QJsonObject &a) {
                  servico<IUsuarioSolicitacaoCredenciamentoService>(s).Autorizar(textoArgumento(a, "Id"));
                  // The decision has no result to send, so the reply is empty; failures travel as
                  // exceptions.
                  return TJsonText();
              },
              {}},
             {QStringLiteral("Negar"), QStringLiteral("POST"),
              [](IRestDataService &s, const QJsonObject &a) {
                  servico<IUsuarioSolicitacaoCredenciamentoService>(s).Negar(textoArgumento(a, "Id"));
                  return TJsonText();
              },
              {}}});
        // List is the only entity-set permission granted here, so entries cannot be written
        // through this contract.
        TTarvikXDataReflection::RegisterContract<THistoricoAcesso, THistoricoAcessoService>(
            QStringLiteral("IHistoricoAcessoService"), model, EntitySetPermissions(TEntitySetPermission::List),
            {{QStringLiteral("MeusAcessos"), get,
              [](IRestDataService &s, const QJsonObject &) {
                  return CriteriaReply(servico<IHistoricoAcessoService>(s).MeusAcessos());
              },
              {}}});
    });
}

// The handlers capture nothing and create a TMinhaContaService per call, so the returned
// operations share no state between requests.
std::vector<TServiceOperation> MinhaContaServiceOperations()
{
    const QString contrato = QStringLiteral("MinhaContaService");
    std::vector<TServiceOperation> operations;
    // The service and the DTO are temporaries that live until the end of the return expression,
    // long enough for ToJson to finish.
    operations.push_back({contrato, QStringLiteral("MinhaConta"), true,
                          [](const TOperationArgs &) { return TMinhaContaService().MinhaConta()->ToJson(); }});
    operations.push_back({contrato, QStringLiteral("AlterarNome"), false, [](const TOperationArgs &args) {
                              // A "Nome" of the wrong type is refused by textoArgumento, while a
                              // missing one arrives empty and is refused by AlterarNome.
                              TMinhaContaService().AlterarNome(textoArgumento(args, "Nome"));
                              return TJsonText();
                          }});
    return operations;
}

} // namespace Tarvik::Acesso
