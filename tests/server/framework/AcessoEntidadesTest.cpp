// The access-control classes: their tables built by a module's schema update, what the database
// refuses, their list queries, what the SQL log and the audit trail show of them, and the reply
// records of an account.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"

#include "Acesso.DTO.h"
#include "Acesso.Entidades.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Server.Module.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Tarvik;
using namespace Tarvik::Acesso;

namespace {

// Everything the schema update could change, as text: columns with types and nullability, and
// constraints and indexes with their definitions.
QStringList SchemaSnapshot(TTestPostgresDatabase &database)
{
    // ORDER BY 1 sorts the whole union, so two snapshots of the same schema come out as equal
    // lists and can be compared directly. COALESCE matters because character_maximum_length is
    // null for types without a length, and one null operand of || would turn the whole line into
    // null. A column line reads like "tb_usuario.senha character varying(255) NO", where the last
    // word is is_nullable.
    return QueryColumn(database,
                       QStringLiteral("SELECT table_name || '.' || column_name || ' ' || data_type || "
                                      "COALESCE('(' || character_maximum_length || ')', '') || ' ' || is_nullable "
                                      "FROM information_schema.columns WHERE table_schema = 'acesso' "
                                      "UNION ALL SELECT conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
                                      "WHERE connamespace = 'acesso'::regnamespace "
                                      "UNION ALL SELECT indexdef FROM pg_indexes WHERE schemaname = 'acesso' ORDER BY 1"));
}

// Fixture that makes a module over a pool to the test database, which lays out the schema before
// the test body runs. Tests write through one manager and usually read back through another or
// with plain SQL, so what they check comes from the database and not from the objects they saved.
// The module logs to a memo appender, whose lines the log test reads.
class AcessoTest : public PostgresTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the pool below is created from Pg's
        // connection.
        PostgresTest::SetUp();
        RegisterAcessoEntities();
        RegisterAuditWriter();
        Memo = std::make_shared<TMemoLogAppender>(&Lines);
        // The five levels are switched on together, so the log test finds both the SQL parameter
        // lines and the audit lines, whichever of these levels they are written at.
        Memo->SetLevels({TLogLevel::Debug, TLogLevel::Info, TLogLevel::Warn, TLogLevel::Error, TLogLevel::Fatal});
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
        // Making the module runs the schema update, and its Explorer() later gives the managers
        // their mapping. The memo is handed over here, so what this module logs ends up in Lines.
        Module = TTarvikXDataServerModule::Make<TAcessoTestModule>(Pool, TTkLogAppenderList{Memo});
    }
    void TearDown() override
    {
        // Pending log lines are flushed while the appender and the list it writes to still exist.
        // The rest is released in the reverse order of SetUp: the module, then the pool it was
        // made with, then the database behind both.
        flushLogs();
        Module.reset();
        Pool.reset();
        PostgresTest::TearDown();
    }

    std::unique_ptr<TObjectManager> NewManager()
    {
        // A new manager starts with no loaded objects and takes its own connection from the pool.
        // A Find through it therefore has to read the row, which is what the read-back checks rely
        // on.
        return std::make_unique<TObjectManager>(Pool->GetConnection(), Module->Explorer());
    }

    // Builds an unsaved account. An empty address gives an account with no Emails entry; otherwise
    // the single entry is marked as principal. The password is a fixed, recognisable text and not
    // a real digest, so the log test can search for it.
    static std::shared_ptr<TUsuario> NovoUsuario(const QString &login, const QString &email)
    {
        auto usuario = std::make_shared<TUsuario>();
        usuario->Usuario = login;
        usuario->Nome = QStringLiteral("Maria Teste");
        usuario->Senha = QStringLiteral("segredo-em-hash");
        if (!email.isEmpty()) {
            auto entrada = std::make_shared<TUsuarioEmail>();
            entrada->Email = email;
            entrada->Principal = true;
            usuario->Emails.Add(entrada);
        }
        return usuario;
    }

    // Builds an unsaved company in which only the CNPJ varies. The name and slug are the same for
    // every company made here, and the graph test stores two of them side by side, so a refused
    // duplicate points to the CNPJ.
    static std::shared_ptr<TEmpresaLicenciada> NovaEmpresa(const QString &cnpj)
    {
        auto empresa = std::make_shared<TEmpresaLicenciada>();
        empresa->Cnpj = cnpj;
        empresa->RazaoSocial = QStringLiteral("Prefeitura de Teste");
        empresa->Slug = QStringLiteral("teste");
        return empresa;
    }

    // Saves through a new manager; the SQLSTATE of the refusal, empty when it was stored.
    QString Refusal(const std::shared_ptr<TEntity> &entity)
    {
        // Each attempt gets its own manager, so the state left by a refused save can't influence
        // the next one. Only ESqlError is turned into a return value; another exception leaves the
        // helper and fails the test. When the save succeeds the row stays in the database, which
        // shifts the row counts checked later.
        try {
            NewManager()->Save(entity);
        } catch (const ESqlError &e) {
            return e.NativeCode;
        }
        return {};
    }

    // Declared ahead of Memo, which keeps a pointer to it: members are destroyed in reverse order,
    // so the list outlives the appender that writes to it.
    QStringList Lines;
    std::shared_ptr<TMemoLogAppender> Memo;
    TDBConnectionPoolPtr Pool;
    std::shared_ptr<TAcessoTestModule> Module;
};

} // namespace

