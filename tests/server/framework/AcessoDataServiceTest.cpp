// The access-control rules, run as a request runs them: inside the request's unit of work on the
// test database.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"

#include "Acesso.DataService.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.Settings.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Tarvik;
using namespace Tarvik::Acesso;

namespace {

// SHA-256 of "segredo1": the digest an older account holds.
const QString legacySegredo1 = QStringLiteral("23f2eaaea429c36528eb4db3c001dc1922b8f8110e05985ef50f2c84969a1570");

// Gives each test one account with one address, one company and an open unit of work. The services
// are built without arguments and work in the unit that Operation holds, so a test changes
// requests by calling NewRequest, not by passing anything on. Pg is used beside them to change
// rows behind the services' back and to check what was really stored.
class AcessoServicoTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // The core settings are shared by the whole process. They are kept here and put back in
        // TearDown, so the low iteration count does not reach other tests.
        SavedCore = CoreSettings();
        TCoreSettings fast = SavedCore;
        // The cost of PBKDF2 grows with the iteration count, so this number sets how long each
        // login and password change in these tests takes.
        fast.PasswordIterations = 1000;
        SetCoreSettings(fast);
        // SetUp runs for each test, so both registrations must bear being repeated within one
        // process.
        RegisterAcessoEntities();
        RegisterAuditWriter();
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
        Module = std::make_unique<TAcessoTestModule>(Pool, TTkLogAppenderList{});
        // The fixed ids are used again by the tests: ...01 is the account, ...e1 its address and
        // ...c1 the company. The password column gets the old plain digest, so the first login
        // meets the upgrade path. No accreditation joins the account to the company, so tests that
        // count accreditations start from zero.
        Pg->Exec(QStringLiteral(
            "INSERT INTO acesso.tb_usuario (id, usuario, nome, senha, ativo, suporte, pode_alterar_senha, senha_descartavel) "
            "VALUES ('00000000-0000-0000-0000-000000000001', 'maria.teste', 'Maria Teste', '%1', true, false, true, false);"
            "INSERT INTO acesso.tb_usuario_email (id, email, principal, usuario_id) "
            "VALUES ('00000000-0000-0000-0000-0000000000e1', 'maria@example.test', true, '00000000-0000-0000-0000-000000000001');"
            "INSERT INTO acesso.tb_empresa_licenciada (id, cnpj, razao_social, slug) "
            "VALUES ('00000000-0000-0000-0000-0000000000c1', '12345678000199', 'Prefeitura de Teste', 'teste');")
                     .arg(legacySegredo1));
        NewRequest();
    }
    void TearDown() override
    {
        // The operation was built on the module, and the module on the pool, so they go in the
        // reverse order, and all before the base class takes down the database they work on.
        Operation.reset();
        Module.reset();
        Pool.reset();
        SetCoreSettings(SavedCore);
        PostgresTest::TearDown();
    }

    // A fresh request: a new unit of work that sees only what was committed.
    void NewRequest()
    {
        // The old operation was built on the context that is replaced below, so it has to end
        // first. Entities loaded before this call belong to the finished unit; tests load them
        // again when they need them afterwards.
        Operation.reset();
        Request = std::make_unique<THttpRequest>();
        Response = std::make_unique<THttpResponse>();
        Context = std::make_unique<THttpContext>(THttpContext{*Request, *Response});
        Operation = std::make_unique<TXDataOperationContext>(*Module, *Context);
    }

    // Returns the first value as text, so counts are compared with strings such as "1". A query
    // without rows gives an empty string.
    QString Scalar(const QString &sql)
    {
        const QStringList values = QueryColumn(*Pg, sql);
        return values.isEmpty() ? QString() : values.front();
    }

    // Looks the company up on each call, so that the entity belongs to the current unit of work; a
    // pointer kept across NewRequest would belong to the earlier one.
    std::shared_ptr<TEmpresaLicenciada> Empresa()
    {
        return TEmpresaLicenciadaDataService().Find(QVariant(QStringLiteral("00000000-0000-0000-0000-0000000000c1")));
    }

    // Builds the request in memory only; nothing is stored until a test hands it to
    // SalvarSolicitacao. The person's name is fixed because the tests vary just the user name and
    // the address.
    static std::shared_ptr<TUsuarioSolicitacaoCredenciamento> PedidoCredenciamento(const std::shared_ptr<TEmpresaLicenciada> &empresa,
                                                                                  const QString &usuario, const QString &email)
    {
        auto pedido = std::make_shared<TUsuarioSolicitacaoCredenciamento>();
        pedido->Nome = QStringLiteral("Pessoa Teste");
        pedido->Usuario = usuario;
        pedido->Email = email;
        pedido->EmpresaLicenciada = empresa;
        return pedido;
    }

    // The counterpart for a plain registration, which has no company. A test that needs another
    // name overwrites it on the returned object.
    static std::shared_ptr<TUsuarioSolicitacaoCadastro> PedidoCadastro(const QString &usuario, const QString &email)
    {
        auto pedido = std::make_shared<TUsuarioSolicitacaoCadastro>();
        pedido->Nome = QStringLiteral("Pessoa Teste");
        pedido->Usuario = usuario;
        pedido->Email = email;
        return pedido;
    }

    TCoreSettings SavedCore;
    TDBConnectionPoolPtr Pool;
    std::unique_ptr<TAcessoTestModule> Module;
    // Context is built from Request and Response, and Operation from Context. Members are
    // destroyed in reverse order of declaration, so keep each one below those it depends on.
    std::unique_ptr<THttpRequest> Request;
    std::unique_ptr<THttpResponse> Response;
    std::unique_ptr<THttpContext> Context;
    std::unique_ptr<TXDataOperationContext> Operation;
};

