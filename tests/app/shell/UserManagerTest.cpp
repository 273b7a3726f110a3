/*
 * Logs in through UserManager() with users, groups and permissions inserted by each test, then
 * checks the returned flag, the exception, the logged user, his permission keys and the LOG_GERAL
 * entries. The manager keeps its logged user between calls, so a test can see whether a failed
 * attempt disturbed an earlier login. SetVersion makes the database older or newer than the
 * program, whose version here is 55. A scripted interaction has to exist and hold its answer
 * before the login that asks a question. Wizards, UpdateForms and PasswordDialogs add up over a
 * test, so their expected values depend on the order of the attempts.
 */
#include "SecurityTestSupport.h"
#include "Entidades.Security.h"
#include "TestDesktopDatabase.h"
#include "TestFirebirdServer.h"
#include "TestHelpers.h"

#include "Tarvik.Security.Hash.h"
#include "Tarvik.Security.Password.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.Utils.Encryption.h"
#include "UArquivoINI.h"
#include "UExcecoes.h"
#include "UUsuarioLogado.h"
#include "uDMConnection.h"
#include "uGlobalConfig.h"

#include <QFile>
#include <QUuid>

using namespace Tarvik;

class UserManagerTest : public SecurityDatabaseTest {
protected:
    // The base goes first, since the inserts need its database. JOAO gets both groups in one
    // field, separated by "|".
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        InsertGrupo("CAIXA");
        InsertGrupo("FISCAL");
        InsertUsuario("JOAO", "segredo", "CAIXA|FISCAL");
    }
    QString Row(const QString &usuario, const QString &columns)
    {
        // The columns text is spliced into the SQL, while the user name is bound as a parameter
        // and needs no quoting.
        return Value("SELECT " + columns + " FROM TB_ACESSO_USUARIOS WHERE USUARIO = :U", {{"U", usuario}}).toString();
    }
};

TEST_F(UserManagerTest, LoginLoadsTheUserAndTheKeysOfHisGroups)
{
    InsertPermissao("CAIXA", "LAN_DAM_MENU");
    InsertPermissao("FISCAL", "LAN_DAM_MENU"); // two groups, one entry
    InsertPermissao("FISCAL", "LAN_NF_MENU");
    // OUTRO is not one of JOAO's groups, so REL must stay out of his keys.
    InsertPermissao("OUTRO", "REL");
    const int editada = InsertPermissao("CAIXA", "ACE_USU");
    // Edited behind the program's back: the row loses both its old key ACE_USU and its new one
    // ACE_GRU, as the checks below show.
    Exec("UPDATE TB_ACESSO_PERMISSOES SET ITEM = 'ACE_GRU' WHERE ID = :I", {{"I", editada}});

    const auto manager = UserManager();
    EXPECT_TRUE(manager->PermissoesUsuarioLogado().isEmpty());
    // Blanks around the name are accepted, and the logged name is the one without them.
    ASSERT_TRUE(manager->RealizarLogin(" JOAO ", "segredo"));
    EXPECT_EQ(manager->UsuarioLogado()->getUsuario(), "JOAO");
    EXPECT_EQ(TUsuarioLogado::Login(), "JOAO");
    EXPECT_EQ(manager->PermissoesUsuarioLogado(), QStringList({"LAN_DAM_MENU", "LAN_NF_MENU"}));
    // The last key differs from a granted one only by case, so keys are compared exactly.
    for (const char *key : {"ACE_GRU", "ACE_USU", "REL", "lan_nf_menu"})
        EXPECT_FALSE(manager->UsuarioTemPermissao(manager->UsuarioLogado(), key)) << key;
    EXPECT_TRUE(manager->UsuarioTemGrupo(manager->UsuarioLogado(), "FISCAL"));
    // "CAIX" is contained in "CAIXA|FISCAL"; a plain text search would wrongly find it, so groups
    // have to match as whole entries.
    EXPECT_FALSE(manager->UsuarioTemGrupo(manager->UsuarioLogado(), "CAIX"));
    EXPECT_EQ(CountLog("LOGIN", "OK"), 1);
}

