// The material, administration and purchasing modules of a tenant over https on loopback: their
// construction on a fresh database, the material and level services, the support-user rule of the
// purchasing reference services, and the supplier model on PostgreSQL (shared company types and
// sizes, capital in the millions, bank accounts deleted with the list item).

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Administracao.RestModule.h"
#include "Compras.Entidades.h"
#include "Compras.RestModule.h"
#include "Modulos.Registro.h"
#include "Pux.RestModule.h"
#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.h"
#include "uAuditDataLogger.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;

namespace {

// Keeps what went wrong inside a request (500 answers) for the failure's message.
class TComprasFamiliaErrorAppender : public TTkLogAppenderBase {
public:
    // Flushes before taking the lock, so that events still pending reach FErrors first. DoSend
    // takes the same mutex, so flushing while holding it could block for ever.
    QString Errors()
    {
        flushLogs();
        std::lock_guard lock(FMutex);
        return FErrors;
    }

protected:
    void DoSend(const TLogEvent &event) override
    {
        // Levels are ordered by severity: everything below Error is dropped, and Error and above
        // are kept.
        if (event.Level < TLogLevel::Error)
            return;
        std::lock_guard lock(FMutex);
        FErrors += event.Msg + QLatin1Char(' ') + event.ExceptionMessage + QLatin1Char('\n');
    }

private:
    // Guards FErrors, because events can be delivered on a thread other than the one on which the
    // test reads them.
    std::mutex FMutex;
    QString FErrors;
};

// SetUp prepares settings, pool and tokens but starts no server. A test then calls Make to build a
// module on its own, or Serve to put one behind https and talk to it with Call, and checks the
// outcome in the database with Rows.
class ComprasFamiliaModulesTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        // Writes are audited by the back end's writer, as the server host registers it.
        RegisterAuditDataLogger();
        // The result of Find is dereferenced unchecked, so the class has to be in the registry by
        // now. Transient gives each resolution a new writer.
        GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TAuditDataLogger)), TLifetime::Transient, true);
        Settings = TestServerSettings(*Pg, certificate());
        SetServerSettings(Settings);
        // One pool for the whole test: Make hands it to every module it builds, including the one
        // that Serve adds.
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
        // Saved before the assertion below, so that TearDown has a directory to go back to even
        // when the temporary one could not be made.
        FormerDir = QDir::currentPath();
        ASSERT_TRUE(WorkDir.isValid());
        // Files written under a relative path land in the temporary directory, not in the
        // directory the tests were started from.
        QDir::setCurrent(WorkDir.path());
        // The two tokens differ in the user id and the suporte flag. Both name the company acme,
        // the tenant for which Make builds the modules, and both are signed with the secret of
        // these settings, so a different answer to the same request comes from the user.
        Token = BearerHeader("{\"usuario\":{\"id\":\"u1\",\"suporte\":false},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
        SupportToken = BearerHeader("{\"usuario\":{\"id\":\"u9\",\"suporte\":true},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
    }

    // The order matters: the server stops before the pool its modules use is released, and the
    // pool goes before the base class takes down the database. The working directory is restored
    // while WorkDir still exists, since the member removes its directory when the fixture is
    // destroyed.
    void TearDown() override
    {
        // Tests that only use Make never create a server.
        if (Server)
            Server->Stop();
        Server.reset();
        flushLogs();
        QDir::setCurrent(FormerDir);
        Pool.reset();
        PostgresTest::TearDown();
    }

    // Building a module also creates the schemas and tables it needs, so some tests call this for
    // that effect and drop the result. The tenant name is the first part of the paths used below,
    // as in /acme/pux/. Errors goes along as an appender, which lets a failed assertion print what
    // was logged in the module.
    template <class M> std::shared_ptr<M> Make()
    {
        return TTarvikXDataServerModule::Make<M>(QStringLiteral("acme"), Pool, TTkLogAppenderList{Errors});
    }

    // Puts one module behind the server; it is added before Start. The server is kept in the
    // fixture so that TearDown can stop it.
    template <class M> void Serve()
    {
        Server = std::make_unique<TXDataServer>(QStringLiteral("AcmeServer"), false, TTkLogAppenderList{});
        Server->AddModule(Make<M>());
        Server->Start();
    }

    // Sends one request and returns the reply whatever its status. The path has to begin with a
    // slash, as it follows the port directly, and the token is used unchanged as the Authorization
    // header.
    THttpReply Call(const QString &method, const QString &path, const QString &token, const QByteArray &body = {})
    {
        QList<QPair<QString, QString>> headers{qMakePair(QStringLiteral("Authorization"), token)};
        // The content type goes out only with a body, so GET and DELETE calls carry neither.
        if (!body.isEmpty())
            headers << qMakePair(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        return HttpCall(method, QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path), body, headers,
                        &certificate());
    }

    // Reads error.message from the reply. A body without that structure gives an empty string, so
    // a comparison with the expected text fails instead of crashing.
    static QString ErrorOf(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }

    // Gives the values of the query's column as text, one entry per row. Expected numbers are
    // therefore written as strings, and a query without ORDER BY suits only single-row results.
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }

    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    QTemporaryDir WorkDir;
    QString FormerDir;
    QString Token;
    QString SupportToken;
    std::unique_ptr<TXDataServer> Server;
    // Shared between the fixture and the modules that got it from Make, so it lives as long as
    // either of them needs it.
    std::shared_ptr<TComprasFamiliaErrorAppender> Errors = std::make_shared<TComprasFamiliaErrorAppender>();
};

