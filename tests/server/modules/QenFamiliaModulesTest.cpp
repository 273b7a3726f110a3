// The bidding, legislation, protocol and census modules of a tenant over https on loopback: their
// construction on a fresh database, the routes they answer, the modality service, and their
// models on PostgreSQL (suppliers across bids, members across commissions, process defaults).

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Censo.Entidades.h"
#include "Censo.RestModule.h"
#include "Legislacao.RestModule.h"
#include "Modulos.Registro.h"
#include "Protocolo.Entidades.h"
#include "Protocolo.RestModule.h"
#include "Qen.Entidades.h"
#include "Qen.RestModule.h"
#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Logging.Appenders.h"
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
class TQenFamiliaErrorAppender : public TTkLogAppenderBase {
public:
    // The flush runs before the lock is taken, because DoSend() locks the same mutex: an event
    // delivered to this appender while FMutex was held here would have to wait for it.
    QString Errors()
    {
        flushLogs();
        std::lock_guard lock(FMutex);
        return FErrors;
    }

protected:
    // Events below Error are dropped, so the text holds only failures, one per line: the message,
    // a space, then the exception's message. The lock is needed because an event may arrive on a
    // request's thread while the test is reading the text.
    void DoSend(const TLogEvent &event) override
    {
        if (event.Level < TLogLevel::Error)
            return;
        std::lock_guard lock(FMutex);
        FErrors += event.Msg + QLatin1Char(' ') + event.ExceptionMessage + QLatin1Char('\n');
    }

private:
    std::mutex FMutex;
    QString FErrors;
};

// Every test works on one tenant, "acme". That name has to agree in three places: the module built
// by Make(), the slug in the token, and the first segment of the paths given to Call().
class QenFamiliaModulesTest : public PostgresTest {
protected:
    // The order matters. The base fixture comes first, since the settings and the pool are made
    // from Pg, and the settings are published before a test builds its module. The working
    // directory moves to a temporary one, so whatever is written under a relative path ends up
    // there.
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        // Writes are audited by the back end's writer, as the server host registers it.
        RegisterAuditDataLogger();
        // The result of Find() is dereferenced at once, so the logger's class has to be in the
        // class registry by this line.
        GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TAuditDataLogger)), TLifetime::Transient, true);
        Settings = TestServerSettings(*Pg, certificate());
        SetServerSettings(Settings);
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
        // The directory is remembered before the assertion below. GoogleTest runs TearDown() even
        // when SetUp() fails, and TearDown() needs a real path to go back to.
        FormerDir = QDir::currentPath();
        ASSERT_TRUE(WorkDir.isValid());
        QDir::setCurrent(WorkDir.path());
        // The claims are signed with the same JwtSecret that SetServerSettings() has just
        // published; a token made from another secret would not match the server's settings.
        Token = BearerHeader("{\"usuario\":{\"id\":\"u1\",\"suporte\":false},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
    }

    // Things are undone from the outside in: the server stops before the pool its module uses is
    // released, and the pool is released before the base fixture tears down. The directory is
    // restored while WorkDir still exists, because QTemporaryDir deletes its folder when the
    // fixture is destroyed.
    void TearDown() override
    {
        // Only the tests that call Serve() have a server; the others leave this pointer null.
        if (Server)
            Server->Stop();
        Server.reset();
        flushLogs();
        QDir::setCurrent(FormerDir);
        Pool.reset();
        PostgresTest::TearDown();
    }

    // Many tests call this just for its side effect. Constructing a module creates the tables of
    // its model, and they stay in the database after the returned pointer is dropped.
    template <class M> std::shared_ptr<M> Make()
    {
        return TTarvikXDataServerModule::Make<M>(QStringLiteral("acme"), Pool, TTkLogAppenderList{Errors});
    }

    // The server gets no appenders of its own; the module carries Errors, which is where the text
    // printed beside a failed request comes from. The module is added before Start(), so its
    // routes are there for the first request.
    template <class M> void Serve()
    {
        Server = std::make_unique<TXDataServer>(QStringLiteral("AcmeServer"), false, TTkLogAppenderList{});
        Server->AddModule(Make<M>());
        Server->Start();
    }

    THttpReply Call(const QString &method, const QString &path, const QByteArray &body = {})
    {
        QList<QPair<QString, QString>> headers{qMakePair(QStringLiteral("Authorization"), Token)};
        if (!body.isEmpty())
            headers << qMakePair(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        return HttpCall(method, QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path), body, headers,
                        &certificate());
    }

    // Reads error.message from the answer. Qt gives empty values for members that are absent, so
    // an answer of another shape yields an empty string and fails the comparison instead of
    // crashing.
    static QString ErrorOf(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }

    // One text comes back per row, which is why the queries in these tests join several values
    // into a single column with ||.
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }

    // Each manager starts with nothing loaded and maps one model only. The tests take a new one to
    // read what is really stored, or to keep a failed save apart from the next.
    std::unique_ptr<TObjectManager> NewManager(const QString &model)
    {
        return std::make_unique<TObjectManager>(Connection(), std::make_shared<TMappingExplorer>(QStringList{model}));
    }

    static std::shared_ptr<Comum::TPessoa> NovaPessoa(const QString &cpf, const QString &nome)
    {
        auto pessoa = std::make_shared<Comum::TPessoa>();
        pessoa->CpfCnpj = cpf;
        pessoa->NomeRazaoSocial = nome;
        pessoa->DataCadastroInclusao = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        return pessoa;
    }

    // Neither the unit nor its responsible person is saved here. The tests save the unit, or a
    // process that holds it, and rely on the save reaching the person through the association.
    static std::shared_ptr<Administracao::TUnidadeAdministrativa> NovaUnidade()
    {
        auto responsavel = std::make_shared<Administracao::TResponsavel>();
        responsavel->Nome = QStringLiteral("Maria");
        responsavel->Cpf = QStringLiteral("11122233344");
        responsavel->Email = QStringLiteral("maria@acme.gov.br");
        auto unidade = std::make_shared<Administracao::TUnidadeAdministrativa>();
        unidade->Codigo = QStringLiteral("01");
        unidade->Descricao = QStringLiteral("Secretaria de Administração");
        unidade->Sigla = QStringLiteral("SEAD");
        unidade->Responsavel = responsavel;
        return unidade;
    }

    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    QTemporaryDir WorkDir;
    QString FormerDir;
    QString Token;
    std::unique_ptr<TXDataServer> Server;
    // Held by a shared pointer because the appender list given to each module keeps it too, and
    // the fixture still reads it for failure messages.
    std::shared_ptr<TQenFamiliaErrorAppender> Errors = std::make_shared<TQenFamiliaErrorAppender>();
};