// The refusal's text, empty when the call went through.
template <class F> QString Recusa(F &&call)
{
    // Only business refusals become text. Any other exception passes through and fails the test,
    // so a database error cannot be mistaken for a refusal. Comparing the result with an empty
    // string asserts that the call was accepted.
    try {
        call();
    } catch (const EBusinessException &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST_F(AcessoServicoTest, LoginMatchesAccountsWithoutRegardToCaseAndUpgradesALegacyDigest)
{
    std::shared_ptr<TUsuario> maria = TUsuarioDataService().GetUserFromCredentials(QStringLiteral("MARIA@example.test"),
                                                                                   QStringLiteral("segredo1"));
    ASSERT_TRUE(maria);
    EXPECT_EQ(maria->Usuario, QStringLiteral("maria.teste"));
    // No filter is needed, since the fixture holds a single account. The prefix shows that the
    // successful login replaced the digest with the salted form.
    const QString stored = Scalar(QStringLiteral("SELECT senha FROM acesso.tb_usuario"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$"))) << stored.toStdString();

    NewRequest();
    // This login goes by user name and is checked against the new form, in a unit of work that has
    // to read it from the database.
    EXPECT_TRUE(TUsuarioDataService().GetUserFromCredentials(QStringLiteral("Maria.Teste"), QStringLiteral("segredo1")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT senha FROM acesso.tb_usuario")), stored); // written once

    struct Case {
        const char *Login;
        const char *Senha;
        const char *Texto;
    };
    // The message depends on the form of the login: text shaped like an address gets the email
    // answer, other text the user answer. The first row finds the account and fails on the
    // password alone.
    const Case cases[] = {
        {"Maria.Teste", "errada", "A senha informada é inválida."},
        {"", "segredo1", "Deve ser informado um nome de usuário ou um email."},
        {"nobody@example.test", "segredo1", "O email informado não corresponde a nenhuma conta."},
        {"ninguem", "segredo1", "O usuário informado não corresponde a nenhuma conta."},
        // An address by its form is never tried as a user name.
        {"maria.teste@example.test", "segredo1", "O email informado não corresponde a nenhuma conta."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Recusa([&] {
                      TUsuarioDataService().GetUserFromCredentials(QString::fromUtf8(c.Login), QString::fromUtf8(c.Senha));
                  }),
                  QString::fromUtf8(c.Texto))
            << c.Login;

    // The password is checked before the account's flags.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario SET ativo = false"));
    // The flag was changed by plain SQL, so a new unit of work is needed; the old one may still
    // hold the account as active.
    NewRequest();
    EXPECT_EQ(Recusa([] { TUsuarioDataService().GetUserFromCredentials(QStringLiteral("maria.teste"), QStringLiteral("errada")); }),
              QStringLiteral("A senha informada é inválida."));
    // Only the right password brings out the state of the account; the wrong one above got the
    // same answer as for an active account.
    EXPECT_EQ(Recusa([] { TUsuarioDataService().GetUserFromCredentials(QStringLiteral("maria.teste"), QStringLiteral("segredo1")); }),
              QStringLiteral("O usuário não está ativo."));
    // The account is made active again so that the disposable password is the only ground left for
    // refusal.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario SET ativo = true, senha_descartavel = true"));
    NewRequest();
    EXPECT_EQ(Recusa([] { TUsuarioDataService().GetUserFromCredentials(QStringLiteral("maria.teste"), QStringLiteral("segredo1")); }),
              QStringLiteral("O usuário possui senha descartável. É ncessário redefinir a senha para prosseguir."));
}

TEST_F(AcessoServicoTest, PasswordChangeChecksCurrentEqualityAndLength)
{
    const QString id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    // Each row breaks one rule. "segredo1" has 8 characters and so fits the length rule, which
    // leaves equality as its only fault; 5 and 33 lie just outside the range of 6 to 32.
    const struct {
        const char *Atual;
        QString Nova;
        const char *Texto;
    } cases[] = {
        {"errada", QStringLiteral("outra-senha"), "Senha inválida."},
        {"segredo1", QStringLiteral("segredo1"), "A nova senha não deve ser igual a atual."},
        {"segredo1", QString(5, QLatin1Char('a')), "A nova senha deve conter entre 6 e 32 caracteres."},
        {"segredo1", QString(33, QLatin1Char('a')), "A nova senha deve conter entre 6 e 32 caracteres."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Recusa([&] { TUsuarioDataService().AlterarSenha(id, QString::fromUtf8(c.Atual), c.Nova); }),
                  QString::fromUtf8(c.Texto))
            << c.Texto;
    // Refused changes write nothing. That includes the rows with the right current password:
    // checking it here does not upgrade the old digest as a login does.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT senha FROM acesso.tb_usuario")), legacySegredo1);

    // Exactly 6 and exactly 32 characters are accepted, so both bounds belong to the range.
    const QString seis(6, QLatin1Char('b'));
    const QString trintaEDois(32, QLatin1Char('c'));
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().AlterarSenha(id, QStringLiteral("segredo1"), seis); }), QString());
    // The password set one line earlier is already the current one, within the same unit of work.
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().AlterarSenha(id, seis, trintaEDois); }), QString());
    NewRequest();
    EXPECT_TRUE(TUsuarioDataService().GetUserFromCredentials(QStringLiteral("maria.teste"), trintaEDois));

    // "y" is too short as well, yet the answer is about the user: the account is looked up before
    // the length is checked.
    EXPECT_EQ(Recusa([] { TUsuarioDataService().AlterarSenha(QStringLiteral("nenhum"), QStringLiteral("x"), QStringLiteral("y")); }),
              QStringLiteral("Usuário não localizado na base de dados."));
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario SET pode_alterar_senha = false"));
    NewRequest();
    // Both passwords would pass the other rules, so the refusal comes from the flag alone.
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().AlterarSenha(id, trintaEDois, seis); }),
              QStringLiteral("Usuário não pode alterar a senha."));
}

