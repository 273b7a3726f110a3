#pragma once
// One Firebird database per test executable with the tables of the entity mappings; each test
// starts from emptied tables of its own. When the migrated fixture lands, these tests move onto it.

#include "TestDatabase.h"

#include "Entidades.Klv.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Explorer.h"

#include <gtest/gtest.h>

class CollectionDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    template <class T> static std::shared_ptr<Tarvik::TGenericDAO<T>> NovoDAO()
    {
        return std::make_shared<Tarvik::TGenericDAO<T>>(true, Db->Connection(), Explorer);
    }

    static inline std::shared_ptr<Tarvik::TMappingExplorer> Explorer;
    static inline TTestFirebirdDatabase *Db = nullptr;
};
