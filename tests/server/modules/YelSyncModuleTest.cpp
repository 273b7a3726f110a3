// The payroll synchronisation's module of a tenant: what its construction does to the database and
// logs, what it serves over https on loopback, and the employee service's Get inside a request.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Modulos.Registro.h"
#include "Modulos.Tenant.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Server.h"
#include "YelSync.RestModule.h"
#include "YelSync.RestService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;
using namespace YelSync;

namespace {

// The text lines the module's logger writes, ordered by their time (loggers deliver on pool
// threads); lines of one millisecond keep the order of the expected list.
class TYelSyncModuleLogAppender : public TTkLogAppenderBase {
public:
    // The expected list both breaks ties in the sort and filters the result, so a test passes the
    // same list here and to its comparison.
    QStringList Lines(const QStringList &expected)
    {
        // Flushed before the copy, since a line still on its way from a pool thread would be
        // missing from the result.
        flushLogs();
        std::vector<std::pair<QDateTime, QString>> lines;
        {
            // The lock covers the copy alone; sorting and filtering then work on the copy without
            // holding up DoSend.
            std::lock_guard lock(FMutex);
            lines = FLines;
        }
        std::stable_sort(lines.begin(), lines.end(), [&](const auto &a, const auto &b) {
            if (a.first != b.first)
                return a.first < b.first;
            // With equal times the position in the expected list decides: "Criando..." at 0 goes
            // before "Schema..." at 1. A line not in the list has index -1 and sorts ahead of
            // both.
            return expected.indexOf(a.second) < expected.indexOf(b.second);
        });
        QStringList texts;
        // Unrelated lines are dropped, but one that mentions "Schema" or "Executing" is kept even
        // when not expected, so a surplus schema message or executed statement makes the caller's
        // comparison fail.
        for (const auto &line : lines)
            if (expected.contains(line.second) || line.second.contains(QStringLiteral("Schema")) ||
                line.second.contains(QStringLiteral("Executing")))
                texts << line.second;
        return texts;
    }

protected:
    void DoSend(const TLogEvent &event) override
    {
        if (event.EventType != TLogEventType::Text)
            return;
        // Delivery may come from several pool threads, so the append takes the same lock as the
        // copy in Lines.
        std::lock_guard lock(FMutex);
        FLines.emplace_back(event.TimeStamp, event.Msg);
    }

private:
    std::mutex FMutex;
    std::vector<std::pair<QDateTime, QString>> FLines;
};

// The employee service with Get allowed, to reach its own Get past the contract's refusal.
class TYelSyncFuncionarioServiceWithGet : public TYelSyncFuncionarioService {
public:
    // Get returns without reaching the base check; every other permission is still judged by the
    // base class.
    void CheckPermission(TEntitySetPermission APermission) const override
    {
        if (APermission != TEntitySetPermission::Get)
            TYelSyncFuncionarioService::CheckPermission(APermission);
    }
};

// Fixture with a pool and a log appender per test. No server is started here: a test that needs
// one creates it, and the others work on the module directly.
class YelSyncModuleTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        Settings = TestServerSettings(*Pg, certificate());
        // Set before a module is made; the tests compare the module's address with one computed
        // from this same Settings object.
        SetServerSettings(Settings);
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
        Log = std::make_shared<TYelSyncModuleLogAppender>();
        // Signed with the secret in Settings, so it must follow the assignment above. The slug in
        // it is the one MakeModule gives the module.
        Token = BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
    }

    void TearDown() override
    {
        // Null in the tests that start no server.
        if (Server)
            Server->Stop();
        // The server holds a module that was given the pool, so it is released first, then the
        // pool, and both before the base class tears down its part.
        Server.reset();
        flushLogs();
        Pool.reset();
        PostgresTest::TearDown();
    }

    // Builds a new module over the shared pool, with Log attached from the start so that Lines can
    // return what the construction itself wrote.
    std::shared_ptr<TYelSyncModule> MakeModule()
    {
        return TTarvikXDataServerModule::Make<TYelSyncModule>(QStringLiteral("acme"), Pool, TTkLogAppenderList{Log});
    }

    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }

    THttpReply Call(const QString &method, const QString &path, const QByteArray &body = {})
    {
        return HttpCall(method, QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path), body,
                        {qMakePair(QStringLiteral("Authorization"), Token)}, &certificate());
    }

    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    std::shared_ptr<TYelSyncModuleLogAppender> Log;
    QString Token;
    std::unique_ptr<TXDataServer> Server;
};

TEST_F(YelSyncModuleTest, ConstructionCreatesTheSchemaAndNoTable)
{
    auto module = MakeModule();
    EXPECT_EQ(module->ModuleName(), QStringLiteral("YelSyncModule"));
    EXPECT_EQ(module->ModelName(), QStringLiteral("YelSync"));
    EXPECT_EQ(module->Slug(), QStringLiteral("acme"));
    EXPECT_EQ(module->BaseUrl(), Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("acme/yelsync")));
    const QStringList expected{QStringLiteral("Criando módulo YelSyncModule..."), QStringLiteral("Schema yelsync created."),
                               QStringLiteral("Module YelSyncModule criado.")};
    // Equality also fails on an additional schema or statement line, because Lines keeps those.
    EXPECT_EQ(Log->Lines(expected), expected);
    // pg_class lists indexes, sequences and views as well as tables, so a count of 0 means the
    // schema is empty of all of them.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE n.nspname = 'yelsync'")),
              QStringList{QStringLiteral("0")});
}