TEST_F(AcessoServicoTest, RegistrationRequestKeepsOnlyTheDigestOfItsSecretAndValidatesInOrder)
{
    auto pedido = PedidoCadastro(QStringLiteral("joana_silva"), QStringLiteral("joana@example.test"));
    // The return value is the only place where the secret appears in clear; the row keeps its
    // SHA-256, as the comparison below shows.
    const QString segredo = TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(pedido);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(segredo).hasMatch()) << segredo.toStdString();
    const QStringList stored = QueryColumn(*Pg, QStringLiteral("SELECT senha FROM acesso.tb_usuario_solicitacao_cadastro"));
    EXPECT_EQ(stored, QStringList{TEncryptionUtils::Sha256(segredo)});
    // A request stays open for two hours: 2 * 3600 = 7200 seconds between its creation and its
    // expiry.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EXTRACT(EPOCH FROM data_hora_expiracao - data_hora)::int "
                                    "FROM acesso.tb_usuario_solicitacao_cadastro")),
              QStringLiteral("7200"));
    EXPECT_TRUE(TUsuarioSolicitacaoCadastroDataService().SegredoConfere(*pedido, segredo));
    // The given text is hashed before it is compared, so the stored digest does not pass as the
    // secret.
    EXPECT_FALSE(TUsuarioSolicitacaoCadastroDataService().SegredoConfere(*pedido, TEncryptionUtils::Sha256(segredo)));

    // The rows rely on the pending request of joana_silva stored above and on the fixture's
    // account. A user name such as pedro_silva passes, while a capital letter, a dot or a missing
    // underscore is refused. The last row is accepted and leaves pedro_silva with a pending
    // request of its own, so rows that use this name belong before it.
    const struct {
        const char *Usuario;
        const char *Email;
        const char *Nome;
        const char *Texto;
    } cases[] = {
        {"pedro_silva", "", "Pedro", "É necessário informar o email."},
        {"pedro_silva", "pedro@", "Pedro", "O email informado é inválido."},
        {"", "pedro@example.test", "Pedro", "É necessário informar o usuário."},
        {"pedro_silva", "pedro@example.test", "", "É necessário informar o nome."},
        {"Pedro_silva", "pedro@example.test", "Pedro", "O nome de usuário informado é inválido."},
        {"pedro.silva", "pedro@example.test", "Pedro", "O nome de usuário informado é inválido."},
        {"pedro", "pedro@example.test", "Pedro", "O nome de usuário informado é inválido."},
        {"pedro_silva_da_costa_", "pedro@example.test", "Pedro", "O nome de usuário informado é inválido."},
        {"pedro_silva", "joana@example.test", "Pedro", "Existe uma solicitação de cadastro pendente para esse email."},
        {"joana_silva", "pedro@example.test", "Pedro", "Existe uma solicitação de cadastro pendente para esse usuário."},
        // An account's address matches in any case; a pending request's only exactly.
        {"pedro_silva", "MARIA@example.test", "Pedro", "Email já cadastrado."},
        {"pedro_silva", "JOANA@example.test", "Pedro", ""},
    };
    for (const auto &c : cases) {
        auto outro = PedidoCadastro(QString::fromUtf8(c.Usuario), QString::fromUtf8(c.Email));
        // The builder fills in a fixed name; it is replaced here so that the row with an empty
        // name can be tried.
        outro->Nome = QString::fromUtf8(c.Nome);
        // An empty expected text means that the request is accepted, as Recusa returns an empty
        // string when nothing is thrown.
        EXPECT_EQ(Recusa([&] { TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(outro); }), QString::fromUtf8(c.Texto))
            << c.Usuario << " " << c.Email;
    }

    // An expired request blocks nothing.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario_solicitacao_cadastro SET data_hora_expiracao = now() - interval '1 second'"));
    NewRequest();
    // The same user name and address as the first request, both refused in the table above while
    // that request was open, are accepted once it has expired.
    EXPECT_EQ(Recusa([&] {
                  TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(
                      PedidoCadastro(QStringLiteral("joana_silva"), QStringLiteral("joana@example.test")));
              }),
              QString());
}