TEST_F(QenFamiliaModulesTest, QenModuleOnAFreshDatabaseMakesItsTablesOnce)
{
    // The sorted list is taken twice, after the first and after the second construction, so that a
    // plain comparison shows whether anything was added or lost.
    const QString tables = QStringLiteral("SELECT table_schema || '.' || table_name FROM information_schema.tables "
                                          "WHERE table_schema IN ('qen', 'administracao', 'compras', 'pux', 'comum') ORDER BY 1");
    ASSERT_NO_THROW(Make<Qen::TQenModule>()) << Errors->Errors().toStdString();
    const QStringList first = Rows(tables);
    // An exact count: adding a table to this schema, or dropping one, means changing this number
    // as well.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'qen'")),
              QStringList{QStringLiteral("32")});
    for (const char *table : {"qen.tb_licitacao", "qen.tb_tipo_processo_compra", "qen.tb_processo_compra", "qen.ti_modalidade",
                              "pux.tb_material", "administracao.tb_unidade_administrativa", "administracao.tb_nivel",
                              "compras.tb_fornecedor", "comum.tb_pessoa"})
        EXPECT_TRUE(first.contains(QString::fromLatin1(table))) << table;
    // The administration model's legislation is not part of the bidding model.
    EXPECT_FALSE(first.contains(QStringLiteral("administracao.tb_legislacao")));
    // The column must refuse nulls although the entity's member is an optional; the contract test
    // at the end of these tests exercises the same rule through a save.
    EXPECT_EQ(Rows(QStringLiteral("SELECT column_name || ' ' || is_nullable FROM information_schema.columns "
                                  "WHERE table_schema = 'qen' AND table_name = 'tb_contrato' AND column_name = 'numero'")),
              QStringList{QStringLiteral("numero NO")});

    // Participants and members are unique per bid and per commission, not across them.
    for (const char *table : {"tb_licitacao_fornecedor", "tb_colaborador_comissao"})
        EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(a.attname, ',' ORDER BY a.attname) FROM pg_index i JOIN pg_attribute a "
                                      "ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) WHERE i.indrelid = 'qen.%1'::regclass "
                                      "AND i.indisunique AND NOT i.indisprimary GROUP BY i.indexrelid")
                           .arg(QLatin1String(table))),
                  QStringList{QString::fromLatin1(table) == QLatin1String("tb_licitacao_fornecedor")
                                  ? QStringLiteral("fornecedor_id,licitacao_id")
                                  : QStringLiteral("comissao_id,pessoa_id")})
            << table;

    // The second construction meets tables that already exist. It must not fail on them and must
    // leave the list as it was.
    ASSERT_NO_THROW(Make<Qen::TQenModule>());
    EXPECT_EQ(Rows(tables), first);
}

