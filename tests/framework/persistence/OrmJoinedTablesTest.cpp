// Classes mapped to joined tables (a root with a sequence key, two levels of derived classes) and
// enumeration columns, on both databases: the rows each write touches, the one query that reads
// a derived object, lists and associations that target a derived class, and what the mapping
// refuses.

#include "TestBothDatabases.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Stored by position: Branco is 0, Preto 1 and Prata 2. Changing the order would change the
// meaning of rows already written.
enum class TJtCor { Branco, Preto, Prata };
// Stored as text, paired by position with the list given in TJtCaminhao::Map: Seca is "SECA" and
// Refrigerada is "FRIA".
enum class TJtCarga { Seca, Refrigerada };

struct TJtVeiculo : TEntity {
    int32_t Id = 0;
    QString Placa;
    TJtCor Cor = TJtCor::Branco;
    static void Map(TEntityMap<TJtVeiculo> &m)
    {
        // InheritanceRoot() is what allows other classes to join this one. TJtFrota lacks it, and
        // a class derived from TJtFrota is refused.
        m.Table(QStringLiteral("JT_VEICULO")).Model(QStringLiteral("JoinedTeste")).InheritanceRoot();
        m.Key<&TJtVeiculo::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("JT_VEICULO_GEN"));
        m.Column<&TJtVeiculo::Placa>(QStringLiteral("PLACA")).Length(10).Required();
        // The 3 matches the number of TJtCor values, so 0 to 2 can be read back. A stored 7 raises
        // an error instead of becoming a colour.
        m.OrdinalEnumeration<&TJtVeiculo::Cor>(QStringLiteral("COR"), 3).Required();
    }
};

// Its table holds just the columns declared here and the key of the vehicle. Placa and Cor stay in
// JT_VEICULO, so one object is spread over both tables.
struct TJtCaminhao : TJtVeiculo {
    int32_t Eixos = 0;
    TJtCarga Carga = TJtCarga::Seca;
    static void Map(TEntityMap<TJtCaminhao> &m)
    {
        m.Table(QStringLiteral("JT_CAMINHAO")).Model(QStringLiteral("JoinedTeste"));
        // Names the direct base and the column that carries the shared key. No Key() is declared,
        // because the key comes from the root and its sequence.
        m.Joined<TJtVeiculo>(QStringLiteral("VEICULO_ID"));
        m.Column<&TJtCaminhao::Eixos>(QStringLiteral("EIXOS")).Required();
        // The order of the texts must follow the order of TJtCarga, and both fit the length of 4.
        m.Enumeration<&TJtCaminhao::Carga>(QStringLiteral("CARGA"), {QStringLiteral("SECA"), QStringLiteral("FRIA")})
            .Length(4)
            .Required();
    }
};

struct TJtBitrem : TJtCaminhao {
    QString Reboque;
    static void Map(TEntityMap<TJtBitrem> &m)
    {
        m.Table(QStringLiteral("JT_BITREM")).Model(QStringLiteral("JoinedTeste"));
        // Joins the class directly above, not the root. The value is still the root's key, since
        // JT_CAMINHAO is itself keyed by it.
        m.Joined<TJtCaminhao>(QStringLiteral("CAMINHAO_ID"));
        m.Column<&TJtBitrem::Reboque>(QStringLiteral("REBOQUE")).Length(10);
    }
};

struct TJtFrota : TEntity {
    int32_t Id = 0;
    QString Nome;
    TLazy<TJtCaminhao> Principal;
    TOwnedList<TJtCaminhao> Caminhoes;
    static void Map(TEntityMap<TJtFrota> &m)
    {
        m.Table(QStringLiteral("JT_FROTA")).Model(QStringLiteral("JoinedTeste"));
        m.Key<&TJtFrota::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("JT_FROTA_GEN"));
        m.Column<&TJtFrota::Nome>(QStringLiteral("NOME")).Length(50);
        // PRINCIPAL_ID is in this table and points to a truck, while the FROTA_ID of the list
        // below is in JT_CAMINHAO and points back here. The two tables therefore refer to each
        // other.
        m.Association<&TJtFrota::Principal>(QStringLiteral("PRINCIPAL_ID"));
        m.List<&TJtFrota::Caminhoes>(QStringLiteral("FROTA_ID"));
    }
};

// Derived from a class that is not an inheritance root.
struct TJtSemRaiz : TJtFrota {
    // Written like the valid joined classes above, so the missing InheritanceRoot() of TJtFrota is
    // what registration has to object to.
    static void Map(TEntityMap<TJtSemRaiz> &m)
    {
        m.Table(QStringLiteral("JT_SEM_RAIZ"));
        m.Joined<TJtFrota>(QStringLiteral("FROTA_ID"));
    }
};

