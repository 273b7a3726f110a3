// The payroll synchronisation over https on loopback against PostgreSQL: registries by code,
// employees with their financial items, dependants, instalment plans and the change log; the
// batch stored whole or not at all, always in the company of the CNPJ.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Modulos.Registro.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.h"
#include "YelSync.RestModule.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <thread>

using namespace Tarvik;
using namespace YelSync;

namespace {

// Must stay equal to the cnpj of company 1 inserted in SetUp, since the service finds the company
// by this text.
const QString yelSyncServiceCnpj = QStringLiteral("12345678000190");

// Fixture that runs a real server with the synchronisation module for each test. Requests go in
// over https, and the results are read back with SQL straight from the tables, so the checks do
// not depend on the service's own reading.
class YelSyncServiceTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        RegisterAuditWriter();
        Settings = TestServerSettings(*Pg, certificate());
        SetServerSettings(Settings);
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 4, 5000);
        Token = BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
        // The tables must exist before the INSERT below, and the companies before a request names
        // one by its CNPJ.
        ProvisionModel(Pool, QStringLiteral("YelSync"));
        // Company 1 is the one the requests name. Company 2 is there so that tests can give it
        // rows of its own and show that company 1's calls neither find nor change them.
        Pg->Exec(QStringLiteral("INSERT INTO yelsync.tc_empresa (id, cnpj, razao_social) VALUES "
                                "(1, '12345678000190', 'Prefeitura'), (2, '98765432000110', 'Camara')"));
        Server = std::make_unique<TXDataServer>(QStringLiteral("AcmeServer"), false, TTkLogAppenderList{});
        // The slug given here is the first part of the path in Post and matches the one in the
        // token.
        Server->AddModule(TTarvikXDataServerModule::Make<TYelSyncModule>(QStringLiteral("acme"), Pool, TTkLogAppenderList{}));
        Server->Start();
    }

    void TearDown() override
    {
        // A SetUp that failed early may leave no server, hence the check. The server is stopped
        // and released before the pool its module was given.
        if (Server)
            Server->Stop();
        Server.reset();
        flushLogs();
        Pool.reset();
        PostgresTest::TearDown();
    }

    // The operation name becomes the last part of the path, so a test can reach any operation of
    // the service by name alone.
    THttpReply Post(const QString &operation, const QJsonObject &body)
    {
        return HttpCall(QStringLiteral("POST"),
                        QStringLiteral("https://localhost:%1/acme/yelsync/YelSyncService/%2").arg(Settings.HttpsPort).arg(operation),
                        QJsonDocument(body).toJson(QJsonDocument::Compact), {qMakePair(QStringLiteral("Authorization"), Token)},
                        &certificate());
    }

    // The answered responses as "Codigo/Flag" texts.
    static QStringList Responses(const THttpReply &reply)
    {
        QStringList texts;
        for (const QJsonValue &item : reply.Json().value(QStringLiteral("value")).toArray())
            texts << item.toObject().value(QStringLiteral("Codigo")).toString() + QLatin1Char('/') +
                         item.toObject().value(QStringLiteral("Flag")).toString();
        return texts;
    }

    static QString ErrorCode(const THttpReply &reply)
    {
        // A missing "error" object yields an empty string in Qt's JSON classes, so a successful
        // reply fails the comparison instead of crashing the test.
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString();
    }

    static QString ErrorMessage(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }

    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }

    static QJsonObject Cargo(const QString &codigo, const QString &descricao)
    {
        return {{"Codigo", codigo}, {"Descricao", descricao}, {"Cbo", "411010"}, {"Escolaridade", "07"}};
    }

    // The matricula is passed on as given, with the check digit after a bar, so that tests can
    // vary its form or leave the digit out. An empty verbas list makes an employee without
    // financial items.
    static QJsonObject Funcionario(const QString &matricula, const QStringList &verbas)
    {
        QJsonArray items;
        for (const QString &verba : verbas)
            items.append(QJsonObject{{"VerbaCodigo", verba}, {"Referencia", 30}, {"Valor", 1500.25}, {"Incidencia", "S"}});
        return {{"Matricula", matricula}, {"Nome", "Maria da Silva"}, {"Cpf", "12345678909"}, {"Verbas", items}};
    }

    // The competencia is fixed and the period is a parameter, which lets a test send the same
    // employee and pay items for another period and change nothing else.
    static QJsonObject Funcionarios(const QJsonArray &funcionarios, int periodo = 1)
    {
        return {{"Cnpj", yelSyncServiceCnpj}, {"Competencia", "202501"}, {"Periodo", periodo}, {"PeriodoFim", true},
                {"Funcionarios", funcionarios}};
    }

    // Three pay items for three cases: 001 is active in company 1, 002 is inactive in company 1,
    // and 003 is active but belongs to company 2. The tests rely on these differences.
    void InsertVerbas()
    {
        Pg->Exec(QStringLiteral("INSERT INTO yelsync.tb_verba (id, codigo, descricao, incide, tipovd, ativo, empresa_id) VALUES "
                                "(901, '001', 'Salario', 'S', 'V', true, 1), (902, '002', 'Adicional', 'S', 'V', false, 1), "
                                "(903, '003', 'Vale', 'N', 'D', true, 2)"));
    }

    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    QString Token;
    std::unique_ptr<TXDataServer> Server;
};