TEST_F(ComprasFamiliaModulesTest, PuxModuleOnAFreshDatabaseMakesItsSchemasAndReachesComum)
{
    auto module = Make<Pux::TPuxModule>();
    EXPECT_EQ(module->ModuleName(), QStringLiteral("Pux"));
    // The names are joined into a single row, so a missing schema shortens the string and the
    // comparison fails. Building this one module has to produce all five.
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(schema_name, ',' ORDER BY schema_name) FROM information_schema.schemata "
                                  "WHERE schema_name IN ('administracao', 'compras', 'qen', 'pux', 'comum')")),
              QStringList{QStringLiteral("administracao,compras,comum,pux,qen")});
    // In SQL, joining text with NULL gives NULL. COALESCE turns the missing length of codigo into
    // an empty text, so its row reads "codigo integer YES" while id reads "id character
    // varying(36) NO".
    EXPECT_EQ(Rows(QStringLiteral("SELECT column_name || ' ' || data_type || COALESCE('(' || character_maximum_length || ')', '') "
                                  "|| ' ' || is_nullable FROM information_schema.columns WHERE table_schema = 'pux' "
                                  "AND table_name = 'tb_material' ORDER BY ordinal_position")),
              (QStringList{"id character varying(36) NO", "codigo integer YES", "descricao character varying(220) NO",
                           "complemento character varying(150) YES", "und character varying(10) YES"}));
    // Checks for one known table of the shared schema and leaves the others open.
    EXPECT_TRUE(Rows(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'comum'"))
                    .contains(QStringLiteral("tb_pessoa")));
}

TEST_F(ComprasFamiliaModulesTest, TheOtherTwoModulesBuildOnAFreshDatabaseAndAgain)
{
    // The second round finds the tables of the first in place, so creating the structure has to
    // tolerate existing tables. The round number is printed on failure to tell the two cases
    // apart.
    for (int round = 0; round < 2; ++round) {
        EXPECT_NO_THROW(Make<Administracao::TAdministracaoModule>()) << round;
        EXPECT_NO_THROW(Make<Compras::TComprasModule>()) << round;
    }
    const QStringList tables = Rows(QStringLiteral("SELECT table_schema || '.' || table_name FROM information_schema.tables "
                                                   "WHERE table_schema IN ('administracao', 'compras') ORDER BY 1"));
    // Compares the complete sorted list, so a table added to either schema has to be added here,
    // in its alphabetical place.
    EXPECT_EQ(tables, (QStringList{"administracao.tb_legislacao", "administracao.tb_nivel", "administracao.tb_responsavel",
                                   "administracao.tb_tipo_legislacao", "administracao.tb_unidade_administrativa",
                                   "compras.tb_fornecedor", "compras.tb_fornecedor_anexo", "compras.tb_fornecedor_conta_bancaria",
                                   "compras.tb_fornecedor_prova_inscricao_contribuinte", "compras.tb_fornecedor_prova_regularidade",
                                   "compras.tb_fornecedor_representante", "compras.tb_fornecedor_responsavel_cadastro",
                                   "compras.tb_fornecedor_tecnico", "compras.tb_fornecedor_tecnico_atestado_aptidao",
                                   "compras.tb_fornecedor_tecnico_capacidade",
                                   "compras.tb_fornecedor_tecnico_entidade_profissional", "compras.tb_fornecedor_tipo_empresa",
                                   "compras.tb_fornecedor_tipo_regularidade", "compras.tb_tipo_empresa_anexo"}));
    // The name and the number of a piece of legislation are kept in each other's column.
    EXPECT_EQ(Rows(QStringLiteral("SELECT column_name || ' ' || character_maximum_length FROM information_schema.columns "
                                  "WHERE table_schema = 'administracao' AND table_name = 'tb_legislacao' "
                                  "AND column_name IN ('nome', 'numero') ORDER BY 1")),
              (QStringList{"nome 100", "numero 50"}));
    // numeric 15,2 leaves 13 digits before the decimal point and numeric 5,2 leaves three, so the
    // largest liquidity index is 999.99. The text column has no precision, and COALESCE keeps its
    // row from becoming NULL.
    EXPECT_EQ(Rows(QStringLiteral("SELECT column_name || ' ' || data_type || COALESCE(' ' || numeric_precision || ',' || numeric_scale, '') "
                                  "FROM information_schema.columns WHERE table_schema = 'compras' AND table_name = 'tb_fornecedor' "
                                  "AND column_name IN ('capital_registrado', 'indice_liquidez', 'inscricao_municpal') ORDER BY 1")),
              (QStringList{"capital_registrado numeric 15,2", "indice_liquidez numeric 5,2", "inscricao_municpal text"}));
}