TEST_F(AcessoServicoTest, AccountFromARequestFollowsTheLengthRuleAndConfirmsTheRequest)
{
    auto pedido = PedidoCadastro(QStringLiteral("joana_silva"), QStringLiteral("joana@example.test"));
    TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(pedido);
    // Five characters, one below the minimum. The count that follows is still the fixture's single
    // account, so the refusal came without creating one.
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().CriarUsuario(pedido, QStringLiteral("12345")); }),
              QStringLiteral("A nova senha deve conter entre 6 e 32 caracteres."));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario")), QStringLiteral("1"));

    // The same request object is tried again: a refused password does not use the request up.
    TUsuarioDataService().CriarUsuario(pedido, QStringLiteral("senha-nova"));
    // One row proves the whole result: the inner joins drop it if the address or the link to the
    // request is missing, and the three flags say that the address is the main one, that the
    // account points at this request and that the request is confirmed. A duplicate would give a
    // second row.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT u.usuario || ' ' || e.email || ' ' || e.principal || ' ' || "
                                              "(u.solicitacao_id = s.id) || ' ' || s.confirmado FROM acesso.tb_usuario u "
                                              "JOIN acesso.tb_usuario_email e ON e.usuario_id = u.id "
                                              "JOIN acesso.tb_usuario_solicitacao_cadastro s ON s.id = u.solicitacao_id")),
              QStringList{"joana_silva joana@example.test true true true"});
    NewRequest();
    EXPECT_TRUE(TUsuarioDataService().GetUserFromCredentials(QStringLiteral("joana@example.test"), QStringLiteral("senha-nova")));
}