// Checks the table names, then a few column lines that stand for the different kinds of mapping,
// and last that a second schema update leaves the snapshot exactly as it was. A new table or a
// changed column has to be carried over into these expectations.
TEST_F(AcessoTest, SchemaUpdateBuildsElevenTablesOnceAndChangesNothingTheSecondTime)
{
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT table_name FROM information_schema.tables "
                                              "WHERE table_schema = 'acesso' ORDER BY 1")),
              (QStringList{"tb_empresa_licenciada", "tb_historico_acesso", "tb_perfil", "tb_perfil_permissao",
                           "tb_usuario", "tb_usuario_credenciamento", "tb_usuario_credenciamento_perfil",
                           "tb_usuario_email", "tb_usuario_recuperacao_senha", "tb_usuario_solicitacao_cadastro",
                           "tb_usuario_solicitacao_credenciamento"}));
    const QStringList before = SchemaSnapshot(*Pg);
    // The lines checked here cover a text with a length, a text without one (nothing between type
    // and nullability), a 36-character foreign key and a nullable boolean.
    EXPECT_TRUE(before.contains(QStringLiteral("tb_usuario.senha character varying(255) NO")));
    EXPECT_TRUE(before.contains(QStringLiteral("tb_historico_acesso.token text NO")));
    EXPECT_TRUE(before.contains(QStringLiteral("tb_usuario_email.usuario_id character varying(36) NO")));
    // The flag has to accept null, because a request that nobody has decided yet is told apart
    // from a denied one, as the account record test shows.
    EXPECT_TRUE(before.contains(QStringLiteral("tb_usuario_solicitacao_credenciamento.autorizado boolean YES")));
    // PostgreSQL accepts an expression such as lower(...) in a unique index but not in a unique
    // constraint, so these definitions come from the pg_indexes part of the snapshot. Two of them
    // fit the two case-insensitive refusals in the next test: login and address.
    EXPECT_EQ(before.filter(QStringLiteral("lower(")).size(), 2) << before.join('\n').toStdString();

    // A second module over the same pool repeats the schema update on tables that already exist.
    // Its appender list is empty, so it adds nothing to the memo.
    auto again = TTarvikXDataServerModule::Make<TAcessoTestModule>(Pool, TTkLogAppenderList{});
    EXPECT_EQ(SchemaSnapshot(*Pg), before);
}