TEST_F(ComprasFamiliaModulesTest, MaterialServiceStoresCodesFreelyAndAnswersMissingKeys)
{
    Serve<Pux::TPuxModule>();
    const QString base = QStringLiteral("/acme/pux/MaterialService/");
    const THttpReply first = Call(QStringLiteral("POST"), base + QStringLiteral("Post"), Token,
                                  R"({"Entity":{"Codigo":10,"Descricao":"Papel A4","Complemento":"75 g","Und":"RESMA"}})");
    ASSERT_EQ(first.Status, 200) << first.Body.toStdString() << Errors->Errors().toStdString();
    // Repeats code 10 and leaves out Complemento and Und. Both rows are kept, which shows that the
    // code is not unique and that the two fields may be absent.
    const THttpReply second =
        Call(QStringLiteral("POST"), base + QStringLiteral("Post"), Token, R"({"Entity":{"Codigo":10,"Descricao":"Caneta azul"}})");
    ASSERT_EQ(second.Status, 200) << second.Body.toStdString();
    const QString secondId = second.Json().value(QStringLiteral("Id")).toString();
    // The request carried no Id, so the 36 characters, the full width of the id column, were
    // assigned on the server side.
    EXPECT_EQ(secondId.size(), 36);
    EXPECT_EQ(Rows(QStringLiteral("SELECT codigo || ' ' || descricao || ' ' || COALESCE(complemento, 'NULL') || ' ' || "
                                  "COALESCE(und, 'NULL') FROM pux.tb_material ORDER BY descricao")),
              (QStringList{"10 Caneta azul NULL NULL", "10 Papel A4 75 g RESMA"}));

    const THttpReply read = Call(QStringLiteral("GET"), base + QStringLiteral("Get?Id=") + secondId, Token);
    EXPECT_EQ(read.Status, 200);
    EXPECT_EQ(read.Json().value(QStringLiteral("Descricao")).toString(), QStringLiteral("Caneta azul"));
    // Qt returns an undefined value for a key that is not there, and isNull() is false for it. The
    // check therefore needs the field to be present in the answer with an explicit null.
    EXPECT_TRUE(read.Json().value(QStringLiteral("Complemento")).isNull());
    EXPECT_EQ(Call(QStringLiteral("GET"), base + QStringLiteral("List"), Token).Json().value(QStringLiteral("value")).toArray().size(), 2);

    // An unknown key is answered differently by operation: Get gives 404 with a general text,
    // Delete gives 400 with a text naming the entity and the key.
    const THttpReply missing = Call(QStringLiteral("GET"), base + QStringLiteral("Get?Id=nao-existe"), Token);
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(ErrorOf(missing), QStringLiteral("Registro não localizado"));
    const THttpReply notDeleted = Call(QStringLiteral("DELETE"), base + QStringLiteral("Delete?Id=nao-existe"), Token);
    EXPECT_EQ(notDeleted.Status, 400);
    EXPECT_EQ(ErrorOf(notDeleted), QStringLiteral("Entidade TMaterial de Id nao-existe não existe."));
    // The refused Delete left both materials in place.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM pux.tb_material")), QStringList{QStringLiteral("2")});

    const THttpReply deleted = Call(QStringLiteral("DELETE"), base + QStringLiteral("Delete?Id=") + secondId, Token);
    // Accepts any success status, since a deletion may be answered with or without content. The
    // query after it shows which row went.
    EXPECT_LT(deleted.Status, 300) << deleted.Body.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao FROM pux.tb_material")), QStringList{QStringLiteral("Papel A4")});
}

