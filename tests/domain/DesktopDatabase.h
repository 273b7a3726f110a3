#pragma once
// A Firebird database with the schema of every desktop entity class, an object manager on it, and
// a filler that builds entities of any class with distinct values in every member.

#include "Entidades.Klv.h"
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "TestDatabase.h"
#include "TestDesktopDatabase.h"

#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"

#include <functional>
#include <map>
#include <memory>
#include <typeindex>


class DesktopDatabaseTest : public FirebirdTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Tarvik::TObjectManager> NewManager();
    // Rows of a table (with an optional condition), counted by hand-written SQL.
    int Count(const QString &table, const QString &where = QString());
    // The first value of a query.
    QVariant Value(const QString &sql);

    std::shared_ptr<Tarvik::TMappingExplorer> Explorer;
    std::unique_ptr<Tarvik::TObjectManager> Manager;
};

// Builds entities with every member filled: each value distinct (a running serial), within the
// column's length, precision and scale. Associations get targets that are built the same way and
// saved first; natural keys are distinct within their class.
class TEntityFiller {
public:
    explicit TEntityFiller(Tarvik::TObjectManager &manager) : FManager(manager) {}

    // fillOptional false: members that may be empty stay empty (nullable members, associations
    // that are not required, the plain members the schema does not require).
    std::shared_ptr<Tarvik::TEntity> Build(const Tarvik::TEntityDescriptor &descriptor, bool fillOptional = true);
    // Builds and saves: through the owner's list when the class can only be saved that way, and as
    // an update of a row made through the wider class when it maps only part of its table.
    std::shared_ptr<Tarvik::TEntity> Saved(const Tarvik::TEntityDescriptor &descriptor, bool fillOptional = true);

    QVariant ValueFor(const Tarvik::TColumnInfo &column);
    // fillKey: a natural key too (a new entity).
    void Fill(const Tarvik::TEntityDescriptor &descriptor, Tarvik::TEntity &entity, bool fillOptional, bool fillKey);

    // The owner a list child was saved through (the last one), for classes saved that way.
    std::shared_ptr<Tarvik::TEntity> LastOwner;

private:
    Tarvik::TObjectManager &FManager;
    int FSerial = 0;
    std::map<const Tarvik::TEntityDescriptor *, int> FNaturalKeys;
};

// True when a column's value read back equals the value written (numbers to the column's scale).
::testing::AssertionResult SameValue(const Tarvik::TColumnInfo &column, const QVariant &expected,
                                     const QVariant &actual);
