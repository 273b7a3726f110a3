/*
 * Exercises the access-control layer against a test database: row hashes, permission checks,
 * password changes, questions about administrative groups, and the seeding of a first
 * administrator. The tests put rows in with the Insert helpers, set the logged user through
 * UserManager() and then ask AccessControl(). Both share one logged user, so a login or a
 * SetUsuarioLogado() has to come before the permission checks. Results are read back with SQL
 * where the stored row matters, and through a new login where the row must still be usable.
 */
#include "SecurityTestSupport.h"
#include "TestHelpers.h"

#include "DataService.Interfaces.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.Security.Password.h"
#include "UExcecoes.h"
#include "uGlobalConfig.h"

#include <QCryptographicHash>

using namespace Tarvik;

namespace {

// Hashes the UTF-8 bytes and gives lower-case hex, so an expected row hash can be written as the
// plain joined text.
QString md5Of(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

class AccessControlTest : public SecurityDatabaseTest {};

TEST_F(AccessControlTest, RowHashesAreTheSaltedMd5OfTheColumnsJoined)
{
    const auto access = AccessControl();
    // The values are joined without a separator and the salt goes last: 7, ADM, TAB_REC_INS and
    // the salt become "7ADMTAB_REC_INSTestSalt-0123456". Changing the order or adding a separator
    // would make the hashes of stored rows stop matching.
    EXPECT_EQ(access->CalcularHashPermissao(7, "ADM", "TAB_REC_INS"), md5Of("7ADMTAB_REC_INSTestSalt-0123456"));
    EXPECT_EQ(access->CalcularHashGrupo("ADMIN", "ADMINISTRADORES", "S"), md5Of("ADMINADMINISTRADORESSTestSalt-0123456"));
    // A character moved from the end of EMAIL to the start of FONE leaves the hash as it was.
    EXPECT_EQ(access->CalcularHashUsuario("ana", "ana@x.br", "7133", "d41d", "ADMIN", "A", "N", "S"),
              access->CalcularHashUsuario("ana", "ana@x.b", "r7133", "d41d", "ADMIN", "A", "N", "S"));
    TUsuario usuario;
    usuario.Usuario = "ana";
    usuario.Nome = "Ana Maria"; // not hashed
    usuario.Senha = "d41d";
    usuario.Grupos = "ADMIN";
    usuario.Situacao = "A";
    usuario.ProximoAcesso = "N";
    usuario.AlterarSenha = "S";
    // EMAIL and FONE were not set and add nothing, so the text is "ana" + "d41d" + "ADMIN" + "A" +
    // "N" + "S" + salt. The record overload must keep the same column order as the one with
    // separate arguments.
    EXPECT_EQ(access->CalcularHashUsuario(usuario), md5Of("anad41dADMINANSTestSalt-0123456"));
    EXPECT_EQ(access->QtdUsuariosLogados(), 0);
    EXPECT_EQ(access->DicionarioPermissoes(), GlobalContainer().Resolve<IPermissionTree>());
}

TEST_F(AccessControlTest, PermissionCheckNamesTheKeyAndItsDescription)
{
    InsertGrupo("CAIXA");
    InsertUsuario("JOAO", "segredo", "CAIXA");
    InsertPermissao("CAIXA", "TAB_BAI_INS");
    ASSERT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));

    const auto access = AccessControl();
    EXPECT_NO_THROW(access->VerificarPermissao("TAB_BAI_INS"));
    // The message has three parts divided by '\r'. A known key that the group lacks brings its
    // description, here "Excluir"; an unknown key is refused the same way with an empty
    // description.
    EXPECT_EQ(messageOf<EPermissionDenied>([&] { access->VerificarPermissao("TAB_BAI_DEL"); }),
              "Você não tem permissão para executar essa ação!\rIdentificador: TAB_BAI_DEL\rItem: Excluir");
    EXPECT_EQ(messageOf<EPermissionDenied>([&] { access->VerificarPermissao("NAO_EXISTE"); }),
              "Você não tem permissão para executar essa ação!\rIdentificador: NAO_EXISTE\rItem: ");
    // Keys are case-sensitive: the group holds TAB_BAI_INS, yet the lower-case form is refused.
    // section('\r', 1, 1) takes the second part, leaving the description out of the comparison.
    EXPECT_EQ(messageOf<EPermissionDenied>([&] { access->VerificarPermissao("tab_bai_ins"); }).section('\r', 1, 1),
              "Identificador: tab_bai_ins");