TEST_F(ComprasFamiliaModulesTest, LevelServiceRefusesATakenGradeAndGetsByKeyOnly)
{
    Serve<Administracao::TAdministracaoModule>();
    const QString base = QStringLiteral("/acme/administracao/NivelService/");
    // Kept in a variable because the same body is sent twice: the first Post takes grade 1 and the
    // second has to be refused for it.
    const QByteArray nivel = R"({"Entity":{"Descricao":"N1","QtdDigito":2,"GrauNivel":1}})";
    const THttpReply stored = Call(QStringLiteral("POST"), base + QStringLiteral("Post"), Token, nivel);
    ASSERT_EQ(stored.Status, 200) << stored.Body.toStdString() << Errors->Errors().toStdString();
    const QString id = stored.Json().value(QStringLiteral("Id")).toString();
    EXPECT_EQ(id.size(), 36);

    const THttpReply again = Call(QStringLiteral("POST"), base + QStringLiteral("Post"), Token, nivel);
    EXPECT_EQ(again.Status, 400);
    // The text is compared character by character, including the double space, so any change to
    // the service's message has to be made here too.
    EXPECT_EQ(ErrorOf(again), QStringLiteral("Grau/Nivel  já cadastrodo, informe outro numero!"));
    // The refusal comes without a second row being stored.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM administracao.tb_nivel")), QStringList{QStringLiteral("1")});

    // Grade 1 was stored above and grade 7 was not, so one case expects true and the other false.
    const struct {
        int Grau;
        bool Exists;
    } grades[] = {{1, true}, {7, false}};
    for (const auto &grade : grades) {
        const THttpReply reply = Call(QStringLiteral("POST"), base + QStringLiteral("ExisteGrau"), Token,
                                      QStringLiteral("{\"Grau\":%1}").arg(grade.Grau).toUtf8());
        EXPECT_EQ(reply.Status, 200) << grade.Grau;
        // Compares JSON values and not texts, so the service has to answer a real boolean: the
        // string "true" would fail.
        EXPECT_EQ(reply.Json().value(QStringLiteral("value")), QJsonValue(grade.Exists)) << grade.Grau << reply.Body.toStdString();
    }
    // A grade that is not a number is refused as a bad request and not answered with false.
    EXPECT_EQ(Call(QStringLiteral("POST"), base + QStringLiteral("ExisteGrau"), Token, R"({"Grau":"um"})").Status, 400);

    // 1 is the grade of the stored level, not its key. A lookup that fell back to the grade would
    // find the record, so the 404 shows that Get goes by the key alone.
    const THttpReply byGrade = Call(QStringLiteral("GET"), base + QStringLiteral("Get?Id=1"), Token);
    EXPECT_EQ(byGrade.Status, 404);
    EXPECT_EQ(ErrorOf(byGrade), QStringLiteral("Registro não localizado"));
    const THttpReply byKey = Call(QStringLiteral("GET"), base + QStringLiteral("Get?Id=") + id, Token);
    EXPECT_EQ(byKey.Status, 200);
    EXPECT_EQ(byKey.Json().value(QStringLiteral("GrauNivel")).toInt(), 1);

    // A change makes no grade check of its own: the unique column refuses a taken grade.
    ASSERT_EQ(Call(QStringLiteral("POST"), base + QStringLiteral("Post"), Token,
                   R"({"Entity":{"Descricao":"N2","QtdDigito":3,"GrauNivel":2}})")
                  .Status,
              200);
    // Tries to move the first level from grade 1 to grade 2, which N2 has just taken.
    const THttpReply clash = Call(QStringLiteral("PUT"), base + QStringLiteral("Put"), Token,
                                  QStringLiteral(R"({"Entity":{"Id":"%1","Descricao":"N1","QtdDigito":2,"GrauNivel":2}})").arg(id).toUtf8());
    // The refusal comes from the database, so the test asks for an error status without fixing
    // which one.
    EXPECT_GE(clash.Status, 400);
    // Both grades are as before, so the refused change left nothing behind.
    EXPECT_EQ(Rows(QStringLiteral("SELECT grau_nivel FROM administracao.tb_nivel ORDER BY 1")), (QStringList{"1", "2"}));
}

