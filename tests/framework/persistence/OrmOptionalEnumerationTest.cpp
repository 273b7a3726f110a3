// Enumeration members that may hold no value (NULL in their column), stored as codes or as
// ordinals, on both databases; and an abstract root of joined tables, whose objects are only ever
// of its derived classes.

#include "TestBothDatabases.h"

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace Tarvik;

namespace {

// Saves entities with optional enumerations and a joined pair of classes, then checks the columns
// with plain SQL as well as through the manager, so the stored form is verified apart from the
// mapping. The fixture registers the classes, builds an explorer over their shared model name and
// creates the schema from it. Managers made in the tests share that explorer and the connection,
// but not their loaded objects.
enum class TOeFecho { Nunca, Mensal, Anual };
enum class TOeNivel { Baixo, Alto };

struct TOeConta : TEntity {
    int32_t Id = 0;
    std::optional<TOeFecho> Fecho;
    std::optional<TOeNivel> Nivel;
    static void Map(TEntityMap<TOeConta> &m)
    {
        m.Table(QStringLiteral("OE_CONTA")).Model(QStringLiteral("OptionalEnumTeste"));
        m.Key<&TOeConta::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("OE_CONTA_GEN"));
        // Codes pair with enumerators by position, so Nunca is stored as NE. Reordering either
        // list alone would change what stored rows mean.
        m.Enumeration<&TOeConta::Fecho>(QStringLiteral("FECHO"), {QStringLiteral("NE"), QStringLiteral("13"), QStringLiteral("14")})
            .Length(2);
        // The enumerator's own number is stored, Baixo as 0, so a new enumerator placed before an
        // existing one would shift the meaning of stored rows.
        m.OrdinalEnumeration<&TOeConta::Nivel>(QStringLiteral("NIVEL"), 2);
    }
};

struct TOeModelo : TEntity {
    int32_t Id = 0;
    QString Estado;
    // Being pure, this keeps the root from being instantiated; each concrete class must supply its
    // value.
    virtual QString EstadoDoModelo() const = 0;
    static void Map(TEntityMap<TOeModelo> &m)
    {
        m.Table(QStringLiteral("OE_MODELO")).Model(QStringLiteral("OptionalEnumTeste")).InheritanceRoot();
        m.Key<&TOeModelo::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("OE_MODELO_GEN"));
        m.Column<&TOeModelo::Estado>(QStringLiteral("ESTADO")).Length(2).Required();
    }
};

struct TOeModeloSp : TOeModelo {
    // The virtual call resolves here because the TOeModelo part is already built. Made from the
    // root's constructor, it would reach a pure function.
    TOeModeloSp() { Estado = EstadoDoModelo(); }
    QString EstadoDoModelo() const override { return QStringLiteral("SP"); }
    static void Map(TEntityMap<TOeModeloSp> &m)
    {
        m.Table(QStringLiteral("OE_MODELO_SP")).Model(QStringLiteral("OptionalEnumTeste"));
        m.Joined<TOeModelo>(QStringLiteral("ID"));
    }
};

class OrmOptionalEnumeration : public BothDatabasesTest {
protected:
    void SetUp() override
    {
        BothDatabasesTest::SetUp();
        TEntityCatalog::Register<TOeConta>();
        // Only the derived class is registered by name, yet the schema also gets the table of its
        // root.
        TEntityCatalog::Register<TOeModeloSp>();
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("OptionalEnumTeste")});
        // Comes last, since the tables are derived from the explorer, which in turn needs the
        // classes registered.
        TSchemaCreator(*Explorer).CreateSchema(Connection());
    }

    std::unique_ptr<TObjectManager> NewManager() { return std::make_unique<TObjectManager>(Connection(), Explorer); }

    // Returns the first column of each row as text. NULL becomes the word NULL, which keeps it
    // apart from an empty string, and trimming removes any padding around short values.
    QStringList Rows(const QString &sql)
    {
        QSqlQuery query(Db->SqlConnection().Database());
        if (!query.exec(sql))
            RaiseQueryError(query, sql);
        QStringList rows;
        while (query.next())
            rows << (query.value(0).isNull() ? QStringLiteral("NULL") : query.value(0).toString().trimmed());
        return rows;
    }

    std::shared_ptr<TMappingExplorer> Explorer;
};

TEST_P(OrmOptionalEnumeration, AnUnsetMemberIsNullAndReadsBackUnset)
{
    auto vazia = std::make_shared<TOeConta>();
    auto cheia = std::make_shared<TOeConta>();
    cheia->Fecho = TOeFecho::Nunca;
    cheia->Nivel = TOeNivel::Baixo; // ordinal 0 is a value, not NULL
    // Saved first, the empty account takes the lower key, so ORDER BY ID lists its NULL ahead of
    // the other's value.
    NewManager()->Save(vazia);
    NewManager()->Save(cheia);
    EXPECT_EQ(Rows(QStringLiteral("SELECT FECHO FROM OE_CONTA ORDER BY ID")), (QStringList{QStringLiteral("NULL"), QStringLiteral("NE")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT NIVEL FROM OE_CONTA ORDER BY ID")), (QStringList{QStringLiteral("NULL"), QStringLiteral("0")}));

    // A new manager holds no instances yet, so both finds must read the rows.
    auto manager = NewManager();
    auto lidaVazia = manager->Find<TOeConta>(vazia->Id);
    auto lidaCheia = manager->Find<TOeConta>(cheia->Id);
    EXPECT_FALSE(lidaVazia->Fecho.has_value());
    EXPECT_FALSE(lidaVazia->Nivel.has_value());
    EXPECT_EQ(lidaCheia->Fecho, TOeFecho::Nunca);
    EXPECT_EQ(lidaCheia->Nivel, TOeNivel::Baixo);

    // Cleared again, the column goes back to NULL.
    lidaCheia->Fecho.reset();
    manager->Flush();
    EXPECT_EQ(Rows(QStringLiteral("SELECT FECHO FROM OE_CONTA ORDER BY ID")), (QStringList{QStringLiteral("NULL"), QStringLiteral("NULL")}));
}

TEST_P(OrmOptionalEnumeration, AnAbstractRootIsNeverMadeButItsDerivedClassIs)
{
    EXPECT_THROW(Explorer->Descriptor<TOeModelo>().Create(), ETarvikPersistenceException);
    auto modelo = std::make_shared<TOeModeloSp>();
    NewManager()->Save(modelo);
    EXPECT_EQ(Rows(QStringLiteral("SELECT ESTADO FROM OE_MODELO")), QStringList{QStringLiteral("SP")});
    // One save writes a row to each of the two joined tables.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM OE_MODELO_SP")), QStringList{QStringLiteral("1")});
    auto lido = NewManager()->Find<TOeModeloSp>(modelo->Id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->Estado, QStringLiteral("SP"));
}

ON_BOTH_DATABASES(OrmOptionalEnumeration);

} // namespace