TEST_F(QenFamiliaModulesTest, ModalityServiceIsKeyedByItsCode)
{
    Serve<Qen::TQenModule>();
    const QString base = QStringLiteral("/acme/qen/ModalidadeService/");
    // The two operations answer an unknown key differently: Get gives 404 with a general text,
    // Delete gives 400 with a text naming the entity and the Id.
    const THttpReply missing = Call(QStringLiteral("GET"), base + QStringLiteral("Get?Id=999"));
    EXPECT_EQ(missing.Status, 404) << missing.Body.toStdString() << Errors->Errors().toStdString();
    EXPECT_EQ(ErrorOf(missing), QStringLiteral("Registro não localizado"));
    const THttpReply notDeleted = Call(QStringLiteral("DELETE"), base + QStringLiteral("Delete?Id=999"));
    EXPECT_EQ(notDeleted.Status, 400);
    EXPECT_EQ(ErrorOf(notDeleted), QStringLiteral("Entidade TModalidade de Id 999 não existe."));

    // The caller supplies the key: Codigo 6 in the body is the value that Get?Id=6 looks up
    // afterwards. The status is asserted because the reads below need the stored row.
    const THttpReply stored = Call(QStringLiteral("POST"), base + QStringLiteral("Post"), R"({"Entity":{"Codigo":6,"Descricao":"Pregão"}})");
    ASSERT_EQ(stored.Status, 200) << stored.Body.toStdString() << Errors->Errors().toStdString();
    const THttpReply read = Call(QStringLiteral("GET"), base + QStringLiteral("Get?Id=6"));
    EXPECT_EQ(read.Status, 200);
    EXPECT_EQ(read.Json().value(QStringLiteral("Descricao")).toString(), QStringLiteral("Pregão"));
    // A list is wrapped in an object under "value". One element also shows that building the
    // module put no modalities of its own in the table.
    EXPECT_EQ(Call(QStringLiteral("GET"), base + QStringLiteral("List")).Json().value(QStringLiteral("value")).toArray().size(), 1);
    // A generic contract of the same module.
    const THttpReply regime = Call(QStringLiteral("POST"), QStringLiteral("/acme/qen/RegimeService/Post"),
                                   R"({"Entity":{"Codigo":1,"Descricao":"Empreitada por preço global"}})");
    EXPECT_EQ(regime.Status, 200) << regime.Body.toStdString();
    // Read straight from the table, so the check does not depend on the service's own reading, and
    // the accented letters are seen to survive the trip.
    EXPECT_EQ(Rows(QStringLiteral("SELECT codigo || ' ' || descricao FROM qen.ti_regime")),
              QStringList{QStringLiteral("1 Empreitada por preço global")});
}

TEST_F(QenFamiliaModulesTest, LegislationAnswersUnderItsOwnPathSpellingOnly)
{
    Make<Qen::TQenModule>(); // the administration model's tables, for the comparison below
    // The bidding model leaves administracao.tb_legislacao out, so the administration model is
    // provisioned separately to have both legislation tables side by side.
    ProvisionModel(Pool, QStringLiteral("Administracao"));
    Serve<Legislacao::TLegislacaoModule>();
    // The route is spelled "ligislacao", and clients depend on it. The usual spelling must answer
    // 404, so correcting the route would break this test and those clients.
    const THttpReply served = Call(QStringLiteral("GET"), QStringLiteral("/acme/ligislacao/Legislacao"));
    EXPECT_EQ(served.Status, 200) << served.Body.toStdString() << Errors->Errors().toStdString();
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/legislacao/Legislacao")).Status, 404);

    // The two tables share a name but not a shape: this schema's table has id and nome only, while
    // the administration's has more than two columns.
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
                                  "WHERE table_schema = 'legislacao' AND table_name = 'tb_legislacao'")),
              QStringList{QStringLiteral("id,nome")});
    // If the table did not exist the count would be 0, and an empty result would also turn into 0
    // through value(0).toInt(), so either case fails the comparison with 2.
    EXPECT_GT(Rows(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'administracao' "
                                  "AND table_name = 'tb_legislacao'"))
                  .value(0)
                  .toInt(),
              2);
}