TEST_F(ComprasFamiliaModulesTest, AdministrationContractsWithoutAServiceOfTheirOwnAreGeneric)
{
    Serve<Administracao::TAdministracaoModule>();
    const THttpReply tipo = Call(QStringLiteral("POST"), QStringLiteral("/acme/administracao/TipoLegislacaoService/Post"), Token,
                                 R"({"Entity":{"Nome":"Lei ordinária"}})");
    ASSERT_EQ(tipo.Status, 200) << tipo.Body.toStdString() << Errors->Errors().toStdString();
    const QString tipoId = tipo.Json().value(QStringLiteral("Id")).toString();
    // The number sent is 60 nines. It lands in the nome column, which holds 100 characters, and
    // would not fit in numero, which holds 50. The two-argument arg() fills %1 and %2 in one pass,
    // so the first value cannot disturb the second placeholder.
    const THttpReply lei = Call(QStringLiteral("POST"), QStringLiteral("/acme/administracao/LegislacaoService/Post"), Token,
                                QStringLiteral(R"({"Entity":{"Nome":"Código Tributário","Numero":"%1","Ementa":"Institui o código",)"
                                               R"("Texto":"Art. 1","DataPublicacao":"2026-01-05T00:00:00","TipoLegislacao":{"Id":"%2"}}})")
                                    .arg(QString(60, QLatin1Char('9')), tipoId)
                                    .toUtf8());
    ASSERT_EQ(lei.Status, 200) << lei.Body.toStdString();
    // Shows the exchange on stored data: numero holds the name that was sent, and nome holds the
    // 60 characters of the number.
    EXPECT_EQ(Rows(QStringLiteral("SELECT numero || ' / ' || length(nome) FROM administracao.tb_legislacao")),
              QStringList{QStringLiteral("Código Tributário / 60")});

    // A unit needs its responsible person; the generic Delete answers a missing key.
    EXPECT_GE(Call(QStringLiteral("POST"), QStringLiteral("/acme/administracao/UnidadeAdministrativaService/Post"), Token,
                   R"({"Entity":{"Codigo":"01","Descricao":"Secretaria de Fazenda","Sigla":"SEFAZ"}})")
                  .Status,
              400);
    // The unit was sent without a responsible person, and no partial row remains after the
    // refusal.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM administracao.tb_unidade_administrativa")), QStringList{QStringLiteral("0")});
    const THttpReply semResponsavel =
        Call(QStringLiteral("DELETE"), QStringLiteral("/acme/administracao/ResponsavelService/Delete?Id=x"), Token);
    EXPECT_EQ(semResponsavel.Status, 400);
    EXPECT_EQ(ErrorOf(semResponsavel), QStringLiteral("Entidade TResponsavel de Id x não existe."));
}