TEST_F(AcessoServicoTest, AccreditationRequestsAndTheirDecisions)
{
    // An administrator invites a person without account: the request and a linked registration.
    const QString segredo = TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(
        PedidoCredenciamento(Empresa(), QStringLiteral("joana_silva"), QStringLiteral("joana@example.test")), true);
    // A secret comes back because the person has no account yet and must confirm a registration;
    // for an existing account the return value is empty, as shown further down.
    EXPECT_EQ(segredo.size(), 64);
    // The database hashes the returned secret itself and compares it with the stored digest. "true
    // false false true" reads: authorised from the start because the last argument was true,
    // neither request confirmed yet, digest equal.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT c.autorizado || ' ' || c.confirmado || ' ' || s.confirmado || ' ' || "
                                              "(s.senha = encode(sha256(convert_to('%1', 'UTF8')), 'hex')) "
                                              "FROM acesso.tb_usuario_solicitacao_credenciamento c "
                                              "JOIN acesso.tb_usuario_solicitacao_cadastro s ON s.solicitacao_credenciamento_id = c.id")
                                   .arg(segredo)),
              QStringList{"true false false true"});

    // The person confirms the registration: the account comes with its accreditation.
    NewRequest();
    // One registration exists at this point, so UniqueResult needs no filter. It is loaded in the
    // new unit of work, not carried over from the invitation.
    TUsuarioDataService().CriarUsuario(TUsuarioSolicitacaoCadastroDataService().CreateCriteria().UniqueResult(),
                                       QStringLiteral("senha-nova"));
    // The request was already authorised, so confirming the registration creates an active
    // accreditation in the same step and marks the accreditation request as confirmed.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT u.usuario || ' ' || c.ativo || ' ' || s.confirmado "
                                              "FROM acesso.tb_usuario_credenciamento c "
                                              "JOIN acesso.tb_usuario u ON u.id = c.usuario_id "
                                              "JOIN acesso.tb_usuario_solicitacao_credenciamento s ON s.id = c.solicitacao_credenciamento_id")),
              QStringList{"joana_silva true true"});
    // Removes Joana's accreditation, because the checks at the end of this test count and read
    // this table without a filter and expect to find only Maria's.
    Pg->Exec(QStringLiteral("DELETE FROM acesso.tb_usuario_credenciamento"));

    // When the registration is refused (the user name is taken), nothing at all is stored.
    Pg->Exec(QStringLiteral("INSERT INTO acesso.tb_usuario (id, usuario, nome, senha, ativo, suporte, pode_alterar_senha, "
                            "senha_descartavel) VALUES ('00000000-0000-0000-0000-000000000002', 'pedro_souza', 'Pedro', "
                            "'%1', true, false, true, false)")
                 .arg(legacySegredo1));
    NewRequest();
    // pedro_souza was added without an address, so only the user name can clash.
    EXPECT_EQ(Recusa([&] {
                  TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(
                      PedidoCredenciamento(Empresa(), QStringLiteral("pedro_souza"), QStringLiteral("outra@example.test")), true);
              }),
              QStringLiteral("Usuário já cadastrado."));
    // The single row in each table is the one from Joana's invitation. The accreditation request
    // and its registration are stored together or not at all.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_solicitacao_credenciamento")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_solicitacao_cadastro")), QStringLiteral("1"));

    // A second pending request for the same address or user name in the company is refused.
    NewRequest();
    // This request is accepted and is the one both later attempts run into: the first shares its
    // address under another user name, the second its user name with another address.
    EXPECT_EQ(Recusa([&] {
                  TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(
                      PedidoCredenciamento(Empresa(), QStringLiteral("joana_outra"), QStringLiteral("pedro@example.test")), false);
              }),
              QString());
    EXPECT_EQ(Recusa([&] {
                  TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(
                      PedidoCredenciamento(Empresa(), QStringLiteral("ana_maria"), QStringLiteral("pedro@example.test")), false);
              }),
              QStringLiteral("Já existe uma solicitação de credenciamento pendente para o email informado."));
    EXPECT_EQ(Recusa([&] {
                  TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(
                      PedidoCredenciamento(Empresa(), QStringLiteral("joana_outra"), QStringLiteral("ana@example.test")), false);
              }),
              QStringLiteral("Já existe uma solicitação de credenciamento pendente para o usuário informado."));

    // An existing account asking: confirmed at once, undecided; authorising accredits it.
    NewRequest();
    // The user name differs in case from the stored maria.teste and is still recognised as that
    // account.
    auto pedido = PedidoCredenciamento(Empresa(), QStringLiteral("Maria.Teste"), QStringLiteral("maria@example.test"));
    // With an account in place there is no registration to confirm, so no secret is issued.
    EXPECT_EQ(TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(pedido, false), QString());
    EXPECT_TRUE(pedido->Confirmado);
    // Autorizado is optional and has three states: without a value the request is undecided, which
    // is not the same as refused.
    EXPECT_FALSE(pedido->Autorizado.has_value());
    // Zero holds because Joana's accreditation was deleted above; a confirmed request alone gives
    // no access to the company.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_credenciamento")), QStringLiteral("0"));
    // Authorising creates the accreditation at once, since the account exists; it is active but
    // without administrator rights.
    TUsuarioSolicitacaoCredenciamentoDataService().Autorizar(pedido);
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT ativo || ' ' || administrador FROM acesso.tb_usuario_credenciamento")),
              QStringList{"true false"});
    // A user has at most one accreditation in a company, so using the same request again is
    // refused.
    EXPECT_EQ(Recusa([&] { TUsuarioCredenciamentoDataService().SalvarBaseadoNaSolicitacao(pedido); }),
              QStringLiteral("Usuário já credenciado na empresa."));
}

