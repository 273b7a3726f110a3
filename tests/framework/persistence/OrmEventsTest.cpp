// The events every manager on an explorer raises (what the audit trail listens to).

#include "OrmTestSupport.h"

using namespace Tarvik;

namespace {

// What one handler saw.
struct TSeen {
    QString Event;
    QString Class;
    // Both states are copied out of the event's pointers, so the test can read them after the
    // handler has returned. A state the event did not carry stays an empty map, and HasNew and
    // HasOld tell that apart from a state that was sent.
    QVariantMap NewState;
    QVariantMap OldState;
    bool HasNew = false;
    bool HasOld = false;
    // Column names such as "CEP", not member names such as "Cep". Stays empty when the event
    // carries no list of changes.
    QStringList Changed;
    // Filled by the collection handlers alone, as class and key, for example
    // "TTestAlvaraLinha#12". Names() takes an empty Item as the sign of an entity event.
    QString Item;
};

} // namespace

// Subscribes a handler to each of six events of the test's explorer and keeps what they saw in
// Seen, in order of arrival. A test clears Seen before a later step, so that its indexes count
// from that step.
class OrmEvents : public OrmOnDatabase {
protected:
    void SetUp() override
    {
        // Explorer comes from the base fixture and is used on the next line, so the base set-up
        // has to run first.
        OrmOnDatabase::SetUp();
        TManagerEvents &events = Explorer->Events();
        // Builds a handler that records under the given name. It keeps the bare pointer, which is
        // fine for the string literals passed below, and it captures the fixture, so it must be
        // unsubscribed before the fixture goes away.
        auto entity = [this](const char *name) {
            return [this, name](const TEntityEventArgs &args) {
                TSeen seen;
                seen.Event = QString::fromLatin1(name);
                seen.Class = args.Descriptor.ClassName;
                seen.HasNew = args.NewState != nullptr;
                seen.HasOld = args.OldState != nullptr;
                if (args.NewState)
                    seen.NewState = *args.NewState;
                if (args.OldState)
                    seen.OldState = *args.OldState;
                if (args.ChangedColumns)
                    seen.Changed = *args.ChangedColumns;
                Seen.push_back(seen);
            };
        };
        // Here Class is the class that owns the list, while List.Item describes the elements and
        // is what reads the key out of the untyped item.
        auto collection = [this](const char *name) {
            return [this, name](const TCollectionEventArgs &args) {
                TSeen seen;
                seen.Event = QString::fromLatin1(name);
                seen.Class = args.Descriptor.ClassName;
                seen.Item = args.List.Item->ClassName + QLatin1Char('#') +
                            args.List.Item->IdValue(args.Item).toString();
                Seen.push_back(seen);
            };
        };
        // An id means something only to the event that gave it out, so each one is stored beside
        // the address of its event.
        FIds = {{&events.Inserting, events.Inserting.Subscribe(entity("inserting"))},
                {&events.Inserted, events.Inserted.Subscribe(entity("inserted"))},
                {&events.Updated, events.Updated.Subscribe(entity("updated"))},
                {&events.Deleted, events.Deleted.Subscribe(entity("deleted"))}};
        FCollectionIds = {{&events.CollectionItemAdded, events.CollectionItemAdded.Subscribe(collection("added"))},
                          {&events.CollectionItemRemoved, events.CollectionItemRemoved.Subscribe(collection("removed"))}};
    }
    void TearDown() override
    {
        // Runs before the base tear-down, while the explorer whose events the stored pointers
        // refer to is still held.
        Unsubscribe();
        OrmOnDatabase::TearDown();
    }
    // Clearing both lists makes a second call harmless: the first test calls this in its body and
    // TearDown() calls it again.
    void Unsubscribe()
    {
        for (auto &[event, id] : FIds)
            event->Unsubscribe(id);
        for (auto &[event, id] : FCollectionIds)
            event->Unsubscribe(id);
        FIds.clear();
        FCollectionIds.clear();
    }
    // Gives one text per event, "inserted TTestCidade" or "added TTestAlvara TTestAlvaraLinha#12",
    // so that a single comparison checks the kind, the number and the order of the events.
    QStringList Names() const
    {
        QStringList names;
        for (const TSeen &seen : Seen)
            names << seen.Event + QLatin1Char(' ') + seen.Class + (seen.Item.isEmpty() ? QString() : QLatin1Char(' ') + seen.Item);
        return names;
    }