TEST_F(YelSyncServiceTest, TheSameCodeTwiceInOneBatchIsInsertedThenUpdated)
{
    // Both records have code 001, and no row exists yet. The second must find the row that the
    // first one has just added within the same call.
    const THttpReply reply = Post(QStringLiteral("EnviarCargos"),
                                  {{"Cnpj", yelSyncServiceCnpj},
                                   {"Cargos", QJsonArray{Cargo("001", "Agente"), Cargo("001", "Agente Adm")}}});
    ASSERT_EQ(reply.Status, 200) << reply.Body.constData();
    EXPECT_EQ(Responses(reply), (QStringList{"001/SYNC:I", "001/SYNC:A"}));
    // The single expected text also proves that there is one row: a second insert would return a
    // second line. The description is that of the later record, so the last one sent wins.
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao || '/' || ativo || '/' || empresa_id FROM yelsync.tb_cargo")),
              QStringList{QStringLiteral("Agente Adm/true/1")});

    // A stored twin that is no longer active is not found: a new active row goes beside it.
    Pg->Exec(QStringLiteral("UPDATE yelsync.tb_cargo SET ativo = false"));
    const THttpReply again = Post(QStringLiteral("EnviarCargos"),
                                  {{"Cnpj", yelSyncServiceCnpj}, {"Cargos", QJsonArray{Cargo("001", "Agente II")}}});
    EXPECT_EQ(Responses(again), QStringList{"001/SYNC:I"});
    // The older row has the lower id and comes first. It keeps its description and stays inactive,
    // so the new record did not revive it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao || '/' || ativo FROM yelsync.tb_cargo ORDER BY id")),
              (QStringList{"Agente Adm/false", "Agente II/true"}));
}

TEST_F(YelSyncServiceTest, EveryRegistryOperationStoresByCode)
{
    // One row per operation: its name in the path, the key of its list in the body, the table it
    // fills and a minimal record.
    struct TCase {
        const char *Operacao;
        const char *Lista;
        const char *Tabela;
        QJsonObject Registro;
    };
    // The registries share the same behaviour, so one loop serves them. Each record has a code and
    // a few fields; the active flag and the company are not sent, yet the query below expects them
    // set.
    const std::vector<TCase> cases{
        {"EnviarFiliais", "Filiais", "tb_filial", {{"Codigo", "01"}, {"Cnpj", "1"}, {"RazaoSocial", "Sede"}}},
        {"EnviarLotacoes", "Lotacoes", "tb_lotacao", {{"Codigo", "01"}, {"Descricao", "Secretaria"}}},
        {"EnviarVerbas", "Verbas", "tb_verba", {{"Codigo", "001"}, {"Descricao", "Salario"}}},
        {"EnviarLocais", "Locais", "tb_local_trabalho", {{"Codigo", "01"}, {"Descricao", "Paco"}}},
        {"EnviarConvenios", "Convenios", "tb_convenio_banco", {{"Codigo", "01"}, {"BancoNome", "Banco"}}},
        {"EnviarSindicatos", "Sindicatos", "tb_sindicato", {{"Codigo", "01"}, {"Nome", "Sindicato"}}},
    };
    for (const TCase &c : cases) {
        // Adds the operation's name to a failure message, which would otherwise not tell which of
        // the cases failed.
        SCOPED_TRACE(c.Operacao);
        const QJsonObject body{{"Cnpj", yelSyncServiceCnpj}, {c.Lista, QJsonArray{c.Registro}}};
        const THttpReply first = Post(QString::fromLatin1(c.Operacao), body);
        ASSERT_EQ(first.Status, 200) << first.Body.constData();
        const QString codigo = c.Registro.value(QStringLiteral("Codigo")).toString();
        EXPECT_EQ(Responses(first), QStringList{codigo + "/SYNC:I"});
        // The identical body a second time must find the row by its code and answer an update.
        EXPECT_EQ(Responses(Post(QString::fromLatin1(c.Operacao), body)), QStringList{codigo + "/SYNC:A"});
        // One text checks three things: "1/true/1" means one row after two calls, active, in
        // company 1. A duplicate from the second call would make it start with 2.
        EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) || '/' || bool_and(ativo) || '/' || min(empresa_id) FROM yelsync.%1")
                           .arg(QString::fromLatin1(c.Tabela))),
                  QStringList{QStringLiteral("1/true/1")});
    }
}