TEST_F(YelSyncModuleTest, TheEntityServicesRefuseEveryCallerAndTheUnservedContractsAreNotFound)
{
    // Creates the tables, which the module's construction does not do; the INSERT and the count on
    // tb_filial below need them.
    ProvisionModel(Pool, QStringLiteral("YelSync"));
    Server = std::make_unique<TXDataServer>(QStringLiteral("AcmeServer"), false, TTkLogAppenderList{});
    Server->AddModule(MakeModule());
    Server->Start();
    // With company 1 stored, the 403 for Get?Id=1 cannot be put down to a missing record.
    Pg->Exec(QStringLiteral("INSERT INTO yelsync.tc_empresa (id, cnpj, razao_social) VALUES (1, '12345678000190', 'Prefeitura')"));

    for (const QString &path : {QStringLiteral("/acme/yelsync/YelSyncCargoService/List"),
                                QStringLiteral("/acme/yelsync/YelSyncEmpresaService/Get?Id=1"),
                                QStringLiteral("/acme/yelsync/YelSyncLogService/List")}) {
        const THttpReply refused = Call(QStringLiteral("GET"), path);
        EXPECT_EQ(refused.Status, 403) << path.toStdString();
        EXPECT_EQ(refused.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
                  QStringLiteral("Permissão negada."));
    }
    const THttpReply posted = Call(QStringLiteral("POST"), QStringLiteral("/acme/yelsync/YelSyncFilialService/Post"),
                                   R"({"Entity":{"Codigo":"01","Cnpj":"1","RazaoSocial":"x","Ativo":true,"Empresa":{"Id":1}}})");
    EXPECT_EQ(posted.Status, 403);
    // The refusal must come before the write: the status alone would not show that no row was
    // stored.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_filial")), QStringList{QStringLiteral("0")});

    // The employee's contract belongs to no model of this module; the synchronisation is served.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/yelsync/YelSyncFuncionarioService/Get?Id=1")).Status, 404);
    EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/acme/yelsync/YelSyncService/EnviarFiliais"),
                   R"({"Cnpj":"12345678000190","Filiais":[]})")
                  .Status,
              200);
}

TEST_F(YelSyncModuleTest, TheEmployeeServiceGetBringsTheThreeLists)
{
    RegisterAuditWriter(); // the flush below is audited, as on the server
    ProvisionModel(Pool, QStringLiteral("YelSync"));
    // Kept in a local variable because the context below is built on a reference to it.
    auto module = MakeModule();
    // Rows go in from company to employee to dependants, so that each reference finds its target.
    // Employee 5 gets two dependants and nothing else, hence the list sizes 2, 0 and 0 checked
    // below.
    Pg->Exec(QStringLiteral(
        "INSERT INTO yelsync.tc_empresa (id, cnpj, razao_social) VALUES (1, '12345678000190', 'Prefeitura');"
        "INSERT INTO yelsync.tb_funcionario (id, matricula, matricula_dv, nome, ativo, empresa_id) VALUES (5, '123456', '7', 'Maria', true, 1);"
        "INSERT INTO yelsync.tb_funcionario_dependente (id, codigo, nome, nascimento_data, parentesco_codigo, sexo, documento, cpf, "
        "dep_ir, ativo, empresa_id, funcionario_id) VALUES "
        "(1, '01', 'Ana', '2015-05-06', '03', 'F', 'RG', '1', 'S', true, 1, 5), (2, '02', 'Bruno', '2017-01-02', '03', 'M', 'RG', '2', 'N', true, 1, 5)"));

    THttpRequest request;
    THttpResponse response;
    THttpContext http{request, response};
    // Get receives no context argument, so this one is set up before the call and stays in scope
    // through the flush.
    TXDataOperationContext context(*module, http);
    TYelSyncFuncionarioServiceWithGet service;
    const auto entity = std::dynamic_pointer_cast<TYelSyncFuncionario>(service.Get(5));
    ASSERT_TRUE(entity);
    // Checked before anything else touches the lists, so it shows what Get itself loaded.
    EXPECT_TRUE(entity->Dependentes.Loaded() && entity->Parcelamentos.Loaded() && entity->Financeiros.Loaded());
    const QJsonObject json = QJsonDocument::fromJson(EntityToJson(*entity, 1).Bytes()).object();
    const QJsonArray dependentes = json.value(QStringLiteral("Dependentes")).toArray();
    ASSERT_EQ(dependentes.size(), 2);
    QStringList nomes{dependentes[0].toObject().value(QStringLiteral("Nome")).toString(),
                      dependentes[1].toObject().value(QStringLiteral("Nome")).toString()};
    // Sorted because the order in which the dependants arrive is not part of what is tested.
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{"Ana", "Bruno"}));
    EXPECT_EQ(json.value(QStringLiteral("Parcelamentos")).toArray().size(), 0);
    EXPECT_EQ(json.value(QStringLiteral("Financeiros")).toArray().size(), 0);

    // A dependant that leaves the list is deleted at the flush.
    entity->Dependentes.Remove(entity->Dependentes[0]);
    // The flush runs on the context's own manager; the count then goes through a separate query to
    // the database and finds 2 - 1 = 1 row.
    context.GetManager().Flush();
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_funcionario_dependente")), QStringList{QStringLiteral("1")});

    // An unknown id raises the HTTP error instead of returning a null entity.
    EXPECT_THROW(service.Get(99), EXDataHttpError);
}

} // namespace