    std::vector<TSeen> Seen;

private:
    std::vector<std::pair<TEvent<TEntityEventArgs> *, int>> FIds;
    std::vector<std::pair<TEvent<TCollectionEventArgs> *, int>> FCollectionIds;
};

ON_BOTH_DATABASES(OrmEvents);

TEST_P(OrmEvents, InsertUpdateDeleteCarryTheirStates)
{
    auto cidade = NewCidade("Itu");
    Manager->Save(cidade);
    // An assertion that stops the test, because the lines below index Seen[1].
    ASSERT_EQ(Names(), (QStringList{"inserting TTestCidade", "inserted TTestCidade"}));
    EXPECT_FALSE(Seen[1].HasOld);
    EXPECT_EQ(Seen[1].NewState.value("ID_CIDADE").toInt(), cidade->IdCidade); // the key is known after the insert
    EXPECT_EQ(Seen[1].NewState.value("DESCRICAO").toString(), "Itu");
    EXPECT_TRUE(Seen[1].NewState.value("CEP").isNull());

    Seen.clear();
    // The saved object stays managed, so Flush() finds this change by itself, without another
    // Save().
    cidade->Cep = QStringLiteral("13300");
    Manager->Flush();
    ASSERT_EQ(Names(), QStringList{"updated TTestCidade"});
    // Changed lists just the column that differs, while the states also carry unchanged ones such
    // as DESCRICAO, checked below.
    EXPECT_EQ(Seen[0].Changed, QStringList{"CEP"});
    EXPECT_TRUE(Seen[0].OldState.value("CEP").isNull());
    EXPECT_EQ(Seen[0].NewState.value("CEP").toString(), "13300");
    EXPECT_EQ(Seen[0].OldState.value("DESCRICAO").toString(), "Itu");

    Seen.clear();
    Manager->Remove(*cidade);
    ASSERT_EQ(Names(), QStringList{"deleted TTestCidade"});
    EXPECT_FALSE(Seen[0].HasNew);
    // The old state of a delete is the one last flushed: CEP is "13300" here, not the null it had
    // after the insert.
    EXPECT_EQ(Seen[0].OldState.value("CEP").toString(), "13300");

    // Once unsubscribed, nothing reaches the handlers.
    Unsubscribe();
    // Seen still holds the delete event, so without this the check for no events would fail.
    Seen.clear();
    Manager->Save(NewCidade("Salto"));
    EXPECT_TRUE(Seen.empty());
}

TEST_P(OrmEvents, ListChangesAndTheNotAuditedMark)
{
    auto alvara = Make<TTestAlvara>();
    alvara->DataInicio = QDate(2024, 1, 1);
    alvara->Tipo = SavedTipo();
    auto linha = Make<TTestAlvaraLinha>();
    linha->Cnae = QStringLiteral("4711-3/01");
    linha->Principal = QStringLiteral("S");
    // The line is not saved by itself; saving the alvara below reaches it through the list.
    alvara->Linhas.Add(linha);
    // Drops whatever the preparation above raised, so that the expected list starts with the save.
    Seen.clear();
    Manager->Save(alvara);
    // The owner is inserted before its line, and "added" comes last, when the line already has the
    // key that the text shows.
    EXPECT_EQ(Names(), (QStringList{"inserting TTestAlvara", "inserted TTestAlvara", "inserting TTestAlvaraLinha",
                                    "inserted TTestAlvaraLinha",
                                    QStringLiteral("added TTestAlvara TTestAlvaraLinha#%1").arg(linha->Id)}));

    Seen.clear();
    // The list gives the line up, but the local shared pointer keeps the object alive, so
    // linha->Id can still be read after its row is deleted.
    alvara->Linhas.Remove(linha.get());
    Manager->Flush();
    EXPECT_EQ(Names(), (QStringList{"deleted TTestAlvaraLinha",
                                    QStringLiteral("removed TTestAlvara TTestAlvaraLinha#%1").arg(linha->Id)}));

    // The audit trail leaves out classes marked not audited; the mark travels with the event.
    bool audited = true;
    // The flag starts as true, so a handler that was not called would also fail the check. The
    // handler refers to a local variable and is therefore unsubscribed before the test ends.
    const int id = Explorer->Events().Inserted.Subscribe(
        [&](const TEntityEventArgs &args) { audited = args.Descriptor.Audited; });
    auto logo = Make<TTestParametroLogo>();
    logo->Cnpj = QStringLiteral("1");
    Manager->Save(logo);
    Explorer->Events().Inserted.Unsubscribe(id);
    EXPECT_FALSE(audited);
}
