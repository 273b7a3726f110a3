/*
 * Runs the login as a series of gates and keeps the resulting user and permission keys.
 * RealizarLogin connects, checks the password, compares schema versions, loads the user and the
 * keys, validates the user and then stores both. Failed checks raise, while a version mismatch or
 * an unfinished password change returns false. The screens are callbacks shared by the process
 * under a mutex. After a legacy password match, FSenhaLegada carries the typed password from the
 * password check to ValidarUsuarioLogado, which has the digest rewritten.
 */
#include "uUserManager.h"

#include "Entidades.Security.h"
#include "Log.Manager.Interfaces.h"
#include "Migration.Engine.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.Security.Password.h"
#include "UExcecoes.h"
#include "UUsuarioLogado.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

#include <mutex>

using namespace Tarvik;

namespace {

std::mutex mutexTelas;
TTelasLogin telas;

// Returns a copy, so a callback runs after the mutex is released. A dialog that called Telas or
// DefinirTelas under the lock would block on it, as std::mutex is not recursive.
TTelasLogin telasLogin()
{
    std::lock_guard lock(mutexTelas);
    return telas;
}

// A yes/no question whose default is Yes; true on Yes.
// A yes/no question whose default is Yes, asked by the login's screen; no answer without one.
bool perguntar(const QString &ATitulo, const QString &ATexto)
{
    const auto perguntarNaTela = telasLogin().Perguntar;
    // A missing screen counts as No, so neither a migration nor an update starts without an
    // answer.
    return perguntarNaTela && perguntarNaTela(ATitulo, ATexto);
}

int32_t versaoEsperada() { return GlobalConfig().ApplicationConfig()->SistemaVersaoBanco(); }

} // namespace

void TUserManager::DefinirTelas(TTelasLogin ATelas)
{
    std::lock_guard lock(mutexTelas);
    // Replaces the whole set, so a caller that changes one screen starts from the value of
    // Telas().
    telas = std::move(ATelas);
}

TTelasLogin TUserManager::Telas() { return telasLogin(); }

// Starts with a user resolved from the container, so UsuarioLogado has an object to return before
// any login.
TUserManager::TUserManager() : FLoggedUser(GlobalContainer().Resolve<IUser>()) {}

void TUserManager::SetUsuarioLogado(const QString &AUsuario)
{
    // This user carries just the name: no row is read and none of the login's checks run.
    IUserPtr usuario = GlobalContainer().Resolve<IUser>();
    usuario->setUsuario(AUsuario);
    SetUsuarioLogado(usuario);
}

void TUserManager::SetUsuarioLogado(const IUserPtr &AUsuario)
{
    FLoggedUser = AUsuario;
    // TUsuarioLogado keeps the name separately, so it is updated with the object; a null user sets
    // it to an empty name.
    TUsuarioLogado::Definir(AUsuario ? AUsuario->getUsuario() : QString());
}

bool TUserManager::UsuarioSistema(const QString &AUser) { return AUser.startsWith(QLatin1Char('#')); }

bool TUserManager::UsuarioSistema(const IUserPtr &AUser) { return AUser && UsuarioSistema(AUser->getUsuario()); }

bool TUserManager::RealizarLogin(const QString &AUsuario, const QString &ASenha)
{
    // Drops a password kept by an earlier attempt that ended between the password check and the
    // validation, for example at the version gate.
    FSenhaLegada.reset();
    if (TDatabaseUtils::BancoLocal())
        TDatabaseUtils::VerificarSeBancoLocalExiste();
    try {
        // The try covers the connection alone, so errors of the later steps keep their own types
        // instead of becoming EConnection.
        TDatabaseUtils::Conectar();
    } catch (const std::exception &e) {
        throw EConnection(QStringLiteral("Erro ao tentar estabelecer conexão com o banco de dados.\r") +
                          QString::fromUtf8(e.what()));
    }
    TDatabaseUtils::VerificarEstrutura();
    // Comes before the version gate, so the migration or update is offered only to someone whose
    // password matched.
    VerificarUsuarioSenha(AUsuario, ASenha);
    if (!VersaoAplicacaoIgualVersaoBanco()) {
        RealizarMigration();
        // The attempt ends here whatever was answered or done; the next login compares the
        // versions again.
        return false;
    }
    // Trimmed as in the password check, so both lookups use the same key.
    const IUserPtr usuario = CarregarUsuario(AUsuario.trimmed());
    if (!usuario)
        throw EInvalidUserOrPassword(AUsuario); // removed since the password check
    const std::optional<QStringList> permissoes = CarregarPermissoes(usuario);
    if (!ValidarUsuarioLogado(usuario))
        return false;
    SetUsuarioLogado(usuario);
    // Loaded before the validation but stored only now, with the user, so a refused login leaves
    // the earlier user and keys in place.
    FLoggedUserPermissions = permissoes;
    GlobalConfig().LogManager()->LogSync(false, QStringLiteral("LOGIN"), QStringLiteral("OK"), QString());
    return true;
}