TEST_F(AcessoServicoTest, AuthorisingBeforeTheAccountExistsFailsUntilTheRegistrationIsConfirmed)
{
    auto pedido = PedidoCredenciamento(Empresa(), QStringLiteral("joana_silva"), QStringLiteral("joana@example.test"));
    TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(pedido, false);
    // An accreditation needs an account to belong to, and this person has only a pending
    // registration.
    EXPECT_EQ(Recusa([&] { TUsuarioSolicitacaoCredenciamentoDataService().Autorizar(pedido); }),
              QStringLiteral("Usuário não encontrado."));
    // The failed attempt leaves the decision empty in the database, so the request can still be
    // authorised later.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT autorizado IS NULL FROM acesso.tb_usuario_solicitacao_credenciamento")),
              QStringLiteral("true"));

    // Confirming the registration of an undecided request makes the account only.
    NewRequest();
    // A registration was stored with the accreditation request here too, although the last
    // argument was false; that argument affects the authorisation, not the registration.
    auto cadastro = TUsuarioSolicitacaoCadastroDataService().CreateCriteria().UniqueResult();
    TUsuarioDataService().CriarUsuario(cadastro, QStringLiteral("senha-nova"));
    // Confirming the registration also confirms the accreditation request it is linked to. The
    // count below stays at zero because nobody has authorised that request.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT confirmado FROM acesso.tb_usuario_solicitacao_credenciamento")), QStringLiteral("true"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_credenciamento")), QStringLiteral("0"));

    NewRequest();
    auto stored = TUsuarioSolicitacaoCredenciamentoDataService().CreateCriteria().UniqueResult();
    // The call that failed at the start now succeeds, as the account exists. The request is read
    // again, so it carries the confirmation written in the previous unit of work.
    TUsuarioSolicitacaoCredenciamentoDataService().Autorizar(stored);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_credenciamento")), QStringLiteral("1"));
}