    // A system user passes every check.
    UserManager()->SetUsuarioLogado(QStringLiteral("#MIGRATE"));
    // The user set on the manager is seen through the access control and through the global
    // configuration alike.
    EXPECT_EQ(access->UsuarioLogado()->getUsuario(), "#MIGRATE");
    EXPECT_EQ(GlobalConfig().UsuarioLogado()->getUsuario(), "#MIGRATE");
    for (const char *key : {"TAB_BAI_DEL", "NAO_EXISTE", ""})
        EXPECT_NO_THROW(access->VerificarPermissao(key)) << key;
    // Passing the permission checks does not make a system user administrative, so the two
    // questions are not interchangeable.
    EXPECT_FALSE(UserManager()->UsuarioAdministrativo(access->UsuarioLogado()));
}

TEST_F(AccessControlTest, PasswordChangeStoresTheTrimmedPasswordAndSatisfiesAForcedChange)
{
    InsertGrupo("CAIXA");
    InsertUsuario("JOAO", "antiga", "CAIXA", "A", "S");
    // An unknown user is answered with false, not with an exception.
    EXPECT_FALSE(AccessControl()->AlterarSenha("MARIA", "nova"));
    // Spaces, tab, line ends and the control character are taken off both ends while the inner
    // space stays, which leaves "nova senha".
    ASSERT_TRUE(AccessControl()->AlterarSenha("JOAO", QStringLiteral(" \t nova senha\r\n\x01")));

    const QString senha = Value("SELECT SENHA FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'JOAO'").toString();
    EXPECT_TRUE(senha.startsWith("pbkdf2-sha256$1000$")) << qPrintable(senha);
    // A PBKDF2 digest is salted, so the stored text cannot be compared with a freshly made one;
    // Verificar() has to do the matching.
    EXPECT_EQ(TPasswordDigest::Verificar("nova senha", senha), TPasswordMatch::pmMatch);
    EXPECT_EQ(Value("SELECT PROXIMO_ACESSO FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'JOAO'").toString(), "N");
    // The row still verifies: the new password logs in, without the forced change.
    EXPECT_TRUE(UserManager()->RealizarLogin("JOAO", "nova senha"));
    EXPECT_EQ(PasswordDialogs, 0);
    EXPECT_THROW(UserManager()->RealizarLogin("JOAO", "antiga"), EInvalidUserOrPassword);
}

TEST_F(AccessControlTest, AdministrativeGroupQuestions)
{
    const auto groups = AccessControl()->GroupManager();
    EXPECT_FALSE(groups->ExisteGrupoADM());
    InsertGrupo("CAIXA", "N");
    InsertGrupo("ADMIN", "S");
    // The argument names a group to leave out of the search. ADMIN is the one administrative
    // group, so leaving out "" or CAIXA still finds it and leaving out ADMIN finds none. "admin"
    // leaves nothing out, because names are compared case-sensitively.
    const struct {
        const char *excluded;
        bool exists;
    } cases[] = {{"", true}, {"CAIXA", true}, {"ADMIN", false}, {"admin", true}};
    for (const auto &c : cases)
        EXPECT_EQ(groups->ExisteGrupoADM(c.excluded), c.exists) << c.excluded;
    EXPECT_TRUE(groups->ExisteGrupoADM());

    // GRUPOS holds several names divided by '|'; one administrative group among them is enough.
    InsertUsuario("ANA", "x", "CAIXA|ADMIN");
    InsertUsuario("BIA", "x", "CAIXA");
    const auto manager = UserManager();
    for (const auto &[usuario, administrativo] : {std::pair{"ANA", true}, std::pair{"BIA", false}}) {
        manager->SetUsuarioLogado(GlobalConfig().GenericDAO<TUsuario>()->Find(QVariant(usuario)));
        EXPECT_EQ(manager->UsuarioAdministrativo(manager->UsuarioLogado()), administrativo) << usuario;
    }
}