TEST_F(ComprasFamiliaModulesTest, PurchasingReferenceServicesGiveOneRecordToSupportUsersOnly)
{
    Serve<Compras::TComprasModule>();
    // Both services follow the same rules, so the whole sequence runs for each, and the service
    // name is printed with a failure.
    for (const QString &service : {QStringLiteral("ProfissionalTecnicoService"), QStringLiteral("TipoRegularidadeFiscalService")}) {
        const QString base = QStringLiteral("/acme/compras/") + service + QLatin1Char('/');
        // The key does not exist, yet an ordinary user gets 403 and not 404: permission is decided
        // before the record is looked up, so the answer does not tell whether the key exists.
        const THttpReply plain = Call(QStringLiteral("GET"), base + QStringLiteral("Get?Id=nao-existe"), Token);
        EXPECT_EQ(plain.Status, 403) << service.toStdString();
        EXPECT_EQ(ErrorOf(plain), QStringLiteral("Permissão negada.")) << service.toStdString();
        // The same request from a support user passes the permission check and reaches the lookup,
        // which finds nothing.
        const THttpReply support = Call(QStringLiteral("GET"), base + QStringLiteral("Get?Id=nao-existe"), SupportToken);
        EXPECT_EQ(support.Status, 404) << service.toStdString();
        EXPECT_EQ(ErrorOf(support), QStringLiteral("Registro não localizado")) << service.toStdString();
        // The rule covers single records: listing stays open to ordinary users. The body is
        // compared byte for byte, which works because the tables are still empty.
        const THttpReply list = Call(QStringLiteral("GET"), base + QStringLiteral("List"), Token);
        EXPECT_EQ(list.Status, 200) << service.toStdString();
        EXPECT_EQ(list.Body, QByteArray("{\"value\":[]}")) << service.toStdString();

        // The write operations, paired with the HTTP method each one answers to. All of them are
        // sent with the support token, so the 403 holds even for the users who may read single
        // records.
        const struct {
            const char *Method;
            const char *Operation;
        } writes[] = {{"POST", "Post"}, {"PUT", "Put"}, {"PATCH", "Patch"}, {"DELETE", "Delete?Id=x"}};
        for (const auto &write : writes) {
            // DELETE takes its key from the query string and goes without a body; the other three
            // share one small entity, which is never stored.
            const QByteArray body = QByteArray(write.Method) == "DELETE" ? QByteArray() : QByteArray(R"({"Entity":{"Descricao":"x"}})");
            const THttpReply refused =
                Call(QString::fromLatin1(write.Method), base + QString::fromLatin1(write.Operation), SupportToken, body);
            EXPECT_EQ(refused.Status, 403) << service.toStdString() << ' ' << write.Method;
            EXPECT_EQ(ErrorOf(refused), QStringLiteral("Permissão negada.")) << service.toStdString() << ' ' << write.Method;
        }
    }
    // The supplier service lies outside that rule: an ordinary user's request gets as far as the
    // lookup and is answered 404, not 403.
    const THttpReply fornecedor = Call(QStringLiteral("GET"), QStringLiteral("/acme/compras/FornecedorService/Get?Id=nao-existe"), Token);
    EXPECT_EQ(fornecedor.Status, 404);
}

// The supplier model on the purchasing module's tables.
class ComprasFornecedorTest : public ComprasFamiliaModulesTest {
protected:
    // Builds on the base fixture but starts no server: these tests work on the model directly
    // through object managers.
    void SetUp() override
    {
        ComprasFamiliaModulesTest::SetUp();
        // Called for its effect on the database: building the module creates the tables that the
        // statements below and the tests need. The module itself is dropped at once.
        Make<Compras::TComprasModule>();
        // Limits the mapping to the classes of the Compras model; every manager of the test shares
        // this explorer.
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("Compras")});
        // Rows that the suppliers and accounts refer to by key. NovoFornecedor and NovaConta set
        // the keys 1 and b1, so these values have to change together.
        Pg->Exec(QStringLiteral("INSERT INTO comum.ti_tipo_empresa (codigo, descricao) VALUES (1, 'Microempresa');"
                                "INSERT INTO comum.ti_tipo_conta_bancaria (codigo, descricao) VALUES (1, 'Corrente');"
                                "INSERT INTO comum.ti_banco (id, codigo, nome) VALUES ('b1', '001', 'Banco do Brasil');"));
        TipoEmpresa = std::make_shared<Compras::TTipoEmpresa>();
        TipoEmpresa->Descricao = QStringLiteral("Sociedade limitada");
        // Saved here because NovoFornecedor links each supplier to this record by its Id, and the
        // row has to exist before a supplier refers to it.
        NewManager()->Save(TipoEmpresa);
    }

    // A new manager for each step starts without objects in memory, so what a test reads back
    // comes from the database and not from the instance it has just saved.
    std::unique_ptr<TObjectManager> NewManager() { return std::make_unique<TObjectManager>(Connection(), Explorer); }

    // Returns an unsaved supplier with its descriptive fields and references filled in. The
    // amounts are left unset, and the municipal registration tells the suppliers of a test apart.
    std::shared_ptr<Compras::TFornecedor> NovoFornecedor(const QString &inscricao)
    {
        auto fornecedor = std::make_shared<Compras::TFornecedor>();
        fornecedor->InscricaoMunicipal = inscricao;
        fornecedor->InscricaoEstadual = QStringLiteral("ISENTO");
        fornecedor->DemonstracaoContabil = QStringLiteral("Balanço 2025");
        fornecedor->CertidaoNegativaTipo = QStringLiteral("Federal");
        fornecedor->CertidaoNegativaOrgaoExpedidor = QStringLiteral("Receita Federal");
        fornecedor->CertidaoNegativaNumero = QStringLiteral("123");
        // References are set by key alone, without loading the object they point to. The company
        // type uses the Id saved in SetUp, and the size uses code 1.
        fornecedor->TipoEmpresa.SetKey(TipoEmpresa->Id);
        fornecedor->PorteEmpresa.SetKey(1);
        return fornecedor;
    }

    // Returns an unsaved account that belongs to no supplier until it is added to a list. Accounts
    // made here differ only in the number, which the tests use to find them again.
    static std::shared_ptr<Compras::TFornecedorContaBancaria> NovaConta(const QString &conta)
    {
        auto item = std::make_shared<Compras::TFornecedorContaBancaria>();
        item->TipoContaBancaria.SetKey(1);
        item->Banco.SetKey(QStringLiteral("b1"));
        item->Agencia = QStringLiteral("1234");
        item->AgenciaDv = QStringLiteral("5");
        item->Conta = conta;
        item->ContaDv = QStringLiteral("0");
        return item;
    }

    std::shared_ptr<TMappingExplorer> Explorer;
    std::shared_ptr<Compras::TTipoEmpresa> TipoEmpresa;
};