TEST_F(AcessoServicoTest, PasswordRecoveryIsRedeemedOnceWithTheRightCodeBeforeItExpires)
{
    const TRecuperacaoSenhaSolicitada primeira = TUsuarioDataService().SolicitarRecuperacaoSenha(QStringLiteral("Maria@Example.test"));
    // A second request leaves the first one open; each has its own id and code.
    const TRecuperacaoSenhaSolicitada segunda = TUsuarioDataService().SolicitarRecuperacaoSenha(QStringLiteral("maria@example.test"));
    // Two rows exist by now, so the query selects by id. Like the registration secret, the code is
    // stored only as its SHA-256.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT codigo FROM acesso.tb_usuario_recuperacao_senha WHERE id = '%1'")
                                   .arg(primeira.Solicitacao->Id)),
              QStringList{TEncryptionUtils::Sha256(primeira.Codigo)});
    EXPECT_EQ(Recusa([] { TUsuarioDataService().SolicitarRecuperacaoSenha(QStringLiteral("nobody@example.test")); }),
              QStringLiteral("Usuário não encontrado."));

    const QString id = primeira.Solicitacao->Id;
    NewRequest();
    // The code is genuine but belongs to the other request of the same account: a code is valid
    // only together with its own id.
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().RecuperarSenha(id, segunda.Codigo, QStringLiteral("senha-nova")); }),
              QStringLiteral("O código informado está incorreto"));
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().RecuperarSenha(QStringLiteral("nenhuma"), primeira.Codigo, QStringLiteral("x")); }),
              QStringLiteral("Não foi localizada a solicitação de recuperação de senha"));
    // Neither failed attempt marks a request as used, which is why the right code still works in
    // the next step.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_recuperacao_senha WHERE senha_recuperada")),
              QStringLiteral("0"));

    EXPECT_TRUE(TUsuarioDataService().RecuperarSenha(id, primeira.Codigo, QStringLiteral("senha-nova")));
    NewRequest();
    EXPECT_TRUE(TUsuarioDataService().GetUserFromCredentials(QStringLiteral("maria.teste"), QStringLiteral("senha-nova")));
    // The id and code are the ones that just worked, so the refusal comes from the request being
    // spent.
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().RecuperarSenha(id, primeira.Codigo, QStringLiteral("senha-outra")); }),
              QStringLiteral("A senha já foi recuperada"));
    // The other open request was closed with it.
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().RecuperarSenha(segunda.Solicitacao->Id, segunda.Codigo, QStringLiteral("senha-outra")); }),
              QStringLiteral("A senha já foi recuperada"));

    // A redeemed recovery does not block a later one: a new request can be opened at once.
    const TRecuperacaoSenhaSolicitada antiga = TUsuarioDataService().SolicitarRecuperacaoSenha(QStringLiteral("maria@example.test"));
    // Moves the request 61 minutes into the past instead of waiting. The new unit of work that
    // follows makes the service read the changed time.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario_recuperacao_senha SET data_hora_solicitacao = now() - interval '61 minutes' "
                            "WHERE id = '%1'")
                 .arg(antiga.Solicitacao->Id));
    NewRequest();
    // The code and the new password are both acceptable, so age is the only reason to refuse.
    EXPECT_EQ(Recusa([&] { TUsuarioDataService().RecuperarSenha(antiga.Solicitacao->Id, antiga.Codigo, QStringLiteral("senha-outra")); }),
              QStringLiteral("Solicitação expirada."));

    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario SET pode_alterar_senha = false"));
    NewRequest();
    // The flag is checked when the recovery is asked for, before a code is issued.
    EXPECT_EQ(Recusa([] { TUsuarioDataService().SolicitarRecuperacaoSenha(QStringLiteral("maria@example.test")); }),
              QStringLiteral("Usuário não pode alterar a senha."));
    // The three rows are the two opened first and the expired one. The refused calls, for the
    // unknown address and for the blocked account, stored nothing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_recuperacao_senha")), QStringLiteral("3"));
}

