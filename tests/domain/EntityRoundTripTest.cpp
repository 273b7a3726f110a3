// Every desktop entity class, written and read back: one walk over all descriptors instead of a
// test per class.

#include "DesktopDatabase.h"

#include <QSet>

using namespace Tarvik;

class EntityRoundTrip : public DesktopDatabaseTest {};

// Saves an entity of each class twice, once filled and once with its optional members empty, then
// loads it by key into a new object and compares the two slot by slot.
TEST_F(EntityRoundTrip, EveryClassReadsBackEveryMemberItWrote)
{
    // The walk covers every class of the desktop models and the two classes of no model.
    QSet<QString> expected{QStringLiteral("TParametroLogomarca"), QStringLiteral("TUsuarioProxyLogin")};
    // The expected set comes from the catalogue and the walked set from the explorer, so a class
    // that one of them lacks shows up as a difference.
    for (const TEntityDescriptor *descriptor : TEntityCatalog::All())
        for (const char *model : {"Klv", "Security", "Log"})
            if (descriptor->InModel(QString::fromLatin1(model)))
                expected << descriptor->ClassName;
    QSet<QString> walked;
    for (const TEntityDescriptor *descriptor : Explorer->Descriptors())
        walked << descriptor->ClassName;
    // This is an assertion, not an expectation, because the round trip proves nothing about a
    // class that the walk does not reach.
    ASSERT_EQ(walked, expected);
    ASSERT_TRUE(walked.contains(QStringLiteral("TDam")));
    TEntityFiller filler(*Manager);
    for (const TEntityDescriptor *descriptor : Explorer->Descriptors())
        for (const bool fillOptional : {true, false}) {
            SCOPED_TRACE((descriptor->ClassName + (fillOptional ? " filled" : " with its optional members empty"))
                             .toStdString());
            const std::shared_ptr<TEntity> saved = filler.Saved(*descriptor, fillOptional);
            const QVariant key = descriptor->IdValue(*saved);
            // An empty key would leave Find nothing to look up, so the test stops before it can
            // fail for a misleading reason.
            ASSERT_FALSE(TEntityDescriptor::IsEmptyId(key));
            // The values are taken by slot number before the manager is cleared. Columns and
            // associations share that numbering, so both loops below index the same vector.
            std::vector<QVariant> written;
            for (int slot = 0; slot < descriptor->SlotCount(); ++slot)
                written.push_back(descriptor->SlotValue(*saved, slot));

            // Without this, Find could hand back the instance the manager already holds, and the
            // comparison would never reach the database.
            Manager->Clear();
            const std::shared_ptr<TEntity> found = Manager->Find(*descriptor, key);
            ASSERT_TRUE(found);
            // The saved pointer is still held here, so the new object cannot reuse its address and
            // different addresses do mean different objects.
            ASSERT_NE(found.get(), saved.get());
            // Columns go through SameValue, which is given the column as well as both values,
            // while associations must match exactly.
            for (const TColumnInfo &column : descriptor->Columns)
                EXPECT_TRUE(SameValue(column, written[column.Slot], column.Get(*found)));
            for (const TAssociationInfo &association : descriptor->Associations)
                EXPECT_EQ(written[association.Slot], descriptor->SlotValue(*found, association.Slot))
                    << association.Member.toStdString();
        }
}

TEST_F(EntityRoundTrip, EveryOwnedListReadsBackItsChild)
{
    TEntityFiller filler(*Manager);
    int lists = 0;
    for (const TEntityDescriptor *owner : Explorer->Descriptors())
        for (const TListInfo &list : owner->Lists) {
            SCOPED_TRACE((owner->ClassName + QLatin1Char('.') + list.Member).toStdString());
            ++lists;
            const std::shared_ptr<TEntity> child = filler.Saved(*list.Item);
            // The owner's key is read from the child's back association when the list has one.
            // Otherwise the child does not refer to its owner, and the key comes from the owner
            // that the filler keeps in LastOwner.
            const QVariant ownerKey = list.Back ? list.Item->SlotValue(*child, list.Back->Slot)
                                                : owner->IdValue(*filler.LastOwner);

            // The owner must be loaded afresh, so that its list is filled from the stored rows and
            // not from objects in memory.
            Manager->Clear();
            const std::shared_ptr<TEntity> found = Manager->Find(*owner, ownerKey);
            ASSERT_TRUE(found);
            const TOwnedListBase &children = list.List(*found);
            EXPECT_EQ(children.size(), 1u);
        }
    EXPECT_EQ(lists, 4);
}