TEST_F(ComprasFornecedorTest, SuppliersShareCompanyTypeAndSizeAndKeepCapitalToTheCent)
{
    auto primeiro = NovoFornecedor(QStringLiteral("1001"));
    primeiro->CapitalRegistrado = 150000.00;
    // Has 13 significant digits, which a double still carries exactly to the cent, so a difference
    // in the stored value would come from the mapping or the column.
    primeiro->PatrimonioLiquido = 12345678901.23;
    primeiro->IndiceLiquidez = 1.25;
    // Has the same company type and size as the first supplier. Saving both shows that neither
    // reference is treated as one-to-one.
    auto segundo = NovoFornecedor(QStringLiteral("1002"));
    EXPECT_NO_THROW(NewManager()->Save(primeiro));
    EXPECT_NO_THROW(NewManager()->Save(segundo));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM compras.tb_fornecedor")), QStringList{QStringLiteral("2")});
    // The columns have two decimals, so PostgreSQL writes 150000 as 150000.00. Comparing text
    // avoids a rounding conversion in the check itself.
    EXPECT_EQ(Rows(QStringLiteral("SELECT capital_registrado || ' ' || patrimonio_liquido FROM compras.tb_fornecedor "
                                  "WHERE inscricao_municpal = '1001'")),
              QStringList{QStringLiteral("150000.00 12345678901.23")});
    auto manager = NewManager();
    auto lido = manager->Find<Compras::TFornecedor>(primeiro->Id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->CapitalRegistrado, std::optional<double>(150000.00));
    EXPECT_EQ(lido->IndiceLiquidez, std::optional<double>(1.25));
    // An amount that was never set comes back empty and not as zero.
    EXPECT_FALSE(lido->CapitalIntegralizado.has_value());
    EXPECT_TRUE(lido->ContasBancarias.empty() && lido->Tecnicos.empty());

    // An index keeps three integer digits; one supplier per person.
    auto indiceGrande = NovoFornecedor(QStringLiteral("1003"));
    // 1000 needs four digits before the decimal point, while numeric 5,2 ends at 999.99, so the
    // save has to throw rather than store a cut value.
    indiceGrande->IndiceLiquidez = 1000.0;
    EXPECT_ANY_THROW(NewManager()->Save(indiceGrande));
}