TEST_F(UserManagerTest, EveryWrongNameOrPasswordGivesTheSameRefusal)
{
    InsertUsuario("#ADMIN", "segredo", "CAIXA"); // a system name in the table logs in nowhere
    // A trailing blank or another case in the password is a wrong password, and the name is
    // case-sensitive too. " #ADMIN" checks that a leading blank does not slip a system name
    // through.
    const struct {
        const char *usuario;
        const char *senha;
    } cases[] = {{"JOAO", "errada"}, {"JOAO", "segredo "}, {"JOAO", "SEGREDO"}, {"joao", "segredo"}, {"MARIA", "segredo"},
                 {"", "segredo"},    {"  ", "segredo"},    {"JOAO", ""},        {"#ADMIN", "segredo"}, {" #ADMIN", "segredo"}};
    // The message quotes the name as it was typed, blanks included, and says nothing about which
    // of the two values was wrong.
    for (const auto &c : cases)
        EXPECT_EQ(messageOf<EInvalidUserOrPassword>([&] { UserManager()->RealizarLogin(c.usuario, c.senha); }),
                  QStringLiteral("Usuário: %1. Usuário/senha inválido!").arg(c.usuario))
            << c.usuario << "/" << c.senha;
    EXPECT_EQ(CountLog("LOGIN", "OK"), 0);
    EXPECT_TRUE(UserManager()->UsuarioLogado()->getUsuario().isEmpty());

    // With no users at all the refusal is the same; an empty table opens no way in.
    Exec("DELETE FROM TB_ACESSO_USUARIOS");
    EXPECT_THROW(UserManager()->RealizarLogin("JOAO", "segredo"), EInvalidUserOrPassword);
}

TEST_F(UserManagerTest, RowChecksRefuseTamperedGrouplessAndInactiveUsersWithoutLoggingThemIn)
{
    InsertUsuario("SEM_GRUPO", "x", "");
    InsertUsuario("INATIVO", "x", "CAIXA", "I");
    InsertUsuario("EDITADO", "x", "CAIXA");
    // GRUPOS changes but the row's hash does not, so adding ADMIN by SQL makes the row fail its
    // check instead of granting the group.
    Exec("UPDATE TB_ACESSO_USUARIOS SET GRUPOS = 'CAIXA|ADMIN' WHERE USUARIO = 'EDITADO'");
    const struct {
        const char *usuario;
        const char *mensagem;
    } cases[] = {
        {"EDITADO", "Usuário: EDITADO. Houve falha na verificação dos dados de acesso, pois o banco de dados parece estar "
                    "comprometido.\r\rEntre em contato como suporte técnico da Tarvik Informática."},
        {"SEM_GRUPO", "Usuário: SEM_GRUPO. Usuário não pertence a nenhum grupo. Entre em contato com o administrador do "
                      "sistema."},
        {"INATIVO", "Usuário: INATIVO. O usuário \"INATIVO\" está inativo. Entre em contato com o administrador do sistema."},
    };
    // JOAO logs in first so that the refusals below have a user and a key list they could damage.
    ASSERT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));
    const QStringList permissoes = UserManager()->PermissoesUsuarioLogado();
    for (const auto &c : cases) {
        // The text is read through ELoginException; the three EXPECT_THROW lines after the loop
        // pin the exact type of each refusal.
        EXPECT_EQ(messageOf<ELoginException>([&] { UserManager()->RealizarLogin(c.usuario, "x"); }),
                  QString::fromUtf8(c.mensagem));
        EXPECT_EQ(UserManager()->UsuarioLogado()->getUsuario(), "JOAO") << c.usuario;
    }
    EXPECT_THROW(UserManager()->RealizarLogin("EDITADO", "x"), EInvalidUserHash);
    EXPECT_THROW(UserManager()->RealizarLogin("SEM_GRUPO", "x"), EUserNotHaveGroup);
    EXPECT_THROW(UserManager()->RealizarLogin("INATIVO", "x"), EInativeUser);
    EXPECT_EQ(UserManager()->PermissoesUsuarioLogado(), permissoes);
    // Still JOAO's single entry after six refused attempts, three in the loop and three after it.
    EXPECT_EQ(CountLog("LOGIN", "OK"), 1);

    // NOME is not hashed: an edited name still logs in.
    Exec("UPDATE TB_ACESSO_USUARIOS SET NOME = 'Outro Nome' WHERE USUARIO = 'JOAO'");
    EXPECT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));
    EXPECT_EQ(UserManager()->UsuarioLogado()->getNome(), "Outro Nome");
}