// Stores one valid set of rows, then tries one duplicate after another against it. Each duplicate
// differs from the stored row in some other value, so the refusal can be traced to the key under
// test.
TEST_F(AcessoTest, DatabaseRefusesDuplicates)
{
    // SQLSTATE 23505 is PostgreSQL's unique_violation. Comparing the exact code keeps a missing
    // value (23502) or a broken foreign key (23503) from passing as a refused duplicate.
    const QString unique = QStringLiteral("23505");
    auto maria = NovoUsuario(QStringLiteral("maria.teste"), QStringLiteral("maria@example.test"));
    auto empresa = NovaEmpresa(QStringLiteral("12345678000199"));
    auto perfil = std::make_shared<TPerfil>();
    perfil->Perfil = QStringLiteral("Fiscal");
    perfil->Descricao = QStringLiteral("Fiscal de tributos");
    perfil->EmpresaLicenciada = empresa;
    auto credenciamento = std::make_shared<TUsuarioCredenciamento>();
    credenciamento->Usuario = maria;
    credenciamento->EmpresaLicenciada = empresa;
    credenciamento->DataHoraCredenciamento = QDateTime::currentDateTime();
    {
        // The company is not saved by a call of its own: it is stored along with the profile that
        // refers to it, which is why empresa->Id can be used further down. The block ends this
        // manager before the duplicates are tried.
        auto manager = NewManager();
        manager->Save(maria);
        manager->Save(perfil);
        manager->Save(credenciamento);
    }

    // Accounts and addresses match without regard to case.
    EXPECT_EQ(Refusal(NovoUsuario(QStringLiteral("Maria.Teste"), QStringLiteral("outra@example.test"))), unique);
    EXPECT_EQ(Refusal(NovoUsuario(QStringLiteral("joana"), QStringLiteral("MARIA@example.test"))), unique);
    EXPECT_EQ(Refusal(NovaEmpresa(QStringLiteral("12345678000199"))), unique);

    // Same user and same company as the stored accreditation, with a later moment, so the pair
    // itself is what must be unique. SetKey refers to the rows by id, without handing this manager
    // objects that were saved through another one.
    auto segundo = std::make_shared<TUsuarioCredenciamento>();
    segundo->Usuario.SetKey(maria->Id);
    segundo->EmpresaLicenciada.SetKey(empresa->Id);
    segundo->DataHoraCredenciamento = QDateTime::currentDateTime();
    EXPECT_EQ(Refusal(segundo), unique);

    // The description differs on purpose: the same name within the same company is enough for the
    // refusal.
    auto mesmoNome = std::make_shared<TPerfil>();
    mesmoNome->Perfil = QStringLiteral("Fiscal");
    mesmoNome->Descricao = QStringLiteral("Outro");
    mesmoNome->EmpresaLicenciada.SetKey(empresa->Id);
    EXPECT_EQ(Refusal(mesmoNome), unique);

    // Here the clash lies inside a single save. The profile "Caixa" is new and valid, but it
    // carries the same permission key twice, so the second key row is the one refused.
    auto chaveDupla = std::make_shared<TPerfil>();
    chaveDupla->Perfil = QStringLiteral("Caixa");
    chaveDupla->Descricao = QStringLiteral("Caixa");
    for (int i = 0; i < 2; ++i) {
        auto chave = std::make_shared<TPerfilPermissao>();
        chave->Permissao = QStringLiteral("acesso.tab.usuario");
        chaveDupla->Permissoes.Add(chave);
    }
    EXPECT_EQ(Refusal(chaveDupla), unique);

    {
        // This case changes a loaded object and writes it with Flush, so the Refusal helper, which
        // calls Save, doesn't fit. The two new entries name the same profile by key and are found
        // through the list of the loaded accreditation.
        auto manager = NewManager();
        auto doBanco = manager->Find<TUsuarioCredenciamento>(credenciamento->Id);
        for (int i = 0; i < 2; ++i) {
            auto dado = std::make_shared<TUsuarioCredenciamentoPerfil>();
            dado->Perfil.SetKey(perfil->Id);
            doBanco->Perfis.Add(dado);
        }
        try {
            manager->Flush();
            // Without this line the test would pass silently if Flush stored both rows, because
            // the check on the code sits in the catch block.
            ADD_FAILURE() << "one profile twice in an accreditation was stored";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeCode, unique);
        }
    }

    // What was refused left nothing behind.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_email")), QStringList{"1"});
    // The count covers the profile "Caixa": its own row was valid, yet it must be gone together
    // with the refused second key. One row means that only "Fiscal" remains.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM acesso.tb_perfil")), QStringList{"1"});
}

