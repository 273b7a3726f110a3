/*
 * Checks the audit chain from a changed entity to the logged event. In the Firebird tests a
 * factory in the global container supplies a recording writer, so a change made through
 * TGenericDAO passes the audit manager and ends up in Record, where the test reads it. The
 * remaining tests call the functions that turn old and new states into JSON, and drive the default
 * writer with an appender that records events. That writer delivers from other threads, so the
 * test waits for the events before it reads them.
 */
#include "DaoTestSupport.h"
#include "TestHelpers.h"

#include "Tarvik.Audit.DataLogger.h"
#include "Tarvik.Audit.Manager.h"
#include "Tarvik.Audit.Reflection.h"
#include "Tarvik.Logging.Appenders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>

using namespace Tarvik;

namespace {

// Holds copies of the states, since the writer gets them as pointers; an empty optional stands for
// a null pointer, which is not the same as an empty map. Item stays empty when the change concerns
// no list item.
struct TAuditCall {
    TCommandType Command;
    QString Entity;
    QString Item;
    std::optional<QVariantMap> NewState;
    std::optional<QVariantMap> OldState;
    QString Table;
};

// Records what the audit manager hands its writers.
struct TAuditRecord {
    std::vector<TAuditCall> Calls;
    // Counts how often the factory ran, which shows changes that never got as far as asking for a
    // writer.
    int Resolutions = 0;
    QString Slug;
    // This value and the one of UseQueue differ from what the tests expect (1 and false), so a
    // factory that never ran cannot pass for a correct one.
    int Appenders = -1;
    bool UseQueue = true;
    bool Fail = false;
};

// Keeps a reference to the fixture's record, because a new writer is made for each change and the
// calls have to gather in one place.
class TRecordingWriter : public IAuditDataLogger {
public:
    explicit TRecordingWriter(TAuditRecord &record) : FRecord(record) {}
    void DoLog(TCommandType ACommandType, TEntity &AEntity, TEntity *AItem, const QVariantMap *ANewState,
               const QVariantMap *AOldState, const TMappingExplorer &AMappingExplorer, const IDBConnectionPtr &) override
    {
        // Thrown before anything is recorded, so a failed call leaves Calls as it was.
        if (FRecord.Fail)
            throw ETarvikCoreException(QStringLiteral("gravação da auditoria falhou"));
        const TEntityDescriptor &descriptor = AMappingExplorer.DescriptorOf(AEntity);
        FRecord.Calls.push_back({ACommandType, descriptor.ClassName,
                                 AItem ? AMappingExplorer.DescriptorOf(*AItem).ClassName : QString(),
                                 ANewState ? std::optional(*ANewState) : std::nullopt,
                                 AOldState ? std::optional(*AOldState) : std::nullopt, descriptor.Table});
    }

private:
    TAuditRecord &FRecord;
};

// An appender that records its events and lets the test wait for them (the time-out only keeps
// a broken test from hanging).
class TRecordingAppender : public TTkLogAppenderBase {
public:
    // Takes count permits at once, so it returns true only after that many events not yet waited
    // for; the time-out is in milliseconds.
    bool WaitFor(int count) { return FDelivered.tryAcquire(count, 10'000); }
    std::vector<TLogEvent> Events() const
    {
        std::lock_guard lock(FMutex);
        return FEvents;
    }

protected:
    // The event is stored before the semaphore is released, so a test that wakes up finds it in
    // the list.
    void DoSend(const TLogEvent &event) override
    {
        {
            std::lock_guard lock(FMutex);
            FEvents.push_back(event);
        }
        FDelivered.release();
    }

private:
    mutable std::mutex FMutex;
    std::vector<TLogEvent> FEvents;
    QSemaphore FDelivered;
};

class AuditOnFirebird : public DaoOnFirebird {
protected:
    void SetUp() override
    {
        DaoOnFirebird::SetUp();
        // The lifetime is transient, so the factory runs at every resolution and Resolutions can
        // be compared with the number of changes.
        GlobalContainer().RegisterFactory<IAuditDataLogger, QString, TTkLogAppenderList, bool>(
            [this](QString slug, TTkLogAppenderList appenders, bool useQueue) {
                ++Record.Resolutions;
                Record.Slug = slug;
                Record.Appenders = int(appenders.size());
                Record.UseQueue = useQueue;
                return std::make_shared<TRecordingWriter>(Record);
            },
            TLifetime::Transient);
        TTkLogAppenderList appenders{std::make_shared<TRecordingAppender>()};
        Manager = std::make_unique<TAuditManager>("prefeitura", "AuditTeste", *DaoTestExplorer(), appenders, false);
    }
    void TearDown() override
    {
        // Goes first, so that the manager no longer listens while the base fixture tears down.
        Manager.reset();
        DaoOnFirebird::TearDown();
    }

    TAuditRecord Record;
    std::unique_ptr<TAuditManager> Manager;
};

} // namespace

TEST_F(AuditOnFirebird, InsertUpdateAndDeletePassTheirStates)
{
    TGenericDAO<TTestCidade> dao;
    auto campinas = NewTestCidade("Campinas");
    dao.Save(campinas);
    dao.Save(NewTestCidade("Santos"));
    ASSERT_EQ(Record.Calls.size(), 2u);
    EXPECT_EQ(Record.Resolutions, 2); // a writer per change
    EXPECT_EQ(Record.Slug, "prefeitura");
    EXPECT_EQ(Record.Appenders, 1);
    EXPECT_FALSE(Record.UseQueue);
    // This reference into the vector is good only until the next audited change, which may move
    // the elements; that is why its checks come before the next Flush.
    const TAuditCall &insert = Record.Calls[0];
    EXPECT_EQ(insert.Command, TCommandType::ctInsert);
    EXPECT_EQ(insert.Entity, "TTestCidade");
    ASSERT_TRUE(insert.NewState.has_value());
    EXPECT_FALSE(insert.OldState.has_value());
    EXPECT_EQ(insert.NewState->value("DESCRICAO"), QVariant("Campinas"));
    // The new state carries the same key that the entity holds after Save.
    EXPECT_EQ(insert.NewState->value("ID_CIDADE"), QVariant(campinas->IdCidade));

    // No Save is needed: Flush finds the changed field of the loaded entity and reports the values
    // before and after.
    campinas->Descricao = QStringLiteral("Campinas (SP)");
    dao.Flush();
    ASSERT_EQ(Record.Calls.size(), 3u);
    const TAuditCall &update = Record.Calls[2];
    EXPECT_EQ(update.Command, TCommandType::ctUpdate);
    ASSERT_TRUE(update.NewState && update.OldState);
    EXPECT_EQ(update.OldState->value("DESCRICAO"), QVariant("Campinas"));
    EXPECT_EQ(update.NewState->value("DESCRICAO"), QVariant("Campinas (SP)"));

    dao.Remove(*campinas);
    ASSERT_EQ(Record.Calls.size(), 4u);
    const TAuditCall &remove = Record.Calls[3];
    EXPECT_EQ(remove.Command, TCommandType::ctDelete);
    EXPECT_FALSE(remove.NewState.has_value());
    ASSERT_TRUE(remove.OldState.has_value());
    // The old state of a removal is the last one flushed, not the one first inserted.
    EXPECT_EQ(remove.OldState->value("DESCRICAO"), QVariant("Campinas (SP)"));
}

TEST_F(AuditOnFirebird, ClassesMarkedNotAuditedReachNoWriter)
{
    EXPECT_FALSE(TAuditReflection::isAuditClass(typeid(TTestParametroLogo)));
    EXPECT_TRUE(TAuditReflection::isAuditClass(typeid(TTestParametro)));
    auto logo = std::make_shared<TTestParametroLogo>();
    logo->Cnpj = QStringLiteral("12345678000199");
    TGenericDAO<TTestParametroLogo>().Save(logo);
    // Zero resolutions: the class is ruled out before a writer is even requested.
    EXPECT_EQ(Record.Resolutions, 0);
    EXPECT_TRUE(Record.Calls.empty());

    auto parametro = std::make_shared<TTestParametro>();
    parametro->Cnpj = QStringLiteral("12345678000199");
    TGenericDAO<TTestParametro>().Save(parametro);
    EXPECT_EQ(Record.Calls.size(), 1u);
}

TEST_F(AuditOnFirebird, ListChangesNameTheOwnerAndTheItem)
{
    TGenericDAO<TTestAlvara> dao;
    auto tipo = std::make_shared<TTestTipo>();
    tipo->Descricao = QStringLiteral("Comércio");
    // Saved ahead of the alvara that refers to it.
    dao.Save(tipo);
    auto alvara = std::make_shared<TTestAlvara>();
    alvara->DataInicio = QDate(2024, 3, 5);
    alvara->Tipo = tipo;
    dao.Save(alvara);
    // Drops the calls of the two saves above, leaving room for the list change alone.
    Record.Calls.clear();

    auto linha = std::make_shared<TTestAlvaraLinha>();
    linha->Cnae = QStringLiteral("4711-3/02");
    linha->Principal = QStringLiteral("S");
    alvara->Linhas.Add(linha);
    dao.Flush();
    // Looked up by command, because the same flush may report other changes as well, such as the
    // insertion of the line itself.
    const auto added = std::find_if(Record.Calls.begin(), Record.Calls.end(),
                                    [](const TAuditCall &call) { return call.Command == TCommandType::ctIncludeInList; });
    ASSERT_NE(added, Record.Calls.end());
    EXPECT_EQ(added->Entity, "TTestAlvara");
    EXPECT_EQ(added->Item, "TTestAlvaraLinha");
    ASSERT_TRUE(added->NewState.has_value());
    EXPECT_FALSE(added->OldState.has_value());
    EXPECT_EQ(added->NewState->value("CNAE"), QVariant("4711-3/02"));

    Record.Calls.clear();
    alvara->Linhas.Remove(linha.get());
    dao.Flush();
    const auto removed = std::find_if(Record.Calls.begin(), Record.Calls.end(),
                                      [](const TAuditCall &call) { return call.Command == TCommandType::ctRemoveFromList; });
    ASSERT_NE(removed, Record.Calls.end());
    EXPECT_EQ(removed->Item, "TTestAlvaraLinha");
    EXPECT_FALSE(removed->NewState.has_value());
    // A removal mirrors an inclusion: the item's values arrive as the old state and there is no
    // new one.
    ASSERT_TRUE(removed->OldState.has_value());
}

TEST_F(AuditOnFirebird, WriterErrorsReachTheCallerAndAGoneManagerHearsNothing)
{
    TGenericDAO<TTestCidade> dao;
    // The writer's exception must pass through the manager and Save to the caller. The explicit
    // transaction lets the test roll back what Save had begun.
    Record.Fail = true;
    dao.StartTransaction();
    EXPECT_EQ(messageOf<ETarvikCoreException>([&] { dao.Save(NewTestCidade("Campinas")); }), "gravação da auditoria falhou");
    dao.Rollback();
    // Switched off so that a manager still listening would show up in Record instead of raising.
    Record.Fail = false;

    Manager.reset();
    dao.Save(NewTestCidade("Santos"));
    // The one resolution belongs to the failed save; the save made after the manager was destroyed
    // adds none.
    EXPECT_EQ(Record.Resolutions, 1);
    EXPECT_TRUE(Record.Calls.empty());
}

TEST(AuditData, ColumnsOldAndNewValues)
{
    // A null that still has the text type, unlike an empty string.
    const QVariant nullText(QMetaType::fromType<QString>());
    // ARQUIVO_XML here and CONTEUDO in the new state appear in none of the expected results: these
    // columns are left out of the audit data.
    const QVariantMap oldState{{"ID", 1}, {"NOME", "Ana"}, {"OBS", nullText}, {"ARQUIVO_XML", "<a/>"}};
    const QVariantMap newState{{"ID", 1}, {"NOME", "Bia"}, {"OBS", "nova"}, {"CONTEUDO", "x"}};
    const QVariantMap quoted{{"NOME", "São \"João\"\n"}};
    const struct {
        TCommandType Command;
        const QVariantMap *New;
        const QVariantMap *Old;
        QString Expected;
    } cases[] = {
        {TCommandType::ctInsert, &newState, nullptr,
         R"([{"Column":"ID","Old":"","New":"1"},{"Column":"NOME","Old":"","New":"Bia"},{"Column":"OBS","Old":"","New":"nova"}])"},
        {TCommandType::ctDelete, nullptr, &oldState,
         R"([{"Column":"ID","Old":"1","New":""},{"Column":"NOME","Old":"Ana","New":""},{"Column":"OBS","New":""}])"},
        // Only what changed; a null old value has no "Old".
        {TCommandType::ctUpdate, &newState, &oldState,
         R"([{"Column":"NOME","Old":"Ana","New":"Bia"},{"Column":"OBS","New":"nova"}])"},
        {TCommandType::ctUpdate, &oldState, &oldState, "[]"},
        {TCommandType::ctInsert, &quoted, nullptr, R"([{"Column":"NOME","Old":"","New":"S\u00e3o \"Jo\u00e3o\"\u000a"}])"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AuditData(c.Command, c.New, c.Old), c.Expected) << c.Expected.toStdString();
    EXPECT_EQ(AuditActionWord(TCommandType::ctRemoveFromList), QStringLiteral("EXCLUSÃO DA LISTA"));
    EXPECT_EQ(AuditActionCode(TCommandType::ctInsert), 1);
    EXPECT_EQ(AuditActionCode(TCommandType::ctRemoveFromList), 5);
}

TEST(DefaultAuditWriter, LogsEveryChangeAlsoRepeatedOnes)
{
    const auto explorer = DaoTestExplorer();
    RegisterDefaultAuditDataLogger();
    TContainer container;
    // Registered as a singleton in a container of its own, so the arguments of the first Resolve
    // settle the slug and the appenders.
    container.RegisterClass(*TClassRegistry::Find(typeid(TDefaultAuditDataLogger)), TLifetime::Singleton);
    auto appender = std::make_shared<TRecordingAppender>();
    const auto writer =
        container.Resolve<IAuditDataLogger>(QStringLiteral("prefeitura"), TTkLogAppenderList{appender}, false);
    // The different arguments have no effect, as the writer already exists; the slug checked below
    // is still the first one.
    EXPECT_EQ(writer, container.Resolve<IAuditDataLogger>(QString(), TTkLogAppenderList(), true));
    const auto &logger = std::dynamic_pointer_cast<TDefaultAuditDataLogger>(writer)->Logger();
    EXPECT_EQ(logger->GetLoggerName(), "AuditDataLogger");
    EXPECT_EQ(logger->GetSlug(), "prefeitura");

    TTestCidade campinas;
    campinas.IdCidade = 9;
    const QVariantMap state{{"ID_CIDADE", 9}, {"DESCRICAO", "Campinas"}};
    writer->DoLog(TCommandType::ctInsert, campinas, nullptr, &state, nullptr, *explorer, nullptr);
    // The same change on purpose: both must be logged, not merged into one.
    writer->DoLog(TCommandType::ctInsert, campinas, nullptr, &state, nullptr, *explorer, nullptr);
    TTestAlvara alvara;
    alvara.IdAlvara = 3;
    TTestAlvaraLinha linha;
    linha.Id = 4;
    writer->DoLog(TCommandType::ctIncludeInList, alvara, &linha, &state, nullptr, *explorer, nullptr);
    ASSERT_TRUE(appender->WaitFor(3));
    // Delivered by the logger's own threads, in any order.
    auto events = appender->Events();
    // Sorting makes the order fixed: after the common "INCLUSÃO " the list entry goes on with N
    // and the two others with T, so the list entry comes first.
    std::sort(events.begin(), events.end(), [](const TLogEvent &a, const TLogEvent &b) { return a.Msg < b.Msg; });
    // The text is the action, the table and key of the owner, then the table and key of the item
    // in brackets.
    EXPECT_EQ(events[0].Msg, QStringLiteral("INCLUSÃO NA LISTA T_ALVARA 3 (T_ALVARA_LINHA 4)"));
    EXPECT_EQ(events[1].Msg, QStringLiteral("INCLUSÃO T_CIDADE 9"));
    EXPECT_EQ(events[2].Msg, events[1].Msg);
    EXPECT_EQ(events[1].Level, TLogLevel::Info);
    const QVariantMap list = events[0].Data.toMap();
    EXPECT_EQ(list.value("TabelaAssociada"), QVariant("T_ALVARA_LINHA"));
    EXPECT_EQ(list.value("RegistroAssociadoChave"), QVariant("4"));
    // Action codes as in AuditActionCode: 4 for an inclusion in a list, 1 for the insert below.
    EXPECT_EQ(list.value("TipoAcao"), QVariant(4));
    const QVariantMap record = events[1].Data.toMap();
    EXPECT_EQ(record.value("Tabela"), QVariant("T_CIDADE"));
    EXPECT_EQ(record.value("Chave"), QVariant("9"));
    EXPECT_EQ(record.value("TipoAcao"), QVariant(1));
    // The states travel as the JSON text made by AuditData, not as a nested map.
    EXPECT_EQ(record.value("Dados"), QVariant(AuditData(TCommandType::ctInsert, &state, nullptr)));
}