TEST_F(YelSyncServiceTest, AnUnknownCnpjFailsBeforeAnythingIsWritten)
{
    // The second round sends an empty list: the company is looked up even when there is nothing to
    // store, so a wrong CNPJ does not pass as a success.
    for (const QJsonArray &cargos : {QJsonArray{Cargo("001", "Agente")}, QJsonArray{}}) {
        const THttpReply reply =
            Post(QStringLiteral("EnviarCargos"), {{"Cnpj", "99999999000199"}, {"Cargos", cargos}});
        EXPECT_EQ(reply.Status, 500);
        EXPECT_EQ(ErrorCode(reply), QStringLiteral("YelSyncException"));
        EXPECT_EQ(ErrorMessage(reply), QStringLiteral("Cnpj 99999999000199 nao localizado na tabela de empresas."));
    }
    // Taken as received: a formatted CNPJ is another one.
    EXPECT_EQ(Post(QStringLiteral("EnviarCargos"), {{"Cnpj", " 12345678000190"}, {"Cargos", QJsonArray{}}}).Status, 500);
    // Counted once, after the failed calls above, the first of which did carry a record.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_cargo")), QStringList{QStringLiteral("0")});
}

TEST_F(YelSyncServiceTest, AnEmptyOrAbsentListAnswersAnEmptyList)
{
    // The first body has an empty list and the second lacks the key altogether; both must be
    // accepted as nothing to do.
    for (const QJsonObject &body : {QJsonObject{{"Cnpj", yelSyncServiceCnpj}, {"Logs", QJsonArray{}}},
                                    QJsonObject{{"Cnpj", yelSyncServiceCnpj}}}) {
        const THttpReply reply = Post(QStringLiteral("EnviarLogs"), body);
        EXPECT_EQ(reply.Status, 200);
        // Compares the whole object, so an additional key in the answer fails too.
        EXPECT_EQ(QJsonDocument::fromJson(reply.Body).object(), (QJsonObject{{"value", QJsonArray{}}}));
    }
}