class OrmJoinedTables : public BothDatabasesTest {
protected:
    void SetUp() override
    {
        BothDatabasesTest::SetUp();
        // TJtCaminhao and TJtVeiculo are not registered by name, as Joined leads from TJtBitrem to
        // both. Registration comes before the explorer, which picks its classes by model.
        TEntityCatalog::Register<TJtBitrem>();
        TEntityCatalog::Register<TJtFrota>();
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("JoinedTeste")});
        TSchemaCreator(*Explorer).CreateSchema(Connection());
        // Subscribed after the schema is created, so the CREATE statements do not end up in
        // Executed.
        Subscription = Explorer->Events().SqlExecuting.Subscribe([this](const TSqlExecutingArgs &args) { Executed << args.Sql; });
    }
    void TearDown() override
    {
        Explorer->Events().SqlExecuting.Unsubscribe(Subscription);
        BothDatabasesTest::TearDown();
    }

    // A new manager holds no objects from earlier steps, so a Find() through it has to read the
    // database.
    std::unique_ptr<TObjectManager> NewManager() { return std::make_unique<TObjectManager>(Connection(), Explorer); }

    // Returns the first column of each row as trimmed text, which is why the tests join several
    // columns with ||. It goes straight through QSqlQuery, past the object manager, and so shows
    // what is really stored.
    QStringList Rows(const QString &sql)
    {
        QSqlQuery query(Db->SqlConnection().Database());
        // A failed query is raised here, so that it cannot pass for an empty table.
        if (!query.exec(sql))
            RaiseQueryError(query, sql);
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString().trimmed();
        return rows;
    }

    // Sets a value in each of the three tables, and none equals the member's default (Cor 0, Eixos
    // 0, Carga Seca). A column that was not written or read back would therefore show.
    static std::shared_ptr<TJtBitrem> NovoBitrem()
    {
        auto bitrem = std::make_shared<TJtBitrem>();
        bitrem->Placa = QStringLiteral("ABC1D23");
        bitrem->Cor = TJtCor::Prata;
        bitrem->Eixos = 9;
        bitrem->Carga = TJtCarga::Refrigerada;
        bitrem->Reboque = QStringLiteral("XYZ9K87");
        return bitrem;
    }

    std::shared_ptr<TMappingExplorer> Explorer;
    QStringList Executed;
    int Subscription = 0;
};

TEST_P(OrmJoinedTables, DerivedObjectIsOneRowPerTableUnderTheRootsKey)
{
    auto bitrem = NovoBitrem();
    // The manager is gone at the end of this statement. The object lives on through the shared
    // pointer, with the key that the save gave it.
    NewManager()->Save(bitrem);
    ASSERT_GT(bitrem->Id, 0);
    const QString id = QString::number(bitrem->Id);
    // With key 1 the row reads "1 ABC1D23 2", where the last 2 is the position of Prata.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ID || ' ' || PLACA || ' ' || COR FROM JT_VEICULO")), QStringList{id + " ABC1D23 2"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT VEICULO_ID || ' ' || EIXOS || ' ' || CARGA FROM JT_CAMINHAO")),
              QStringList{id + " 9 FRIA"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT CAMINHAO_ID || ' ' || REBOQUE FROM JT_BITREM")), QStringList{id + " XYZ9K87"});

    // Read in one query; only the tables of the changed columns are written.
    {
        auto manager = NewManager();
        Executed.clear();
        auto lido = manager->Find<TJtBitrem>(bitrem->Id);
        ASSERT_TRUE(lido);
        EXPECT_EQ(Executed.size(), 1) << Executed.join('\n').toStdString();
        EXPECT_EQ(lido->Placa, QStringLiteral("ABC1D23"));
        EXPECT_EQ(lido->Cor, TJtCor::Prata);
        EXPECT_EQ(lido->Eixos, 9);
        EXPECT_EQ(lido->Carga, TJtCarga::Refrigerada);
        EXPECT_EQ(lido->Reboque, QStringLiteral("XYZ9K87"));

        // One change belongs to the root's table and one to the deepest table, with none in
        // JT_CAMINHAO between them. Hence two updates are expected, root first.
        lido->Placa = QStringLiteral("DEF4G56");
        lido->Reboque = QStringLiteral("NOVO123");
        Executed.clear();
        manager->Flush();
        ASSERT_EQ(Executed.size(), 2) << Executed.join('\n').toStdString();
        EXPECT_TRUE(Executed[0].startsWith(QStringLiteral("UPDATE JT_VEICULO SET PLACA = ?")));
        EXPECT_TRUE(Executed[1].startsWith(QStringLiteral("UPDATE JT_BITREM SET REBOQUE = ?")));
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT PLACA FROM JT_VEICULO")), QStringList{"DEF4G56"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT REBOQUE FROM JT_BITREM")), QStringList{"NOVO123"});

    // A criteria over the derived class filters on members of any of its tables.
    {
        auto manager = NewManager();
        // Placa lives in JT_VEICULO and Eixos in JT_CAMINHAO. The single stored object has 9
        // axles, so asking for 3 finds nothing.
        EXPECT_EQ(manager->CreateCriteria<TJtBitrem>().Where(TExpression::Eq("Placa", QStringLiteral("DEF4G56"))).List().size(), 1u);
        EXPECT_EQ(manager->CreateCriteria<TJtBitrem>().Where(TExpression::Eq("Eixos", 3)).List().size(), 0u);
        auto lido = manager->Find<TJtBitrem>(bitrem->Id);
        // No Flush() follows: Remove() deletes the rows of the three tables by itself, as the
        // counts below show.
        manager->Remove(*lido);
    }
    for (const char *table : {"JT_VEICULO", "JT_CAMINHAO", "JT_BITREM"})
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table)), QStringList{"0"}) << table;
}

