/*
 * Prepares the Firebird database of the collection tests: the suite set-up registers the entities,
 * builds their mapping and opens a database from the prepared schema, and each test's set-up
 * empties the listed tables.
 */
#include "CollectionDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SchemaCreator.h"

using namespace Tarvik;

void CollectionDatabase::SetUpTestSuite()
{
    RegisterKlvEntities();
    Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("Klv")});
    TMappingExplorer::SetDefault(Explorer);
    // The schema is made once per build of the test program; each test process copies it.
    static const QString modelo = PreparedDatabase(QStringLiteral("collection-schema"), [](TTestFirebirdDatabase &db) {
        TSchemaCreator(*Explorer).CreateSchema(db.Connection());
    });
    // The static path outlives the suite, so another suite in this process opens its database
    // without preparing the schema again.
    Db = new TTestFirebirdDatabase(modelo);
}

void CollectionDatabase::TearDownTestSuite()
{
    delete Db;
    Db = nullptr;
    Explorer.reset();
}

void CollectionDatabase::SetUp()
{
    for (const char *tabela : {"TB_DAM", "TB_PARAMETROS", "TB_RECEITA", "TB_CONVENIO", "TC_BANCO", "TB_IR", "TB_INSS",
                               "TB_UFIR"})
        TFireDacQuery::New(Db->Connection())->ExecSQL(QStringLiteral("delete from ") + QString::fromLatin1(tabela));
}