TEST_F(QenFamiliaModulesTest, CensusKeepsItsEmployeesInTheDefaultSchema)
{
    ASSERT_NO_THROW(Make<Censo::TCensoModule>()) << Errors->Errors().toStdString();
    // The table is searched for by name in all schemas, so the single row "public" also proves
    // that no second copy was made under censo.
    EXPECT_EQ(Rows(QStringLiteral("SELECT table_schema FROM information_schema.tables WHERE table_name = 'tb_funcionario'")),
              QStringList{QStringLiteral("public")});
    // The schema is still created, even though the employee table does not live in it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM information_schema.schemata WHERE schema_name = 'censo'")),
              QStringList{QStringLiteral("1")});
    auto funcionario = std::make_shared<Censo::TFuncionario>();
    funcionario->Matricula = QStringLiteral("000123");
    // The manager lives for this statement only, so the row read next cannot be something it still
    // holds in memory. The leading zeros show that the number is kept as text.
    NewManager(QStringLiteral("Censo"))->Save(funcionario);
    EXPECT_EQ(Rows(QStringLiteral("SELECT matricula FROM public.tb_funcionario")), QStringList{QStringLiteral("000123")});
}

TEST_F(QenFamiliaModulesTest, SuppliersJoinManyBidsAndPeopleSitOnManyCommissionsButOnceEach)
{
    Make<Qen::TQenModule>();
    // These lookup rows are written in SQL because the entities below refer to them by bare key.
    // The codes must match the SetKey() calls: 6 for the modality and 1 for the others.
    Pg->Exec(QStringLiteral("INSERT INTO qen.ti_modalidade (codigo, descricao) VALUES (6, 'Pregão');"
                            "INSERT INTO qen.ti_tipo_licitacao (codigo, descricao) VALUES (1, 'Menor preço');"
                            "INSERT INTO qen.ti_regime (codigo, descricao) VALUES (1, 'Preço global');"
                            "INSERT INTO qen.ti_inf_complementar (codigo, descricao) VALUES (1, 'Nenhuma');"
                            "INSERT INTO comum.ti_tipo_empresa (codigo, descricao) VALUES (1, 'Microempresa');"));
    auto manager = NewManager(QStringLiteral("Qen"));

    auto ana = NovaPessoa(QStringLiteral("12345678901"), QStringLiteral("Ana"));
    manager->Save(ana);
    // Each call makes a new commission with a new membership, but always for the same person
    // object, which this manager has already saved.
    auto comissao = [&](const QString &descricao) {
        auto item = std::make_shared<Qen::TComissao>();
        item->Status = QStringLiteral("ATIVA");
        item->Tipo = Comum::TEnumTipoComissao::Especial;
        item->Descricao = descricao;
        auto membro = std::make_shared<Qen::TColaboradorComissao>();
        membro->Apelido = QStringLiteral("Ana");
        membro->Colaborador = ana;
        item->Colaboradores.Add(membro);
        return item;
    };
    // Kept in a variable because the bids below need its Id; the second commission is only saved.
    auto permanente = comissao(QStringLiteral("Comissão permanente"));
    EXPECT_NO_THROW(manager->Save(permanente));
    EXPECT_NO_THROW(manager->Save(comissao(QStringLiteral("Comissão de obras"))));
    // Two memberships in two commissions give the count 2, and min(tipo) shows that the value
    // Especial is stored as the letter E.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) || ' ' || min(tipo) FROM qen.tb_colaborador_comissao m "
                                  "JOIN qen.tb_comissao c ON c.id = m.comissao_id")),
              QStringList{QStringLiteral("2 E")});

    auto tipoEmpresa = std::make_shared<Compras::TTipoEmpresa>();
    tipoEmpresa->Descricao = QStringLiteral("Sociedade limitada");
    auto fornecedor = std::make_shared<Compras::TFornecedor>();
    fornecedor->InscricaoMunicipal = QStringLiteral("1001");
    fornecedor->InscricaoEstadual = QStringLiteral("ISENTO");
    fornecedor->DemonstracaoContabil = QStringLiteral("Balanço 2025");
    fornecedor->CertidaoNegativaTipo = QStringLiteral("Federal");
    fornecedor->CertidaoNegativaOrgaoExpedidor = QStringLiteral("Receita Federal");
    fornecedor->CertidaoNegativaNumero = QStringLiteral("123");
    // The company type is a new object that is never saved by itself; saving the supplier has to
    // store it too.
    fornecedor->TipoEmpresa = tipoEmpresa;
    fornecedor->PorteEmpresa.SetKey(1);
    manager->Save(fornecedor);
    auto unidade = NovaUnidade();
    manager->Save(unidade);

    // The second argument says how many times the same supplier is entered on the bid: 1 is the
    // ordinary case, 2 repeats the pair of bid and supplier that the unique index forbids.
    auto licitacao = [&](const QString &numero, int participacoes) {
        auto item = std::make_shared<Qen::TLicitacao>();
        item->Exercicio = QStringLiteral("2026");
        item->NumeroProcedimento = numero;
        item->NumeroProcessoAdmin = numero;
        item->ValorPrevisto = 1500.50;
        item->DataHoraCadastro = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        // What another manager saved is referred to by its key.
        item->Comissao.SetKey(permanente->Id);
        item->Contratante.SetKey(unidade->Id);
        item->Modalidade.SetKey(6);
        item->TipoLicitacao.SetKey(1);
        item->Regime.SetKey(1);
        item->InfComplementar.SetKey(1);
        for (int i = 0; i < participacoes; ++i) {
            auto participante = std::make_shared<Qen::TLicitacaoFornecedor>();
            participante->Fornecedor.SetKey(fornecedor->Id);
            item->Fornecedores.Add(participante);
        }
        return item;
    };
    EXPECT_NO_THROW(NewManager(QStringLiteral("Qen"))->Save(licitacao(QStringLiteral("PE-1/2026"), 1)));
    EXPECT_NO_THROW(NewManager(QStringLiteral("Qen"))->Save(licitacao(QStringLiteral("PE-2/2026"), 1)));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(DISTINCT licitacao_id) FROM qen.tb_licitacao_fornecedor WHERE fornecedor_id = '%1'")
                       .arg(fornecedor->Id)),
              QStringList{QStringLiteral("2")});
    // Both participations carry the same bid and the same supplier, so the second one breaks the
    // unique index and the save must throw.
    EXPECT_ANY_THROW(NewManager(QStringLiteral("Qen"))->Save(licitacao(QStringLiteral("PE-3/2026"), 2)));
    // The count stays at 2, one for each earlier bid, so the refused bid must not leave its first
    // participation behind.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM qen.tb_licitacao_fornecedor")), QStringList{QStringLiteral("2")});

    // The same person twice on one commission is refused as well.
    auto repetida = std::make_shared<Qen::TComissao>();
    repetida->Status = QStringLiteral("ATIVA");
    repetida->Descricao = QStringLiteral("Comissão especial");
    for (int i = 0; i < 2; ++i) {
        auto membro = std::make_shared<Qen::TColaboradorComissao>();
        // Only the key is set, as this person was saved by another manager. Both members get the
        // same key, which repeats the pair of commission and person.
        membro->Colaborador.SetKey(ana->Id);
        repetida->Colaboradores.Add(membro);
    }
    EXPECT_ANY_THROW(NewManager(QStringLiteral("Qen"))->Save(repetida));
}

