/*
 * Checks the exceptions for schema errors, both as a family and as carriers of data. The first
 * test stores one object per class in a table, rethrows it and catches it through the common base,
 * so the reported name must survive the way a real handler receives it. The second test builds
 * objects directly and reads back the constructor arguments. Neither test needs a database.
 */
#include "Migration.Exception.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <exception>
#include <vector>

namespace {

// An exception_ptr keeps the dynamic type of what it holds, so objects of different classes fit in
// one vector without being sliced to the base.
struct TExceptionCase {
    std::exception_ptr Error;
    const char *ClassName;
    bool Constraint;
};

} // namespace

TEST(SchemaExceptionTest, ClassNamesBasesAndNoDefaultText)
{
    // The constructors get no message here, which is what the empty-text check below relies on.
    // Primary key, foreign key and check errors count as constraint errors, while index errors do
    // not. The two base classes close the list as cases of their own.
    const std::vector<TExceptionCase> cases = {
        {std::make_exception_ptr(ETableExist("T")), "ETableExist", false},
        {std::make_exception_ptr(ETableNotExist("T")), "ETableNotExist", false},
        {std::make_exception_ptr(EColumnExist("C", "T")), "EColumnExist", false},
        {std::make_exception_ptr(EColumnNotExist("C", "T")), "EColumnNotExist", false},
        {std::make_exception_ptr(EColumnAlreadyNullable("C", "T")), "EColumnAlreadyNullable", false},
        {std::make_exception_ptr(EColumnNotIsNullable("C", "T")), "EColumnNotIsNullable", false},
        {std::make_exception_ptr(EColumnIsPrimaryKey("C", "T")), "EColumnIsPrimaryKey", false},
        {std::make_exception_ptr(EColumnHaveNullValues("C", "T")), "EColumnHaveNullValues", false},
        {std::make_exception_ptr(EColumnHaveDuplicateValues("C", "T")), "EColumnHaveDuplicateValues", false},
        {std::make_exception_ptr(EIndexExist("I", "T")), "EIndexExist", false},
        {std::make_exception_ptr(EIndexNotExist("I")), "EIndexNotExist", false},
        {std::make_exception_ptr(ESequenceExist("S")), "ESequenceExist", false},
        {std::make_exception_ptr(ESequenceNotExist("S")), "ESequenceNotExist", false},
        {std::make_exception_ptr(EPrimaryKeyExist("T")), "EPrimaryKeyExist", true},
        {std::make_exception_ptr(EPrimaryKeyNotExist("T")), "EPrimaryKeyNotExist", true},
        {std::make_exception_ptr(EForeignKeyExist("F", "T")), "EForeignKeyExist", true},
        {std::make_exception_ptr(EForeignKeyNotExist("F", "T")), "EForeignKeyNotExist", true},
        {std::make_exception_ptr(ECheckExist("K", "T")), "ECheckExist", true},
        {std::make_exception_ptr(ECheckNotExist("K", "T")), "ECheckNotExist", true},
        {std::make_exception_ptr(EConstraintException()), "EConstraintException", true},
        {std::make_exception_ptr(ESchemaMigrationException()), "ESchemaMigrationException", false},
    };
    for (const TExceptionCase &c : cases) {
        SCOPED_TRACE(c.ClassName);
        try {
            // The handler below is itself the check for the base class: an exception outside
            // ESchemaMigrationException would pass it by and end the test as a failure.
            std::rethrow_exception(c.Error);
        } catch (const ESchemaMigrationException &e) {
            EXPECT_EQ(e.ClassName(), QString::fromLatin1(c.ClassName));
            EXPECT_EQ(e.Message(), QString());
            // The pointer form of dynamic_cast gives null instead of throwing, so one comparison
            // covers both the true and the false cases.
            EXPECT_EQ(dynamic_cast<const EConstraintException *>(&e) != nullptr, c.Constraint);
        }
    }

    // Raised by the engine, outside the schema family.
    const ENoClassMigrationDetected none;
    EXPECT_EQ(none.ClassName(), QStringLiteral("ENoClassMigrationDetected"));
    EXPECT_EQ(none.Message(), QString());
    // Going through Tarvik::Exception first also ties the class to that base: the cast would not
    // compile if the two were unrelated.
    EXPECT_EQ(dynamic_cast<const ESchemaMigrationException *>(static_cast<const Tarvik::Exception *>(&none)),
              nullptr);
}

TEST(SchemaExceptionTest, FieldsFollowConstructorOrderAndTheMessageIsOptional)
{
    // Column and table get different values, so swapped arguments would show.
    const EColumnExist column(QStringLiteral("OBS"), QStringLiteral("TB_X"));
    EXPECT_EQ(column.Column(), QStringLiteral("OBS"));
    EXPECT_EQ(column.Table(), QStringLiteral("TB_X"));

    const EIndexExist index(QStringLiteral("IDX_A"), QStringLiteral("TB_X"), QStringLiteral("já existe"));
    EXPECT_EQ(index.Name(), QStringLiteral("IDX_A"));
    EXPECT_EQ(index.Table(), QStringLiteral("TB_X"));
    EXPECT_EQ(index.Message(), QStringLiteral("já existe"));
    // what() is compared byte by byte. In UTF-8 the nine characters of this text take ten bytes,
    // so a conversion to another encoding would fail here.
    EXPECT_STREQ(index.what(), "já existe");

    // The table stored with a foreign key error is the child table, the one that holds the
    // constraint.
    const EForeignKeyNotExist foreignKey(QStringLiteral("FK_A"), QStringLiteral("TB_FILHA"));
    EXPECT_EQ(foreignKey.Name(), QStringLiteral("FK_A"));
    EXPECT_EQ(foreignKey.ChildTable(), QStringLiteral("TB_FILHA"));

    EXPECT_EQ(ESequenceNotExist(QStringLiteral("GEN_A")).Name(), QStringLiteral("GEN_A"));
    EXPECT_EQ(EPrimaryKeyExist(QStringLiteral("TB_X"), QStringLiteral("m")).Table(), QStringLiteral("TB_X"));
    EXPECT_EQ(ECheckNotExist(QStringLiteral("CK"), QStringLiteral("TB_X")).Table(), QStringLiteral("TB_X"));
}