TEST_P(OrmJoinedTables, ListsAndAssociationsTargetADerivedClass)
{
    auto frota = std::make_shared<TJtFrota>();
    frota->Nome = QStringLiteral("Frota sul");
    // Gives the trucks CAM3 and CAM6, at positions 0 and 1 of the list.
    for (int eixos : {3, 6}) {
        auto caminhao = std::make_shared<TJtCaminhao>();
        caminhao->Placa = QStringLiteral("CAM%1").arg(eixos);
        caminhao->Eixos = eixos;
        frota->Caminhoes.Add(caminhao);
    }
    {
        auto manager = NewManager();
        manager->Save(frota);
        // Set after the save, when the fleet and the truck both have keys, because their rows
        // refer to each other. Position 1 is the truck with 6 axles, and the flush writes
        // PRINCIPAL_ID.
        frota->Principal = frota->Caminhoes.Shared(1);
        manager->Flush();
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM JT_CAMINHAO WHERE FROTA_ID = %1").arg(frota->Id)), QStringList{"2"});

    {
        auto manager = NewManager();
        auto lida = manager->Find<TJtFrota>(frota->Id);
        ASSERT_EQ(lida->Caminhoes.size(), 2u);
        ASSERT_TRUE(lida->Principal.Get());
        EXPECT_EQ(lida->Principal->Eixos, 6);
        EXPECT_EQ(lida->Principal->Placa, QStringLiteral("CAM6"));
        // Taken out of the list: both of its rows go.
        TJtCaminhao *primeiro = nullptr;
        // Looks the truck up by its axles because the mapping gives the list no order. The loop
        // just notes the pointer, and the removal waits until the iteration is over.
        for (TJtCaminhao *caminhao : lida->Caminhoes)
            if (caminhao->Eixos == 3)
                primeiro = caminhao;
        ASSERT_TRUE(primeiro);
        // The truck with 3 axles is not the Principal, so no PRINCIPAL_ID still points to the rows
        // being deleted.
        lida->Caminhoes.Remove(primeiro);
        manager->Flush();
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT PLACA FROM JT_VEICULO")), QStringList{"CAM6"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT EIXOS FROM JT_CAMINHAO")), QStringList{"6"});
}

TEST_P(OrmJoinedTables, UnknownStoredValueOfAnEnumerationRaises)
{
    auto bitrem = NovoBitrem();
    NewManager()->Save(bitrem);
    // Written by plain SQL, since the enumeration has no value 7 that an object could be given by
    // name.
    Db->Exec(QStringLiteral("UPDATE JT_VEICULO SET COR = 7"));
    try {
        NewManager()->Find<TJtBitrem>(bitrem->Id);
        // Reached only when Find() returns normally, which would mean the unknown value was
        // accepted.
        ADD_FAILURE() << "unknown ordinal read";
    } catch (const ETarvikPersistenceException &e) {
        // The message must name the table, the column and the stored value, so that the bad row
        // can be found.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("JT_VEICULO.COR"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"7\""))) << e.Message().toStdString();
    }
}

TEST_P(OrmJoinedTables, MappingRefusesADerivedClassOfNoRoot)
{
    try {
        // Registration itself raises the error, before any explorer is built with the class.
        TEntityCatalog::Register<TJtSemRaiz>();
        ADD_FAILURE() << "derived from a class that is no root";
    } catch (const ETarvikPersistenceException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TJtFrota"))) << e.Message().toStdString();
    }
    // A derived class alone in an explorer brings its bases along.
    TMappingExplorer soBitrem(std::vector<const TEntityDescriptor *>{&Explorer->Descriptor<TJtBitrem>()}, QStringLiteral("Bitrem"));
    // The explorer was given the descriptor of TJtBitrem alone, so finding the two bases shows
    // that they were added through Joined.
    EXPECT_TRUE(soBitrem.Find(typeid(TJtVeiculo)));
    EXPECT_TRUE(soBitrem.Find(typeid(TJtCaminhao)));
}

ON_BOTH_DATABASES(OrmJoinedTables);

} // namespace