TEST_F(AcessoServicoTest, AccessHistoryKeepsTheTokenDigestAndAnswersTheLastCompany)
{
    auto maria = TUsuarioDataService().Find(QVariant(QStringLiteral("00000000-0000-0000-0000-000000000001")));
    THistoricoAcessoDataService historico;
    // A user without any history gives a null company and no error, while a missing user is
    // refused as a caller's mistake.
    EXPECT_EQ(historico.UltimaEmpresaAcessada(maria.get()), nullptr);
    EXPECT_EQ(Recusa([&] { historico.UltimaEmpresaAcessada(nullptr); }), QStringLiteral("Usuário não informado"));

    historico.LogarAcesso(maria, Empresa(), QStringLiteral("klv"), QStringLiteral("127.0.0.1"), QStringLiteral("token-1"));
    // Moves the first access back by an hour so that the order by time is certain; two calls in
    // quick succession could otherwise lie too close together to tell apart.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_historico_acesso SET data_hora = data_hora - interval '1 hour'"));
    // An access without a company is recorded too, and being the later one it decides the
    // unfiltered answer below.
    historico.LogarAcesso(maria, nullptr, QStringLiteral("outro"), QStringLiteral("127.0.0.1"), QStringLiteral("token-2"));

    // The history keeps the SHA-256 of each token, oldest first: "token-1" and then "token-2".
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT token FROM acesso.tb_historico_acesso ORDER BY data_hora")),
              (QStringList{TEncryptionUtils::Sha256(QStringLiteral("token-1")), TEncryptionUtils::Sha256(QStringLiteral("token-2"))}));
    NewRequest();
    maria = TUsuarioDataService().Find(QVariant(QStringLiteral("00000000-0000-0000-0000-000000000001")));
    EXPECT_EQ(THistoricoAcessoDataService().UltimaEmpresaAcessada(maria.get()), nullptr); // the latest had none
    // The unfiltered call looks at the latest access alone and does not search back for one with a
    // company. Limited to "klv", the later access under "outro" no longer counts, so the one from
    // an hour before answers with its company.
    auto empresa = THistoricoAcessoDataService().UltimaEmpresaAcessada(maria.get(), QStringLiteral("klv"));
    // Stops the test here if no company was found, as the next line dereferences the pointer.
    ASSERT_TRUE(empresa);
    EXPECT_EQ(empresa->Cnpj, QStringLiteral("12345678000199"));
}