TEST_F(QenFamiliaModulesTest, AProcessDefaultsItsNumbersAndNeedsANature)
{
    ASSERT_NO_THROW(Make<Protocolo::TProtocoloModule>()) << Errors->Errors().toStdString();
    auto manager = NewManager(QStringLiteral("Protocolo"));
    auto natureza = std::make_shared<Protocolo::TNatureza>();
    natureza->Nome = QStringLiteral("Requerimento");
    natureza->Ativo = true;
    auto situacao = std::make_shared<Protocolo::TSituacao>();
    situacao->Descricao = QStringLiteral("Em andamento");
    situacao->Ativo = true;
    auto interessado = std::make_shared<Protocolo::TInteressado>(); // without a person
    auto unidade = NovaUnidade();
    // The processes share the same related objects, and only the nature can be left out. Number,
    // volume, page and confidentiality are not set here, so what the table holds for them comes
    // from the defaults.
    auto processo = [&](bool comNatureza) {
        auto item = std::make_shared<Protocolo::TProcesso>();
        item->Titulo = QStringLiteral("Pedido de certidão");
        item->Assunto = QStringLiteral("Certidão negativa");
        item->Interessado = interessado;
        if (comNatureza)
            item->Natureza = natureza;
        item->Situacao = situacao;
        item->Orgao = unidade;
        return item;
    };
    auto salvo = processo(true);
    // None of the related objects has been saved before, so this one save has to store them along
    // with the process.
    ASSERT_NO_THROW(manager->Save(salvo));
    EXPECT_EQ(Rows(QStringLiteral("SELECT numero || ' ' || volume || ' ' || pagina || ' ' || confidencial FROM protocolo.tb_processo")),
              QStringList{QStringLiteral("0 0 0 false")});
    // A new manager has to read the row, whereas the one that saved the process could hand back
    // the object it already holds.
    auto lido = NewManager(QStringLiteral("Protocolo"))->Find<Protocolo::TProcesso>(salvo->Id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->Numero, 0);
    EXPECT_FALSE(lido->Confidencial);

    // Without a nature the save must throw, and the count that follows shows that no second row
    // was left.
    EXPECT_ANY_THROW(NewManager(QStringLiteral("Protocolo"))->Save(processo(false)));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM protocolo.tb_processo")), QStringList{QStringLiteral("1")});
}