TEST_F(YelSyncServiceTest, EmployeesKeepOneFinancialRowPerPayItemAndPeriod)
{
    InsertVerbas();
    // Sent with spaces around the bar on purpose: the row must hold 123456 and 7 without them, and
    // the later calls with "123456|7" must find the same employee.
    const QJsonArray maria{Funcionario(QStringLiteral("123456 | 7"), {"001", "002"})};
    const THttpReply inserted = Post(QStringLiteral("EnviarFuncionarios"), Funcionarios(maria));
    ASSERT_EQ(inserted.Status, 200) << inserted.Body.constData();
    // One response per employee, not per pay item, and it carries the number without its check
    // digit.
    EXPECT_EQ(Responses(inserted), QStringList{"123456/SYNC:I"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT matricula || '/' || matricula_dv || '/' || nome || '/' || cpf || '/' || ativo || '/' || "
                                  "empresa_id FROM yelsync.tb_funcionario")),
              QStringList{QStringLiteral("123456/7/Maria da Silva/12345678909/true/1")});
    // The join replaces the pay item's id by its code, and the order by period and code makes the
    // result predictable.
    const QString financeiros = QStringLiteral(
        "SELECT v.codigo || '/' || f.competencia || '/' || f.periodo || '/' || f.periodo_fim || '/' || f.valor || '/' || f.ativo "
        "FROM yelsync.tb_funcionario_financeiro f JOIN yelsync.tb_verba v ON v.id = f.verba_id ORDER BY f.periodo, v.codigo");
    // Pay item 002 is inactive and still accepted here, unlike for an instalment plan. The
    // financial rows themselves are stored with ativo false.
    EXPECT_EQ(Rows(financeiros), (QStringList{"001/202501/1/true/1500.25/false", "002/202501/1/true/1500.25/false"}));

    // The same call again updates: still two rows, the employee answered as found.
    QJsonArray changed{Funcionario(QStringLiteral("123456|7"), {"001", "002"})};
    // QJsonArray hands out a copy of the element, so the changed object has to be put back into
    // the array below.
    QJsonObject item = changed[0].toObject();
    item.insert(QStringLiteral("Nome"), QStringLiteral("Maria Souza"));
    changed[0] = item;
    EXPECT_EQ(Responses(Post(QStringLiteral("EnviarFuncionarios"), Funcionarios(changed))), QStringList{"123456/SYNC:A"});
    // Same two rows as before: employee, pay item, competencia and period were all the same, so
    // the second call found them and added none.
    EXPECT_EQ(Rows(financeiros), (QStringList{"001/202501/1/true/1500.25/false", "002/202501/1/true/1500.25/false"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT nome FROM yelsync.tb_funcionario")), QStringList{QStringLiteral("Maria Souza")});

    // Another period: two more rows; the earlier ones stay.
    EXPECT_EQ(Responses(Post(QStringLiteral("EnviarFuncionarios"), Funcionarios(maria, 2))), QStringList{"123456/SYNC:A"});
    // Two pay items in two periods make 2 x 2 = 4 financial rows, while the employee remains a
    // single row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_funcionario_financeiro")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_funcionario")), QStringList{QStringLiteral("1")});
}

TEST_F(YelSyncServiceTest, AnUnknownPayItemOrMissingCheckDigitRollsTheWholeBatchBack)
{
    InsertVerbas();
    struct TCase {
        QJsonArray Funcionarios;
        QString Mensagem;
    };
    // In the first and third cases a valid employee 123456 comes before the faulty one. It would
    // stay stored if records were committed one by one, so the counts after the loop can show that
    // the batch is undone as a whole.
    const std::vector<TCase> cases{
        {QJsonArray{Funcionario(QStringLiteral("123456|7"), {"001"}), Funcionario(QStringLiteral("654321|0"), {"001", "999"})},
         QStringLiteral("Erro ao processar funcionario com matricula 654321: Verba 999 nao localizada na tabela de verbas.")},
        // Another company's pay item is not this company's.
        {QJsonArray{Funcionario(QStringLiteral("123456|7"), {"003"})},
         QStringLiteral("Erro ao processar funcionario com matricula 123456: Verba 003 nao localizada na tabela de verbas.")},
        {QJsonArray{Funcionario(QStringLiteral("123456|7"), {"001"}), Funcionario(QStringLiteral("654321"), {})},
         QStringLiteral("Matricula 654321 sem digito verificador.")},
    };
    for (const TCase &c : cases) {
        const THttpReply reply = Post(QStringLiteral("EnviarFuncionarios"), Funcionarios(c.Funcionarios));
        EXPECT_EQ(reply.Status, 500);
        EXPECT_EQ(ErrorCode(reply), QStringLiteral("YelSyncException"));
        // The message names the employee by number without the check digit, which tells the sender
        // which record of the batch was at fault.
        EXPECT_EQ(ErrorMessage(reply), c.Mensagem);
    }
    // Both tables must be empty after the three failed calls, including the valid employee that
    // was processed ahead of the error.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_funcionario")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_funcionario_financeiro")), QStringList{QStringLiteral("0")});
}

TEST_F(YelSyncServiceTest, DependantsAndPlansAttachToTheActiveEmployee)
{
    InsertVerbas();
    // The employee is needed first, since dependants and plans are matched to an existing one. It
    // has no pay items, as these records do not depend on financial rows. ASSERT stops the test
    // here if it was not stored.
    ASSERT_EQ(Post(QStringLiteral("EnviarFuncionarios"), Funcionarios({Funcionario(QStringLiteral("123456|7"), {})})).Status, 200);

    // Only the employee, the code and the name vary; the other fields are the same for each
    // dependant.
    const auto dependente = [](const QString &matricula, const QString &codigo, const QString &nome) {
        return QJsonObject{{"Matricula", matricula}, {"Codigo", codigo}, {"Nome", nome}, {"NascimentoData", "2015-05-06"},
                           {"ParentescoCodigo", "03"}, {"Sexo", "F"}, {"Cpf", "1"}, {"Documento", "RG"}, {"DepIr", "S"}};
    };
    // The third entry repeats code 01 for the same employee, so it updates the row the first entry
    // added in this very batch. The responses keep the order of the request: I, I, A.
    EXPECT_EQ(Responses(Post(QStringLiteral("EnviarDependentes"),
                             {{"Cnpj", yelSyncServiceCnpj},
                              {"Dependentes", QJsonArray{dependente("123456|7", "01", "Ana"), dependente("123456|7", "02", "Bia"),
                                                         dependente("123456|7", "01", "Ana Maria")}}})),
              (QStringList{"01/SYNC:I", "02/SYNC:I", "01/SYNC:A"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT codigo || '/' || nome FROM yelsync.tb_funcionario_dependente ORDER BY codigo")),
              (QStringList{"01/Ana Maria", "02/Bia"}));

    const auto plano = [](const QString &matricula, const QString &codigo, const QString &verba) {
        return QJsonObject{{"Matricula", matricula}, {"Codigo", codigo}, {"DataInicio", "2025-01-01"}, {"VerbaCodigo", verba},
                           {"Situacao", "A"}, {"ParcelaQtd", 10}, {"ParcelaValor", 99.9}};
    };
    EXPECT_EQ(Responses(Post(QStringLiteral("EnviarParcelamentos"),
                             {{"Cnpj", yelSyncServiceCnpj}, {"Parcelamentos", QJsonArray{plano("123456|7", "0001", "001")}}})),
              QStringList{"0001/SYNC:I"});
    // Keyed by employee and pay item: a new code updates the plan, which takes it.
    EXPECT_EQ(Responses(Post(QStringLiteral("EnviarParcelamentos"),
                             {{"Cnpj", yelSyncServiceCnpj}, {"Parcelamentos", QJsonArray{plano("123456|7", "0002", "001")}}})),
              QStringList{"0002/SYNC:A"});
    // One row with code 0002 shows that the second plan replaced the first, as both were for
    // employee 123456 and pay item 001.
    EXPECT_EQ(Rows(QStringLiteral("SELECT codigo || '/' || ativo FROM yelsync.tb_funcionario_parcelamento")),
              QStringList{QStringLiteral("0002/true")});

    struct TCase {
        QString Operacao;
        QJsonObject Corpo;
        QString Mensagem;
    };
    // The first case has the right number with the wrong check digit, 8 instead of 7, so both
    // parts must match to find an employee. The second has an unknown number, and the third a
    // known employee with a pay item that cannot be used.
    const std::vector<TCase> cases{
        {"EnviarDependentes", {{"Cnpj", yelSyncServiceCnpj}, {"Dependentes", QJsonArray{dependente("123456|8", "03", "Caio")}}},
         "Erro ao processar dependente com codigo 03: funcionario de matricula 123456|8 nao localizado na tabela de funcionarios."},
        {"EnviarParcelamentos", {{"Cnpj", yelSyncServiceCnpj}, {"Parcelamentos", QJsonArray{plano("999|1", "0003", "001")}}},
         "Erro ao processar parcelamento com codigo 0003: funcionario de matricula 999|1 nao localizado na tabela de funcionarios."},
        // The inactive pay item does not serve a plan.
        {"EnviarParcelamentos", {{"Cnpj", yelSyncServiceCnpj}, {"Parcelamentos", QJsonArray{plano("123456|7", "0003", "002")}}},
         "Erro ao processar parcelamento com codigo 0003: verba de codigo 002 nao localizada na tabela de verbas."},
    };
    for (const TCase &c : cases) {
        const THttpReply reply = Post(c.Operacao, c.Corpo);
        EXPECT_EQ(reply.Status, 500);
        EXPECT_EQ(ErrorCode(reply), QStringLiteral("YelSyncException"));
        // These messages give the matricula with its bar and digit, as it was sent, and the code
        // of the record that failed.
        EXPECT_EQ(ErrorMessage(reply), c.Mensagem);
    }

    // An inactive employee is not found.
    Pg->Exec(QStringLiteral("UPDATE yelsync.tb_funcionario SET ativo = false"));
    // Dependant 01 already exists for this employee, yet the call fails: the employee must be
    // found active before the dependant is dealt with.
    EXPECT_EQ(ErrorMessage(Post(QStringLiteral("EnviarDependentes"),
                                {{"Cnpj", yelSyncServiceCnpj}, {"Dependentes", QJsonArray{dependente("123456|7", "01", "Ana")}}})),
              QStringLiteral("Erro ao processar dependente com codigo 01: funcionario de matricula 123456|7 nao localizado na "
                             "tabela de funcionarios."));
    // The two dependants stored at the start, 01 and 02, are still there, and the failed calls
    // added none.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_funcionario_dependente")), QStringList{QStringLiteral("2")});
}

TEST_F(YelSyncServiceTest, LogEntriesAreAlwaysInserted)
{
    // Id and Codigo are different things here: the answer returns the Id, "L-77", as its code,
    // while "123" goes to the codigo column. Tabela holds a name and an alias separated by a bar.
    const QJsonObject entrada{{"Id", "L-77"}, {"DataHora", "2025-01-31T10:20:30"}, {"Usuario", "ana"},
                              {"Tabela", "FUNC|Funcionários"}, {"Operacao", 3}, {"OperacaoTipo", "Exclusao"},
                              {"Codigo", "123"}, {"Dados", "{}"}, {"OutrasInformacoes", ""}};
    // A copy with the table name replaced: it has no bar and has spaces around it, to test the
    // trimming and the missing alias.
    QJsonObject semAlias = entrada;
    semAlias.insert(QStringLiteral("Tabela"), QStringLiteral(" CARGO "));
    const THttpReply reply = Post(QStringLiteral("EnviarLogs"),
                                  {{"Cnpj", yelSyncServiceCnpj}, {"Logs", QJsonArray{entrada, entrada, semAlias}}});
    ASSERT_EQ(reply.Status, 200) << reply.Body.constData();
    // The same Id three times gives three inserts, where a registry would answer an update from
    // the second on.
    EXPECT_EQ(Responses(reply), (QStringList{"L-77/SYNC:I", "L-77/SYNC:I", "L-77/SYNC:I"}));
    // "FUNC|Funcionários" is split into tabela and alias, and " CARGO " is trimmed and gets an
    // empty alias. That alias must be empty and not NULL, because || with a NULL in PostgreSQL
    // makes the whole text NULL.
    EXPECT_EQ(Rows(QStringLiteral("SELECT tabela || '/' || alias || '/' || processado || '/' || usuario || '/' || codigo || '/' || "
                                  "empresa_id FROM yelsync.tb_log ORDER BY id")),
              (QStringList{"FUNC/Funcionários/false/ana/123/1", "FUNC/Funcionários/false/ana/123/1", "CARGO//false/ana/123/1"}));
}

TEST_F(YelSyncServiceTest, AnotherCompanysRowsCannotBeReachedThroughTheBody)
{
    // Company 2 gets a row with the same code, 001, that the request will use, and a fixed id that
    // the request can name.
    Pg->Exec(QStringLiteral("INSERT INTO yelsync.tb_cargo (id, codigo, descricao, cbo, valor, escolaridade, horas_semanais, ativo, "
                            "empresa_id) VALUES (500, '001', 'Assessor', '1', 0, '1', 40, true, 2)"));
    // The body tries three ways out of its company: the id of company 2's row, an inactive flag
    // and a reference to company 2.
    QJsonObject intruso = Cargo("001", "Trocado");
    intruso.insert(QStringLiteral("Id"), 500);
    intruso.insert(QStringLiteral("Ativo"), false);
    intruso.insert(QStringLiteral("Empresa"), QJsonObject{{"Id", 2}});
    // An insert, because company 1 has no code 001 yet. Had the Id in the body or the code alone
    // decided, row 500 would have been found and the answer would be an update.
    EXPECT_EQ(Responses(Post(QStringLiteral("EnviarCargos"), {{"Cnpj", yelSyncServiceCnpj}, {"Cargos", QJsonArray{intruso}}})),
              QStringList{"001/SYNC:I"});
    // Now an update of company 1's own row, still naming the other's.
    intruso.insert(QStringLiteral("Descricao"), QStringLiteral("Trocado de novo"));
    EXPECT_EQ(Responses(Post(QStringLiteral("EnviarCargos"), {{"Cnpj", yelSyncServiceCnpj}, {"Cargos", QJsonArray{intruso}}})),
              QStringList{"001/SYNC:A"});
    // Row 500 must be as inserted, and company 1's row active and in company 1 despite the body.
    // The id of that row is given by the database, so the expected text reads it with a query.
    EXPECT_EQ(Rows(QStringLiteral("SELECT id || '/' || descricao || '/' || ativo || '/' || empresa_id FROM yelsync.tb_cargo ORDER BY "
                                  "empresa_id")),
              (QStringList{QStringLiteral("%1/Trocado de novo/true/1")
                               .arg(Rows(QStringLiteral("SELECT id FROM yelsync.tb_cargo WHERE empresa_id = 1")).value(0)),
                           "500/Assessor/true/2"}));
}

TEST_F(YelSyncServiceTest, ABatchOverTheLimitIsRefusedWhole)
{
    // Changed while the server runs: the limit set here must apply to the calls that follow
    // without a restart.
    Settings.YelSyncMaxRecords = 2;
    SetServerSettings(Settings);
    const THttpReply reply = Post(QStringLiteral("EnviarCargos"),
                                  {{"Cnpj", yelSyncServiceCnpj},
                                   {"Cargos", QJsonArray{Cargo("001", "A"), Cargo("002", "B"), Cargo("003", "C")}}});
    // A batch over the limit is answered with 400, unlike the 500 of a record that cannot be
    // processed. With 3 records against a limit of 2, the first two are not stored either.
    EXPECT_EQ(reply.Status, 400);
    EXPECT_EQ(ErrorMessage(reply), QStringLiteral("A chamada traz 3 registros; o limite é de 2 registros por chamada."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_cargo")), QStringList{QStringLiteral("0")});
    // Exactly 2 records pass, so the limit itself is still allowed.
    EXPECT_EQ(Post(QStringLiteral("EnviarCargos"), {{"Cnpj", yelSyncServiceCnpj}, {"Cargos", QJsonArray{Cargo("001", "A"), Cargo("002", "B")}}})
                  .Status,
              200);
}

TEST_F(YelSyncServiceTest, ConcurrentBatchesOfOneCompanyStoreEachRecordOnce)
{
    // Two clients send the same new codes at the same moment, round after round.
    for (int rodada = 0; rodada < 8; ++rodada) {
        // The codes join the round and the index, so round 3 sends "30" to "34". New codes in each
        // round make both clients try to insert rows that do not exist yet.
        QJsonArray cargos;
        for (int i = 0; i < 5; ++i)
            cargos.append(Cargo(QStringLiteral("%1%2").arg(rodada).arg(i), QStringLiteral("Cargo")));
        const QJsonObject body{{"Cnpj", yelSyncServiceCnpj}, {"Cargos", cargos}};
        THttpReply a, b;
        // Writes its reply to a, while this thread writes to b; body is only read by both.
        std::thread outro([&] { a = Post(QStringLiteral("EnviarCargos"), body); });
        b = Post(QStringLiteral("EnviarCargos"), body);
        // Must come before a is read, and before a, b and body go out of scope, as the thread
        // refers to them.
        outro.join();
        // Neither client may fail for having lost the race. Which of them inserted and which
        // updated is left open, since that depends on timing.
        EXPECT_EQ(a.Status, 200) << a.Body.constData();
        EXPECT_EQ(b.Status, 200) << b.Body.constData();
    }
    // Eight rounds of five codes make 40 rows. The count of distinct codes must be the same, since
    // a code stored by both clients would raise the first number above the second.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) || '/' || count(DISTINCT codigo) FROM yelsync.tb_cargo")),
              QStringList{QStringLiteral("40/40")});
}

} // namespace