TEST_F(UserManagerTest, LegacyMd5PasswordLogsInOnceAndIsRewrittenSalted)
{
    // The final true stores the MD5 text as the password itself, the form a legacy row has. The
    // accented letters also check that the stored digest and the login use the same encoding.
    InsertUsuario("ANTIGO", TEncryptionUtils::Md5("Conceição"), "CAIXA", "A", "N", true);
    ASSERT_TRUE(UserManager()->RealizarLogin("ANTIGO", "Conceição"));
    const QString senha = Row("ANTIGO", "SENHA");
    EXPECT_TRUE(senha.startsWith("pbkdf2-sha256$")) << qPrintable(senha);
    EXPECT_EQ(TPasswordDigest::Verificar("Conceição", senha), TPasswordMatch::pmMatch);
    // The row hash follows the new digest, in the table and in the logged user.
    const std::shared_ptr<TUsuario> linha = GlobalConfig().GenericDAO<TUsuario>()->Find(QVariant("ANTIGO"));
    // SENHA changed, so a hash left over from the old digest would make the next login fail as a
    // tampered row.
    EXPECT_EQ(linha->Hash, TSecurityHash::CalcularHashUsuario(*linha));
    // The user in memory must carry the new digest and hash as well, not the values read before
    // the rewrite.
    EXPECT_EQ(UserManager()->UsuarioLogado()->getSenha(), senha);
    EXPECT_EQ(UserManager()->UsuarioLogado()->getHash(), linha->Hash);

    // The second login checks the new digest and leaves it alone: the same SENHA afterwards means
    // no new salt at every login.
    EXPECT_TRUE(UserManager()->RealizarLogin("ANTIGO", "Conceição"));
    EXPECT_EQ(Row("ANTIGO", "SENHA"), senha);
    EXPECT_THROW(UserManager()->RealizarLogin("ANTIGO", "Conceicao"), EInvalidUserOrPassword);
    EXPECT_EQ(CountLog("LOGIN", "OK"), 2);
}

// The rewrite must come after the hash and status checks. Done earlier, it would compute a fresh
// hash for ADULTERADO and make the edited groups look genuine.
TEST_F(UserManagerTest, LegacyRowFailingACheckIsNeverRewritten)
{
    const QString legado = TEncryptionUtils::Md5("segredo");
    InsertUsuario("ADULTERADO", legado, "CAIXA", "A", "N", true);
    Exec("UPDATE TB_ACESSO_USUARIOS SET GRUPOS = 'ADMIN' WHERE USUARIO = 'ADULTERADO'");
    InsertUsuario("INATIVO", legado, "CAIXA", "I", "N", true);
    EXPECT_THROW(UserManager()->RealizarLogin("ADULTERADO", "segredo"), EInvalidUserHash);
    EXPECT_THROW(UserManager()->RealizarLogin("INATIVO", "segredo"), EInativeUser);
    EXPECT_EQ(Row("ADULTERADO", "SENHA"), legado);
    EXPECT_EQ(Row("INATIVO", "SENHA"), legado);
}

TEST_F(UserManagerTest, SystemUsersExistOnlyInProcessAndPassEveryCheck)
{
    const auto manager = UserManager();
    // Set directly, with no password and no row in TB_ACESSO_USUARIOS.
    manager->SetUsuarioLogado(QStringLiteral("#MIGRATE"));
    const IUserPtr sistema = manager->UsuarioLogado();
    EXPECT_TRUE(manager->UsuarioSistema(sistema));
    // The key was never inserted, yet it is granted, while the key list stays empty. Code that
    // looks in PermissoesUsuarioLogado instead of asking UsuarioTemPermissao would deny a system
    // user.
    EXPECT_TRUE(manager->UsuarioTemPermissao(sistema, "QUALQUER_CHAVE"));
    EXPECT_TRUE(manager->PermissoesUsuarioLogado().isEmpty());
    EXPECT_FALSE(manager->UsuarioTemGrupo(sistema));
    EXPECT_EQ(TUsuarioLogado::Login(), "#MIGRATE");
}