// Saves an account, a profile and two accreditations, then walks the graph from the account
// through a new manager. The last part takes a permission key out of its list and expects the row
// to disappear from the table.
TEST_F(AcessoTest, SavedGraphReadsBackThroughLazyListsAndOnlyPermissionKeysAreOrphanRemoved)
{
    auto maria = NovoUsuario(QStringLiteral("maria.teste"), QStringLiteral("maria@example.test"));
    auto empresa = NovaEmpresa(QStringLiteral("12345678000199"));
    auto perfil = std::make_shared<TPerfil>();
    perfil->Perfil = QStringLiteral("Fiscal");
    perfil->Descricao = QStringLiteral("Fiscal de tributos");
    perfil->EmpresaLicenciada = empresa;
    // Two keys are stored so that, after one is removed, the other shows that the removal touched
    // a single row.
    for (const char *key : {"acesso.tab.usuario", "acesso.tab.perfil"}) {
        auto chave = std::make_shared<TPerfilPermissao>();
        chave->Permissao = QString::fromLatin1(key);
        perfil->Permissoes.Add(chave);
    }
    const QDateTime inicio = QDateTime::currentDateTime().addDays(-1);
    {
        auto manager = NewManager();
        manager->Save(maria);
        manager->Save(perfil);
        // Saved newest first: the user's list reads them back by accreditation moment.
        for (int i = 1; i >= 0; --i) {
            // This company is used only in the pass with i == 1; with i == 0 the accreditation
            // points to the company from the top of the test, which the profile already brought
            // in.
            auto outra = NovaEmpresa(QStringLiteral("0000000000000%1").arg(i));
            auto credenciamento = std::make_shared<TUsuarioCredenciamento>();
            credenciamento->Usuario = maria;
            credenciamento->EmpresaLicenciada = i == 0 ? empresa : outra;
            // The pass with i == 1 is saved first and dated 60 seconds after inicio; the pass with
            // i == 0 is saved second and dated inicio. Element 0 of the list read back must
            // therefore be the one for 12345678000199, which insertion order would put last.
            credenciamento->DataHoraCredenciamento = inicio.addSecs(i * 60);
            auto dado = std::make_shared<TUsuarioCredenciamentoPerfil>();
            dado->Perfil = perfil;
            credenciamento->Perfis.Add(dado);
            manager->Save(credenciamento);
        }
    }
    EXPECT_FALSE(maria->Id.isEmpty());
    // The id is empty before the save and filled in by it. Its 36 characters match the width of
    // the character varying(36) key columns, and the next check rules out upper-case letters.
    EXPECT_EQ(maria->Id.size(), 36);
    EXPECT_EQ(maria->Id, maria->Id.toLower());

    auto manager = NewManager();
    auto usuario = manager->Find<TUsuario>(maria->Id);
    ASSERT_TRUE(usuario);
    // The size checks before an index are ASSERTs, since going on with a shorter list would read
    // past its end.
    ASSERT_EQ(usuario->Emails.size(), 1u);
    EXPECT_EQ(usuario->Emails.EmailPrincipal()->Email, QStringLiteral("maria@example.test"));
    ASSERT_EQ(usuario->Credenciamentos.size(), 2u);
    EXPECT_EQ(usuario->Credenciamentos[0]->EmpresaLicenciada->Cnpj, QStringLiteral("12345678000199"));
    EXPECT_EQ(usuario->Credenciamentos[0]->Perfis[0]->Perfil->Perfil, QStringLiteral("Fiscal"));

    // Object identity: the company of this manager is found, the same row from another is not.
    auto mesmaEmpresa = manager->Find<TEmpresaLicenciada>(empresa->Id);
    // A manager hands out one object per row, so Find returns the very object the accreditation
    // refers to, and the lookup can compare addresses. With a company loaded elsewhere the lookup
    // gives null even though the ids are equal; a null argument gives null too.
    EXPECT_EQ(usuario->Credenciamentos.GetCredenciamentoByEmpresa(mesmaEmpresa.get()), usuario->Credenciamentos[0]);
    auto outroManager = NewManager();
    auto copia = outroManager->Find<TEmpresaLicenciada>(empresa->Id);
    EXPECT_EQ(usuario->Credenciamentos.GetCredenciamentoByEmpresa(copia.get()), nullptr);
    EXPECT_EQ(usuario->Credenciamentos.GetCredenciamentoByEmpresa(nullptr), nullptr);
    // The other accreditation belongs to the other company, so this side of the relation shows one
    // entry, not two.
    EXPECT_EQ(mesmaEmpresa->Credenciamentos.size(), 1u);

    auto doBanco = manager->Find<TPerfil>(perfil->Id);
    ASSERT_EQ(doBanco->Permissoes.size(), 2u);
    for (TPerfilPermissao *chave : doBanco->Permissoes)
        if (chave->Permissao == QStringLiteral("acesso.tab.usuario")) {
            // Remove changes the list the loop is running over, so the loop has to be left right
            // after it.
            doBanco->Permissoes.Remove(chave);
            break;
        }
    // Nothing asks the manager to delete the key: leaving the list is enough, and the row goes at
    // this flush.
    manager->Flush();
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT permissao FROM acesso.tb_perfil_permissao")),
              QStringList{"acesso.tab.perfil"});

    // A user's entity form never carries the password.
    const QJsonObject json = QJsonDocument::fromJson(EntityToJson(*usuario).Bytes()).object();
    // The check for the login shows that the text really parsed into an account. An empty object
    // would also lack "Senha" and pass the next line.
    EXPECT_EQ(json.value(QStringLiteral("Usuario")).toString(), QStringLiteral("maria.teste"));
    EXPECT_FALSE(json.contains(QStringLiteral("Senha")));
}

