/*
 * Adds the access control to the desktop test database and writes security rows for the tests.
 * SetUp registers the services, replaces the login's screens with callbacks that record each
 * opening in the fixture, and sets the schema version. The insert helpers compute each row's hash
 * from the same values they store, so a change to a hashed column has to be made in both places.
 * TearDown removes the callbacks, since they point at the fixture.
 */
#include "SecurityTestSupport.h"

#include "UDialogUtils.h"
#include "DataService.Interfaces.h"
#include "Log.Manager.Interfaces.h"
#include "Migration.Engine.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.Security.Password.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

using namespace Tarvik;

void SecurityDatabaseTest::SetUp()
{
    // The base comes first: it prepares the database and the configuration services that the rest
    // of this method works through.
    ShellDatabaseTest::SetUp();
    TContainerManager::RegisterType<IAccessControl>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IPermissionTree>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IUserManager>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IGroupManager>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IUser>(TRegistrationLifetimeType::rmDefault);
    TContainerManager::RegisterType<IUserLogin>(TRegistrationLifetimeType::rmDefault);
    TContainerManager::RegisterType<IUsuarioService>(TRegistrationLifetimeType::rmDefault);
    TContainerManager::RegisterType<IGrupoService>(TRegistrationLifetimeType::rmDefault);
    TContainerManager::RegisterType<ILogManager>(TRegistrationLifetimeType::rmSingleton);
    // Each test starts with nobody logged in.
    GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TUserManager)), TLifetime::Singleton);
    // The screens are set on the class, not on one manager, so they also serve a manager the
    // container creates later.
    TUserManager::DefinirTelas(TTelasLogin{
        [this](int32_t current, int32_t target) { Wizards.emplace_back(current, target); },
        [this] { ++UpdateForms; },
        [this](const IUserPtr &) {
            // Answers with PasswordDialogResult, which is false unless the test sets it; a test of
            // an accepted password change sets it to true before logging in.
            ++PasswordDialogs;
            return PasswordDialogResult;
        },
        // The login's questions and warning in the program's boxes.
        [](const QString &ATitulo, const QString &ATexto) { return Tarvik::UserInteraction().Question(
            ATitulo, ATexto, Tarvik::bYes); },
        [](const QString &ATexto) { Tarvik::UserInteraction().ShowMessage(Tarvik::mtWarning, ATexto); }});
    // Runs after the registrations and leaves the updating flag off.
    SetVersion(55);
}

void SecurityDatabaseTest::TearDown()
{
    // Empties the callbacks before the fixture they captured is destroyed.
    TUserManager::DefinirTelas({});
    ShellDatabaseTest::TearDown();
}

std::shared_ptr<IAccessControl> SecurityDatabaseTest::AccessControl() { return GlobalConfig().AccessControl(); }

// Reached through the access control, so tests act on the manager that it uses itself.
std::shared_ptr<IUserManager> SecurityDatabaseTest::UserManager() { return AccessControl()->UserManager(); }

void SecurityDatabaseTest::InsertGrupo(const QString &grupo, const QString &administrativo)
{
    // The name enters both the column and the hash, so it is built once: group "ADM" gives "Grupo
    // ADM" in both.
    const QString nome = QStringLiteral("Grupo ") + grupo;
    Exec(QStringLiteral("INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, ADMINISTRATIVO, HASH) VALUES (:G, :N, :A, :H)"),
         {{"G", grupo}, {"N", nome}, {"A", administrativo}, {"H", TSecurityHash::CalcularHashGrupo(grupo, nome, administrativo)}});
}

void SecurityDatabaseTest::InsertUsuario(const QString &usuario, const QString &senha, const QString &grupos,
                                         const QString &situacao, const QString &proximoAcesso, bool legacy)
{
    // With legacy the given text is stored unchanged; otherwise its digest is. The row hash covers
    // this stored form, never the plain password behind a digest.
    const QString armazenada = legacy ? senha : TPasswordDigest::Gerar(senha);
    // The values are positional and must follow the field order of RUsuarioHash. The display name
    // is not among them: it goes only to the NOME column, so changing it leaves the hash as it is.
    const RUsuarioHash valores{usuario, usuario.toLower() + QStringLiteral("@prefeitura.gov.br"), QStringLiteral("7133334444"),
                               armazenada, grupos, situacao, proximoAcesso, QStringLiteral("S")};
    Exec(QStringLiteral("INSERT INTO TB_ACESSO_USUARIOS (USUARIO, EMAIL, FONE, NOME, SENHA, GRUPOS, SITUACAO, "
                        "PROXIMO_ACESSO, ALTERAR_SENHA, HASH) VALUES (:U, :E, :F, :N, :S, :G, :SI, :P, :A, :H)"),
         {{"U", usuario},
          {"E", valores.Email},
          {"F", valores.Fone},
          {"N", QStringLiteral("Nome de ") + usuario},
          {"S", armazenada},
          {"G", grupos},
          {"SI", situacao},
          {"P", proximoAcesso},
          {"A", valores.AlterarSenha},
          {"H", TSecurityHash::CalcularHashUsuario(valores)}});
}

int SecurityDatabaseTest::InsertPermissao(const QString &grupo, const QString &item)
{
    // The id is part of the hash, so it is drawn from the generator before the insert.
    // RDB$DATABASE holds a single row, which makes the select advance the generator once.
    const int id = Value(QStringLiteral("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE")).toInt();
    Exec(QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (:I, :G, :T, :H)"),
         {{"I", id}, {"G", grupo}, {"T", item}, {"H", TSecurityHash::CalcularHashPermissao(id, grupo, item)}});
    return id;
}

void SecurityDatabaseTest::SetVersion(int version, bool updating)
{
    TEngine engine(&GlobalConfig().Execute()); // makes the version table when the database has none
    // Both updates write to the version table, so they follow the engine's construction.
    GlobalConfig().Execute().updateCurrentVersion(version);
    GlobalConfig().Execute().updateIsUpdating(updating);
}

int SecurityDatabaseTest::CountLog(const QString &tipo, const QString &subtipo)
{
    // COUNT answers a row even when nothing matches, so an absent kind of entry gives 0.
    return Value(QStringLiteral("SELECT COUNT(*) FROM LOG_GERAL WHERE TIPO = :T AND SUBTIPO = :S"), {{"T", tipo}, {"S", subtipo}})
        .toInt();
}