void TUserManager::VerificarUsuarioSenha(const QString &AUsuario, const QString &ASenha)
{
    // Only the name is trimmed: " ana " is looked up as "ana", while spaces in the password count
    // as typed.
    const QString nome = AUsuario.trimmed();
    if (nome.isEmpty() || ASenha.isEmpty() || UsuarioSistema(nome))
        throw EInvalidUserOrPassword(AUsuario);
    const auto dao = GlobalConfig().GenericDAO<TUsuarioProxyLogin>();
    if (dao->CountAll() == 0)
        throw EInvalidUserOrPassword(AUsuario);
    const std::shared_ptr<TUsuarioProxyLogin> login = dao->Find(QVariant(nome));
    // Raises the same exception as a wrong password, so the caller cannot tell which of the two
    // failed.
    if (!login)
        throw EInvalidUserOrPassword(AUsuario);
    switch (TPasswordDigest::Verificar(ASenha, login->Senha)) {
    case TPasswordMatch::pmNoMatch:
        throw EInvalidUserOrPassword(AUsuario);
    case TPasswordMatch::pmLegacyMatch:
        // Kept rather than rewritten at once, because the row's hash, group and situation have not
        // been checked yet.
        FSenhaLegada = ASenha;
        break;
    case TPasswordMatch::pmMatch:
        FSenhaLegada.reset();
        break;
    }
}

bool TUserManager::VersaoAplicacaoIgualVersaoBanco()
{
    // Equality is required, so an older and a newer database both fail; RealizarMigration tells
    // them apart.
    return GlobalConfig().Engine().getCurrentVersion() == versaoEsperada();
}

void TUserManager::RealizarMigration()
{
    TEngine &engine = GlobalConfig().Engine();
    // Tested before the versions are compared, because a running migration may still change the
    // current one.
    if (engine.isUpdating())
        throw EMigrationInProgress(QStringLiteral("Há uma atualização da base de dados em andamento.\r"
                                                  "Não é possível abrir o sistema. Tente novamente mais tarde."));
    const int32_t atual = engine.getCurrentVersion();
    const int32_t esperada = versaoEsperada();
    // With the database at 40 and the program at 42 the migration is offered; at 42 and 40 the
    // mismatch is logged and the update offered.
    if (atual < esperada) {
        if (!perguntar(QStringLiteral("Confirmação"),
                       QStringLiteral("É necessário realizar uma atualização da base de dados.\rDeseja atualizar agora?")))
            return;
        // The question comes before this test, so a Yes against a remote database leads to the
        // notice, not to a migration.
        if (TDatabaseUtils::BancoLocal())
            AtualizarBanco(atual, esperada);
        else if (const auto avisar = telasLogin().Avisar)
            avisar(QStringLiteral("Só é possível atualizar a base de dados diretamente no servidor!"));
    } else if (atual > esperada) {
        // Written before the question, so the mismatch is logged whatever the answer.
        GlobalConfig().LogManager()->LogSync(false, QStringLiteral("LOGIN"), QStringLiteral("VERSAO_DESATUALIZADA"),
                                             QStringLiteral("Versão Atual do Banco: %1, Versão Esperada: %2")
                                                 .arg(atual)
                                                 .arg(esperada));
        if (perguntar(QStringLiteral("Atualização"),
                      QStringLiteral("Você está utilizando uma versão desatualizada do sistema.\rDeseja atualizar agora?")))
            MostrarFormAtualizacao();
    }
}

void TUserManager::AtualizarBanco(int32_t _CurrentVersion, int32_t _TargetVersion)
{
    if (const auto abrir = telasLogin().AtualizarBanco)
        abrir(_CurrentVersion, _TargetVersion);
}

void TUserManager::MostrarFormAtualizacao()
{
    if (const auto abrir = telasLogin().MostrarFormAtualizacao)
        abrir();
}

IUserPtr TUserManager::CarregarUsuario(const QString &AUsuario)
{
    // A system user is built in memory with its name alone and has no row to find.
    if (UsuarioSistema(AUsuario)) {
        auto usuario = std::make_shared<TUsuario>();
        usuario->Usuario = AUsuario;
        return usuario;
    }
    // Not owned by the manager: the user lives as long as the references to it.
    return GlobalConfig().GenericDAO<TUsuario>(false)->Find(QVariant(AUsuario));
}

std::optional<QStringList> TUserManager::CarregarPermissoes(const IUserPtr &AUser)
{
    // No value means that no list applies, unlike an empty list, which means nothing was granted.
    // UsuarioTemPermissao answers for system users before it looks at the list.
    if (UsuarioSistema(AUser))
        return std::nullopt;
    QStringList permissoes;
    for (const std::shared_ptr<TPermissao> &linha : GlobalConfig().GenericDAO<TPermissao>()->FindAll()) {
        if (!UsuarioTemGrupo(AUser, linha->Grupo))
            continue;
        // A row changed outside the program grants nothing.
        if (TSecurityHash::CalcularHashPermissao(linha->Id, linha->Grupo, linha->Item) != linha->Hash)
            continue;
        // A key granted by two of the user's groups is listed once.
        if (!permissoes.contains(linha->Item))
            permissoes << linha->Item;
    }
    return permissoes;
}