TEST_F(ComprasFornecedorTest, ABankAccountTakenOutOfTheListIsDeletedWithItsBaseRow)
{
    auto fornecedor = NovoFornecedor(QStringLiteral("2001"));
    fornecedor->ContasBancarias.Add(NovaConta(QStringLiteral("111")));
    fornecedor->ContasBancarias.Add(NovaConta(QStringLiteral("222")));
    // Saving the supplier stores the accounts in its list as well; they are not saved separately.
    NewManager()->Save(fornecedor);
    // An account is spread over two tables: the general data in comum and the link to the supplier
    // in compras. The join shows that both parts were written and belong together.
    EXPECT_EQ(Rows(QStringLiteral("SELECT c.conta FROM comum.tb_conta_bancaria c JOIN compras.tb_fornecedor_conta_bancaria f "
                                  "ON f.conta_bancaria_id = c.id WHERE f.fornecedor_id = '%1' ORDER BY 1")
                       .arg(fornecedor->Id)),
              (QStringList{"111", "222"}));
    {
        // Loads the supplier again in a manager of its own, so the removal works on records read
        // from the database.
        auto manager = NewManager();
        auto lido = manager->Find<Compras::TFornecedor>(fornecedor->Id);
        ASSERT_EQ(lido->ContasBancarias.size(), 2u);
        // The order of the loaded list is not assumed, so the account is picked by its number. The
        // list keeps ownership: this pointer must not be used once the item has been taken out.
        const Compras::TFornecedorContaBancaria *sai = lido->ContasBancarias[0]->Conta == QLatin1String("111")
                                                           ? lido->ContasBancarias[0]
                                                           : lido->ContasBancarias[1];
        lido->ContasBancarias.Remove(sai);
        // Taking the item out changes the list in memory; Flush compares it with what was loaded
        // and writes the deletion.
        manager->Flush();
    }
    // Queries the base table directly: a deletion that removed only the supplier's part would
    // leave 111 behind here.
    EXPECT_EQ(Rows(QStringLiteral("SELECT conta FROM comum.tb_conta_bancaria")), QStringList{QStringLiteral("222")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM compras.tb_fornecedor_conta_bancaria")), QStringList{QStringLiteral("1")});

    // Removing the supplier takes its accounts along.
    {
        auto manager = NewManager();
        // Find is dereferenced without a check, which relies on the supplier saved above still
        // being there. No Flush follows, so Remove has to write the deletion itself.
        manager->Remove(*manager->Find<Compras::TFornecedor>(fornecedor->Id));
    }
    // Account 222 is gone from the base table too, so the deletion reaches both parts of an
    // account through the supplier.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM comum.tb_conta_bancaria")), QStringList{QStringLiteral("0")});
}

TEST_F(ComprasFornecedorTest, AnAptitudeCnpjRecursAcrossTechniciansButNotWithinOne)
{
    auto atestado = [](const QString &cnpj) {
        auto item = std::make_shared<Compras::TAtestadoAptidao>();
        item->Cnpj = cnpj;
        item->Entidade = QStringLiteral("Prefeitura");
        return item;
    };
    // Every technician made here already carries one certificate with the same CNPJ, so adding a
    // second one with that number creates the duplicate tested below.
    auto tecnico = [&](const QString &nome) {
        auto item = std::make_shared<Compras::TProfissionalTecnico>();
        item->Nome = nome;
        item->Escolaridade = QStringLiteral("Superior");
        item->DescricaoAptidao01 = QStringLiteral("Obras");
        item->DescricaoAptidao02 = QStringLiteral("Pontes");
        item->AtestadosAptidao.Add(atestado(QStringLiteral("12345678000199")));
        return item;
    };
    auto fornecedor = NovoFornecedor(QStringLiteral("3001"));
    fornecedor->Tecnicos.Add(tecnico(QStringLiteral("Ana")));
    fornecedor->Tecnicos.Add(tecnico(QStringLiteral("Bruno")));
    // Ana and Bruno have the same CNPJ under one supplier. The save succeeds, so uniqueness
    // applies to the technician and the CNPJ together, not to the CNPJ alone.
    EXPECT_NO_THROW(NewManager()->Save(fornecedor));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM compras.tb_fornecedor_tecnico_atestado_aptidao")), QStringList{QStringLiteral("2")});

    auto repetido = NovoFornecedor(QStringLiteral("3002"));
    auto carlos = tecnico(QStringLiteral("Carlos"));
    // Carlos now holds the number 12345678000199 twice, once from the helper and once from here,
    // which is the case that has to be refused.
    carlos->AtestadosAptidao.Add(atestado(QStringLiteral("12345678000199")));
    repetido->Tecnicos.Add(carlos);
    EXPECT_ANY_THROW(NewManager()->Save(repetido));
    // Only supplier 3001 remains: the failure in a nested certificate undid the whole save,
    // including the row of supplier 3002.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM compras.tb_fornecedor")), QStringList{QStringLiteral("1")});
}

} // namespace