TEST_F(UserManagerTest, OlderDatabaseOnThisMachineOffersTheMigrationAfterTheNameAndPassword)
{
    SetVersion(51);
    TScriptedUserInteraction ui;
    // A wrong password is refused before the version is looked at, so no question about the
    // database appears.
    EXPECT_THROW(UserManager()->RealizarLogin("JOAO", "errada"), EInvalidUserOrPassword);
    EXPECT_TRUE(ui.Shown().empty());

    ui.AnswerQuestion(true);
    // Even an accepted migration returns false: the wizard is opened from 51 to 55, and the user
    // has to log in again afterwards.
    EXPECT_FALSE(UserManager()->RealizarLogin("JOAO", "segredo"));
    ASSERT_EQ(ui.Shown().size(), 1u);
    const auto question = ui.Shown().front();
    EXPECT_EQ(question.Kind, TScriptedUserInteraction::TKind::Question);
    EXPECT_EQ(question.Title, "Confirmação");
    EXPECT_EQ(question.Text, "É necessário realizar uma atualização da base de dados.\rDeseja atualizar agora?");
    EXPECT_EQ(question.Default, bYes);
    EXPECT_EQ(Wizards, (std::vector<std::pair<int, int>>{{51, 55}}));

    // Declined: the list keeps its single wizard, and nobody is logged in.
    ui.AnswerQuestion(false);
    EXPECT_FALSE(UserManager()->RealizarLogin("JOAO", "segredo"));
    EXPECT_EQ(Wizards.size(), 1u);
    EXPECT_EQ(CountLog("LOGIN", "OK"), 0);
    EXPECT_TRUE(UserManager()->UsuarioLogado()->getUsuario().isEmpty());
}

TEST_F(UserManagerTest, MigrationInProgressRefusesBeforeAnyQuestionOnlyWhenTheVersionDiffers)
{
    // The second argument sets the migration flag. With it the login throws instead of returning
    // false, and offers no wizard.
    SetVersion(51, true);
    TScriptedUserInteraction ui;
    EXPECT_EQ(messageOf<EMigrationInProgress>([&] { UserManager()->RealizarLogin("JOAO", "segredo"); }),
              "Há uma atualização da base de dados em andamento.\rNão é possível abrir o sistema. Tente novamente mais tarde.");
    EXPECT_TRUE(ui.Shown().empty());
    EXPECT_TRUE(Wizards.empty());

    SetVersion(55, true); // the flag is not read at the program's version
    EXPECT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));
}

TEST_F(UserManagerTest, NewerDatabaseLogsTheOutdatedProgramAndOffersTheUpdate)
{
    SetVersion(56);
    TScriptedUserInteraction ui;
    ui.AnswerQuestion(true);
    EXPECT_FALSE(UserManager()->RealizarLogin("JOAO", "segredo"));
    // The entry names both versions, the bank's 56 and the expected 55.
    EXPECT_EQ(Strings("SELECT HISTORICO FROM LOG_GERAL WHERE TIPO = 'LOGIN' AND SUBTIPO = 'VERSAO_DESATUALIZADA'"),
              QStringList({"Versão Atual do Banco: 56, Versão Esperada: 55"}));
    ASSERT_EQ(ui.Shown().size(), 1u);
    EXPECT_EQ(ui.Shown().front().Title, "Atualização");
    EXPECT_EQ(ui.Shown().front().Text, "Você está utilizando uma versão desatualizada do sistema.\rDeseja atualizar agora?");
    EXPECT_EQ(ui.Shown().front().Default, bYes);
    EXPECT_EQ(UpdateForms, 1);
    EXPECT_TRUE(Wizards.empty());

    ui.AnswerQuestion(false);
    EXPECT_FALSE(UserManager()->RealizarLogin("JOAO", "segredo"));
    EXPECT_EQ(UpdateForms, 1);
    // One entry per attempt, whatever the answer, while the update form opened only for the yes.
    EXPECT_EQ(CountLog("LOGIN", "VERSAO_DESATUALIZADA"), 2);
    EXPECT_EQ(CountLog("LOGIN", "OK"), 0);
}