bool TUserManager::ValidarUsuarioLogado(const IUserPtr &AUser)
{
    // A system user has no stored hash or group to check. A null user does not count as one, so
    // AUser must not be null here.
    if (UsuarioSistema(AUser))
        return true;
    const QString nome = AUser->getUsuario();
    // Comes first, so the checks below do not act on a row that disagrees with its hash.
    if (AUser->getHash() != TSecurityHash::CalcularHashUsuario(*AUser))
        throw EInvalidUserHash(nome, QStringLiteral("Houve falha na verificação dos dados de acesso, pois o banco de "
                                                    "dados parece estar comprometido.\r\rEntre em contato como suporte "
                                                    "técnico da Tarvik Informática."));
    if (!UsuarioTemGrupo(AUser))
        throw EUserNotHaveGroup(
            nome, QStringLiteral("Usuário não pertence a nenhum grupo. Entre em contato com o administrador do sistema."));
    if (AUser->getSituacao() == QLatin1String("I"))
        throw EInativeUser(nome, QStringLiteral("O usuário \"") + nome +
                                     QStringLiteral("\" está inativo. Entre em contato com o administrador do sistema."));
    // Reached after the hash, group and situation have passed. It runs before the password change
    // so that the dialog gets a user with the new digest and hash.
    if (FSenhaLegada) {
        AtualizarSenhaLegada(AUser, *FSenhaLegada);
        FSenhaLegada.reset();
    }
    // A No, a missing dialog or one closed without OK gives false, and RealizarLogin then stores
    // nothing.
    if (AUser->getProximoAcesso() == QLatin1String("S")) {
        if (!perguntar(QStringLiteral("Confirmação"),
                       QStringLiteral("Por motivos de segurança, é necessário que você altere a sua senha de acesso. "
                                      "Deseja alterá-la agora?")))
            return false;
        const auto alterarSenha = telasLogin().AlterarSenha;
        return alterarSenha && alterarSenha(AUser);
    }
    return true;
}

void TUserManager::AtualizarSenhaLegada(const IUserPtr &AUser, const QString &ASenha)
{
    // Rows found through this object are managed by it, unlike the one CarregarUsuario loads, so
    // Flush writes the fields assigned below.
    const auto dao = GlobalConfig().GenericDAO<TUsuario>();
    const IDBTransactionPtr transaction = dao->BeginTransaction();
    try {
        const std::shared_ptr<TUsuario> linha = dao->Find(QVariant(AUser->getUsuario()));
        // Changed since the checks: leave it to the next login.
        if (!linha || linha->Senha != AUser->getSenha() || linha->Hash != AUser->getHash()) {
            transaction->Rollback();
            return;
        }
        linha->Senha = TPasswordDigest::Gerar(ASenha);
        // Computed after the new digest is assigned, so that the hash describes the row as it will
        // be stored.
        linha->Hash = TSecurityHash::CalcularHashUsuario(*linha);
        dao->Flush();
        transaction->Commit();
        // The user in memory changes only after the commit, so a failed write leaves it with the
        // values it was loaded with.
        AUser->setSenha(linha->Senha);
        AUser->setHash(linha->Hash);
    } catch (...) {
        // A failure may come after the transaction has ended, when there is nothing to roll back.
        // The error is passed on and ends the login.
        if (transaction->Active())
            transaction->Rollback();
        throw;
    }
}

bool TUserManager::UsuarioTemPermissao(const IUserPtr &AUser, const QString &APermissionName)
{
    if (UsuarioSistema(AUser))
        return true;
    // Filled on the first question when no login has loaded it; a loaded but empty list is kept
    // and not read again.
    if (!FLoggedUserPermissions)
        FLoggedUserPermissions = CarregarPermissoes(AUser);
    return FLoggedUserPermissions && FLoggedUserPermissions->contains(APermissionName);
}

bool TUserManager::UsuarioAdministrativo(const IUserPtr &AUser)
{
    const auto dao = GlobalConfig().GenericDAO<TGrupo>();
    // One group marked "S" is enough; a code without a matching group row is passed over.
    for (const QString &codigo : TUsuario::CodigosGrupos(AUser->getGrupos())) {
        const std::shared_ptr<TGrupo> grupo = dao->Find(QVariant(codigo));
        if (grupo && grupo->Administrativo == QLatin1String("S"))
            return true;
    }
    return false;
}

bool TUserManager::UsuarioTemGrupo(const IUserPtr &AUser) { return !AUser->getGrupos().isEmpty(); }

bool TUserManager::UsuarioTemGrupo(const IUserPtr &AUser, const QString &AGrupo)
{
    // Compares whole codes: a user of group "12" is not taken for one of group "1", as a search in
    // the raw text would do.
    return TUsuario::CodigosGrupos(AUser->getGrupos()).contains(AGrupo);
}