// Saves an account, a profile without a company and an access record, then searches the log text.
// Two kinds of line are of interest: SQL parameters, written as NAME = value (type), and audit
// lines that begin with "INCLUSÃO na tabela".
TEST_F(AcessoTest, SqlLogHidesSecretsAndAuditNamesTheAnonymousUser)
{
    auto manager = NewManager();
    auto maria = NovoUsuario(QStringLiteral("maria.teste"), QStringLiteral("maria@example.test"));
    manager->Save(maria);
    auto perfil = std::make_shared<TPerfil>();
    perfil->Perfil = QStringLiteral("Fiscal");
    perfil->Descricao = QStringLiteral("Fiscal de tributos");
    manager->Save(perfil);
    auto historico = std::make_shared<THistoricoAcesso>();
    historico->DataHora = QDateTime::currentDateTime();
    historico->Sistema = QStringLiteral("klv");
    historico->Ip = QStringLiteral("127.0.0.1");
    historico->Token = QStringLiteral("token-emitido");
    historico->Usuario = maria;
    manager->Save(historico);
    // The lines are read only after this flush, so entries still on their way to the appender are
    // not missed.
    flushLogs();

    const QStringList lines = Memo->Lines();
    // The masked parameters must be present before the absence of the plain values means anything:
    // a log without SQL lines would pass the two checks that follow.
    EXPECT_FALSE(lines.filter(QStringLiteral("SENHA = \"***\" (ftString)")).isEmpty());
    EXPECT_FALSE(lines.filter(QStringLiteral("TOKEN = \"***\" (ftString)")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("segredo-em-hash")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("token-emitido")).isEmpty());

    // The text "TB_PERFIL (Id " with the row's own id and the closing bracket selects the audit
    // line of exactly this row.
    const QStringList perfis = lines.filter(QStringLiteral("INCLUSÃO na tabela TB_PERFIL (Id ") + perfil->Id + QLatin1Char(')'));
    ASSERT_EQ(perfis.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(perfis[0].contains(QStringLiteral("pelo usuário (anônimo)")));
    // The space and bracket after the name keep out TB_USUARIO_EMAIL, whose row is inserted with
    // the same account.
    const QStringList usuarios = lines.filter(QStringLiteral("INCLUSÃO na tabela TB_USUARIO (Id "));
    ASSERT_EQ(usuarios.size(), 1);
    // In the audit entry the new value of a hidden column is replaced by the mask, so a change can
    // be seen without its content.
    EXPECT_TRUE(usuarios[0].contains(QStringLiteral("\"New\":\"***\""))) << usuarios[0].toStdString();
    // The access history is left out of the audit trail.
    EXPECT_TRUE(lines.filter(QStringLiteral("na tabela TB_HISTORICO_ACESSO")).isEmpty());
}

// Works on lists in memory and needs no database, hence TEST and not the fixture. Both lookups
// return the first match in list order, or null when nothing matches, so callers have to allow for
// null.
TEST(AcessoListas, EmailPrincipalAndPendingRequestFollowListOrder)
{
    auto email = [](const char *address, bool principal) {
        auto entry = std::make_shared<TUsuarioEmail>();
        entry->Email = QString::fromLatin1(address);
        entry->Principal = principal;
        return entry;
    };
    TListUsuarioEmail emails;
    EXPECT_EQ(emails.EmailPrincipal(), nullptr);
    emails.Add(email("a@example.test", false));
    EXPECT_EQ(emails.EmailPrincipal(), nullptr);
    emails.Add(email("b@example.test", true));
    // Two addresses are marked as principal here; the lookup doesn't object and returns "b", the
    // one added first.
    emails.Add(email("c@example.test", true));
    EXPECT_EQ(emails.EmailPrincipal()->Email, QStringLiteral("b@example.test"));

    const QDateTime agora = QDateTime::currentDateTime();
    auto solicitacao = [](const QDateTime &expiracao, bool confirmado, const char *usuario) {
        auto request = std::make_shared<TUsuarioSolicitacaoCadastro>();
        request->DataHoraExpiracao = expiracao;
        request->Confirmado = confirmado;
        request->Usuario = QString::fromLatin1(usuario);
        return request;
    };
    TListUsuarioSolicitacaoCadastro solicitacoes;
    // Three requests that don't count as pending, each for one reason: expired a second ago, no
    // expiry at all, and already confirmed although still within its hour. A missing expiry
    // therefore means not pending, rather than valid without limit.
    solicitacoes.Add(solicitacao(agora.addSecs(-1), false, "expirada"));
    solicitacoes.Add(solicitacao(QDateTime(), false, "sem-expiracao"));
    solicitacoes.Add(solicitacao(agora.addSecs(3600), true, "confirmada"));
    EXPECT_EQ(solicitacoes.SolicitacaoPendente(), nullptr);
    solicitacoes.Add(solicitacao(agora.addSecs(3600), false, "primeira"));
    solicitacoes.Add(solicitacao(agora.addSecs(7200), false, "segunda"));
    // "segunda" would stay valid an hour longer, but position in the list decides, not the expiry.
    EXPECT_EQ(solicitacoes.SolicitacaoPendente()->Usuario, QStringLiteral("primeira"));
}

// Builds the reply record from a loaded account and checks both the object and its JSON text. A
// second account without addresses or requests covers the empty case.
TEST_F(AcessoTest, AccountRecordCarriesAddressesAndRequestsWithoutPasswordOrFlags)
{
    auto maria = NovoUsuario(QStringLiteral("maria.teste"), QStringLiteral("maria@example.test"));
    maria->Celular = QStringLiteral("11999990000");
    // Principal is left unset here, and the record is expected to show it as false.
    auto segundo = std::make_shared<TUsuarioEmail>();
    segundo->Email = QStringLiteral("maria.trabalho@example.test");
    maria->Emails.Add(segundo);
    auto sozinho = NovoUsuario(QStringLiteral("joana"), QString());
    auto empresa = NovaEmpresa(QStringLiteral("12345678000199"));
    // A fixed moment instead of the current time, so the date texts in the JSON can be compared
    // literally.
    const QDateTime inicio(QDate(2025, 3, 10), QTime(9, 0));
    {
        auto manager = NewManager();
        manager->Save(maria);
        manager->Save(sozinho);
        // Saved out of order: the record lists them by request moment.
        for (int i : {1, 0}) {
            auto request = std::make_shared<TUsuarioSolicitacaoCredenciamento>();
            request->DataHora = inicio.addDays(i);
            // Name, address and login are filled in on the request so that their absence from the
            // record, checked below, means something.
            request->Nome = QStringLiteral("Maria Teste");
            request->Email = QStringLiteral("maria@example.test");
            request->Usuario = QStringLiteral("maria.teste");
            request->EmpresaLicenciada = empresa;
            request->UsuarioCadastro = maria;
            // The request of 11 March is denied on 12 March; the one of 10 March keeps both
            // decision fields unset. Together they cover false and null.
            if (i == 1) {
                request->Autorizado = false;
                request->DataHoraAutorizacao = inicio.addDays(2);
            }
            manager->Save(request);
        }
    }

    auto manager = NewManager();
    // The record is built while the manager is alive, because the account's lists are loaded
    // through it on first use.
    const TUsuarioDTO record(*manager->Find<TUsuario>(maria->Id));
    manager.reset(); // the record holds copies only
    EXPECT_EQ(record.Id, maria->Id);
    EXPECT_EQ(record.Celular, QStringLiteral("11999990000"));
    const QJsonObject json = QJsonDocument::fromJson(record.ToJson().Bytes()).object();
    EXPECT_EQ(json.keys().size(), 6);
    // Member order is checked on the raw text, since QJsonObject sorts its keys and loses the
    // order in which they were sent.
    EXPECT_TRUE(record.ToJson().Bytes().startsWith(R"({"Id":")"));
    const QByteArray text = record.ToJson().Bytes();
    EXPECT_LT(text.indexOf("\"Celular\""), text.indexOf("\"Emails\""));
    EXPECT_LT(text.indexOf("\"Emails\""), text.indexOf("\"SolicitacoesCredenciamento\""));
    EXPECT_FALSE(text.contains("Senha"));
    EXPECT_FALSE(text.contains("Ativo"));

    const QJsonArray emails = json.value(QStringLiteral("Emails")).toArray();
    ASSERT_EQ(emails.size(), 2);
    EXPECT_EQ(emails[0].toObject().value(QStringLiteral("Email")).toString(), QStringLiteral("maria@example.test"));
    EXPECT_TRUE(emails[0].toObject().value(QStringLiteral("Principal")).toBool());
    EXPECT_FALSE(emails[1].toObject().value(QStringLiteral("Principal")).toBool());

    const QJsonArray requests = json.value(QStringLiteral("SolicitacoesCredenciamento")).toArray();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject undecided = requests[0].toObject();
    // Moments are written without milliseconds and without a zone suffix.
    EXPECT_EQ(undecided.value(QStringLiteral("DataHora")).toString(), QStringLiteral("2025-03-10T09:00:00"));
    // isNull() is true only for a member that is present with the value null; a missing member is
    // undefined and would fail here. An open decision must thus be sent explicitly.
    EXPECT_TRUE(undecided.value(QStringLiteral("Autorizado")).isNull());
    EXPECT_TRUE(undecided.value(QStringLiteral("DataHoraAutorizacao")).isNull());
    // These values were stored with the request but are not handed out. toString() gives an empty
    // text for a missing member as well as for an empty one, so the check accepts either.
    EXPECT_EQ(undecided.value(QStringLiteral("Nome")).toString(), QString());
    EXPECT_EQ(undecided.value(QStringLiteral("Usuario")).toString(), QString());
    EXPECT_EQ(undecided.value(QStringLiteral("Email")).toString(), QString());
    // Comparing the whole object also shows that the company's id and slug stay out of the record.
    EXPECT_EQ(undecided.value(QStringLiteral("EmpresaLicenciada")).toObject(),
              (QJsonObject{{"Cnpj", "12345678000199"}, {"RazaoSocial", "Prefeitura de Teste"}}));
    const QJsonObject denied = requests[1].toObject();
    // Compared with a JSON false and not read with toBool(), which would give false for null as
    // well and hide the difference from an undecided request.
    EXPECT_EQ(denied.value(QStringLiteral("Autorizado")), QJsonValue(false));
    EXPECT_EQ(denied.value(QStringLiteral("DataHoraAutorizacao")).toString(), QStringLiteral("2025-03-12T09:00:00"));

    auto outro = NewManager();
    const TUsuarioDTO vazio(*outro->Find<TUsuario>(sozinho->Id));
    EXPECT_TRUE(vazio.Emails.empty());
    EXPECT_TRUE(vazio.SolicitacoesCredenciamento.empty());
    EXPECT_EQ(vazio.Celular, QString());
    const QJsonObject vazioJson = QJsonDocument::fromJson(vazio.ToJson().Bytes()).object();
    // An account without entries must send [] and not leave the member out or send null; comparing
    // with an empty array value catches both.
    EXPECT_EQ(vazioJson.value(QStringLiteral("Emails")), QJsonValue(QJsonArray()));
    EXPECT_EQ(vazioJson.value(QStringLiteral("SolicitacoesCredenciamento")), QJsonValue(QJsonArray()));
}