TEST_F(UserManagerTest, ForcedPasswordChangeMustBeDoneToLogIn)
{
    InsertUsuario("NOVO", "inicial", "CAIXA", "A", "S");
    // The cases run in this order on purpose: dialogs is a running total, 0 after the refusal, 1
    // after the cancelled dialog and 2 after the confirmed one. Only the last case logs in, so the
    // log count and the logged name stay empty until then.
    const struct {
        bool yes;
        bool dialogOk;
        bool logged;
        int dialogs;
    } cases[] = {{false, true, false, 0}, {true, false, false, 1}, {true, true, true, 2}};
    for (const auto &c : cases) {
        // A new script for each case, so that Shown() holds just this attempt's question.
        TScriptedUserInteraction ui;
        ui.AnswerQuestion(c.yes);
        PasswordDialogResult = c.dialogOk;
        EXPECT_EQ(UserManager()->RealizarLogin("NOVO", "inicial"), c.logged);
        ASSERT_EQ(ui.Shown().size(), 1u);
        EXPECT_EQ(ui.Shown().front().Title, "Confirmação");
        EXPECT_EQ(ui.Shown().front().Text, "Por motivos de segurança, é necessário que você altere a sua senha de acesso. "
                                           "Deseja alterá-la agora?");
        EXPECT_EQ(PasswordDialogs, c.dialogs);
        EXPECT_EQ(CountLog("LOGIN", "OK"), c.logged ? 1 : 0);
        EXPECT_EQ(UserManager()->UsuarioLogado()->getUsuario(), c.logged ? "NOVO" : "");
    }
}

class ServerLoginTest : public SecurityDatabaseTest {};

TEST_F(ServerLoginTest, OlderDatabaseOnAServerIsNotMigratedFromAWorkstation)
{
    // A unique name keeps runs that share the server folder from meeting on one file.
    const QString file = TTestFirebirdServer::DataFolder() + QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
    CopyDesktopDatabase(file);
    TArquivoINI ini;
    ini.HostName = TTestFirebirdServer::Host();
    ini.Port = TTestFirebirdServer::Port();
    ini.Folder = TTestFirebirdServer::DataFolder();
    ini.User = TTestFirebirdServer::User();
    ini.Password = TTestFirebirdServer::Password();
    // Saved before the connection reloads its settings; the Database parameter is set after the
    // reload, so that it points at this copy.
    ini.salvar();
    dmConnection().CarregarConfiguracoes();
    dmConnection().Connection().SetParam("Database", file);
    InsertGrupo("CAIXA");
    InsertUsuario("JOAO", "segredo", "CAIXA");
    SetVersion(51);

    TScriptedUserInteraction ui;
    ui.AnswerQuestion(true);
    EXPECT_FALSE(UserManager()->RealizarLogin("JOAO", "segredo"));
    // The queued yes changes nothing: on a server connection the login shows a warning and never
    // opens the wizard.
    EXPECT_TRUE(Wizards.empty());
    EXPECT_EQ(ui.Messages(), QStringList({"Só é possível atualizar a base de dados diretamente no servidor!"}));
    ASSERT_EQ(ui.Shown(TScriptedUserInteraction::TKind::Message).size(), 1u);
    EXPECT_EQ(ui.Shown(TScriptedUserInteraction::TKind::Message).front().MessageKind, mtWarning);

    // With equal versions the same connection logs in, so it was the version gap that stopped it
    // and not the server.
    SetVersion(55);
    EXPECT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));
    // Closed first, since an open connection can keep the file in use and make the removal fail.
    dmConnection().Connection().Close();
    EXPECT_TRUE(QFile::remove(file));
}