class SecurityServicesTest : public SecurityDatabaseTest {};

TEST_F(SecurityServicesTest, SeedingAnEmptyDatabaseMakesTheAdminGroupAndAUserWhoLogsIn)
{
    GlobalContainer().Resolve<IUsuarioService>()->CadastrarNovoUsuarioAdmin("ADMIN", "adm@prefeitura.gov.br", "71999990000",
                                                                             " segredo ");
    // The columns are joined in SQL so that one string checks the whole row. A NULL column would
    // turn the joined text to NULL and fail the comparison.
    EXPECT_EQ(Strings("SELECT GRUPO || '|' || NOME || '|' || ADMINISTRATIVO || '|' || HASH FROM TB_ACESSO_GRUPOS"),
              QStringList({"ADMIN|ADMINISTRADORES|S|" + TSecurityHash::CalcularHashGrupo("ADMIN", "ADMINISTRADORES", "S")}));
    EXPECT_EQ(Strings("SELECT USUARIO || '|' || NOME || '|' || EMAIL || '|' || FONE || '|' || GRUPOS || '|' || SITUACAO "
                      "|| '|' || PROXIMO_ACESSO || '|' || ALTERAR_SENHA FROM TB_ACESSO_USUARIOS"),
              QStringList({"ADMIN|ADMIN|adm@prefeitura.gov.br|71999990000|ADMIN|A|N|S"}));

    // The password was given as " segredo " and logs in without the spaces, so seeding trims it
    // before hashing.
    EXPECT_TRUE(UserManager()->RealizarLogin("ADMIN", "segredo"));
    EXPECT_EQ(CountLog("LOGIN", "OK"), 1);
    EXPECT_EQ(Value("SELECT USUARIO FROM LOG_GERAL WHERE TIPO = 'LOGIN'").toString(), "ADMIN");
    EXPECT_TRUE(UserManager()->UsuarioAdministrativo(AccessControl()->UsuarioLogado()));
}

TEST_F(SecurityServicesTest, SeedingJoinsAnExistingAdministrativeGroupAndRefusesSystemNames)
{
    InsertGrupo("GESTORES", "S");
    const auto usuarios = GlobalContainer().Resolve<IUsuarioService>();
    // GESTORES is already administrative, so the new user joins it and no ADMIN group is made.
    usuarios->CadastrarNovoUsuarioAdmin("ANA", "", "", "segredo");
    EXPECT_EQ(Strings("SELECT GRUPO FROM TB_ACESSO_GRUPOS"), QStringList({"GESTORES"}));
    EXPECT_EQ(Value("SELECT GRUPOS FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'").toString(), "GESTORES");
    EXPECT_EQ(GlobalContainer().Resolve<IGrupoService>()->GetGrupoAdmin(), "GESTORES");

    // Names with # belong to system users such as "#MIGRATE", which pass the permission checks, so
    // an ordinary user may not take one. A leading space does not get round the rule.
    for (const char *nome : {"#ADMIN", " #X"})
        EXPECT_EQ(messageOf<EBusinessException>([&] { usuarios->CadastrarNovoUsuarioAdmin(nome, "", "", "segredo"); }),
                  "O caractere # não é permitido no nome do usuário!")
            << nome;
    // A name taken: the database's key error reaches the caller.
    EXPECT_ANY_THROW(usuarios->CadastrarNovoUsuarioAdmin("ANA", "", "", "outra"));
    // Neither the two refused names nor the duplicate left a row behind.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TB_ACESSO_USUARIOS").toInt(), 1);
}