TEST_F(QenFamiliaModulesTest, AContractNeedsAUniqueNumberThoughTheMemberIsOptional)
{
    Make<Qen::TQenModule>();
    // The number is an optional so that a contract without one can be built at all; the refusal
    // has to come from the save, not from the type.
    auto contrato = [](std::optional<QString> numero) {
        auto item = std::make_shared<Qen::TContrato>();
        item->Numero = std::move(numero);
        item->Objeto = QStringLiteral("Manutenção predial");
        item->ValorGlobal = 123456789.99;
        return item;
    };
    auto primeiro = contrato(QStringLiteral("001/2026"));
    // Each attempt has its own manager, so nothing pending from a refused contract is carried into
    // the next save.
    ASSERT_NO_THROW(NewManager(QStringLiteral("Qen"))->Save(primeiro));
    EXPECT_ANY_THROW(NewManager(QStringLiteral("Qen"))->Save(contrato(std::nullopt)));
    EXPECT_ANY_THROW(NewManager(QStringLiteral("Qen"))->Save(contrato(QStringLiteral("001/2026"))));
    // One row proves that both refused contracts left nothing behind, and the eleven digits of
    // 123456789.99 come back unrounded.
    EXPECT_EQ(Rows(QStringLiteral("SELECT numero || ' ' || valor_global FROM qen.tb_contrato")),
              QStringList{QStringLiteral("001/2026 123456789.99")});

    // An occurrence's text is kept whole and read on first use.
    Pg->Exec(QStringLiteral("INSERT INTO qen.tb_tipo_ocorrencia (id, descricao) VALUES ('t1', 'Atraso')"));
    auto ocorrencia = std::make_shared<Qen::TOcorrencia>();
    ocorrencia->DataOcorrencia = QDate(2026, 4, 1);
    ocorrencia->TextoOcorrencia = QStringLiteral("Entrega atrasada em dez dias úteis.").toUtf8();
    ocorrencia->Contrato.SetKey(primeiro->Id);
    // The key is a text here, unlike the numeric codes of the lookup tables, and it names the row
    // inserted above.
    ocorrencia->TipoOcorrencia.SetKey(QStringLiteral("t1"));
    ASSERT_NO_THROW(NewManager(QStringLiteral("Qen"))->Save(ocorrencia));
    // The manager is kept in a variable because the text and the contract are fetched after Find()
    // returns, and it must still be alive then.
    auto manager = NewManager(QStringLiteral("Qen"));
    auto lida = manager->Find<Qen::TOcorrencia>(ocorrencia->Id);
    ASSERT_TRUE(lida);
    // This has to be checked before Data() is called, since that call is what brings the text in.
    EXPECT_FALSE(lida->TextoOcorrencia.Loaded());
    EXPECT_EQ(QString::fromUtf8(lida->TextoOcorrencia.Data()), QStringLiteral("Entrega atrasada em dez dias úteis."));
    EXPECT_EQ(lida->Contrato->Numero, std::optional<QString>(QStringLiteral("001/2026")));
}

} // namespace
