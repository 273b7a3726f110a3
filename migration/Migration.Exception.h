/*
 * Defines a small tree of exception types, so that a handler can choose how broadly to catch.
 * Catching ESchemaMigrationException also takes the constraint errors, since EConstraintException
 * derives from it, while ENoClassMigrationDetected hangs directly off Tarvik::Exception and needs
 * its own handler or one for that base. The classes without fields are written by hand; those that
 * name objects are stamped out by two macros, which exist only within this header because they are
 * undefined at its end.
 */
#pragma once
// Schema exceptions of the migration framework. They carry the names of the objects involved and
// usually no text: the class says what failed, the fields say where. Every class with fields takes
// an optional last message, empty by default.

#include "Tarvik.Exceptions.h"

#include <QString>

// A schema precondition that does not hold.
class ESchemaMigrationException : public Tarvik::Exception {
public:
    // Being explicit, it keeps a plain string from turning into an exception unnoticed. The text
    // goes unchanged to the base class, and the derived classes pass theirs through here.
    explicit ESchemaMigrationException(const QString &_Msg = QString()) : Exception(_Msg) {}
    // Each class overrides this with its own name; one that left it out would report the name of
    // its base.
    QString ClassName() const override { return QStringLiteral("ESchemaMigrationException"); }
};

// A migration run that found no migration to apply.
class ENoClassMigrationDetected : public Tarvik::Exception {
public:
    // Takes no text and has no fields, so a handler tells it apart by its type or by ClassName.
    ENoClassMigrationDetected() = default;
    QString ClassName() const override { return QStringLiteral("ENoClassMigrationDetected"); }
};

// Constraint preconditions (primary, foreign and check keys).
class EConstraintException : public ESchemaMigrationException {
public:
    using ESchemaMigrationException::ESchemaMigrationException;
    // The inherited constructor above lets the generated key and check exceptions pass their
    // message to this class just as the others pass it to ESchemaMigrationException.
    QString ClassName() const override { return QStringLiteral("EConstraintException"); }
};

// A schema exception with one named object.
#define MIGRATION_SCHEMA_EXCEPTION_1(Name, Base, Field)                                       \
    class Name : public Base {                                                                \
    public:                                                                                   \
        explicit Name(const QString &_##Field, const QString &_Msg = QString())               \
            : Base(_Msg), F##Field(_##Field)                                                  \
        {                                                                                     \
        }                                                                                     \
        QString ClassName() const override { return QStringLiteral(#Name); }                 \
        const QString &Field() const { return F##Field; }                                     \
                                                                                              \
    private:                                                                                  \
        QString F##Field;                                                                     \
    };

// A schema exception with two named objects, given in this order.
#define MIGRATION_SCHEMA_EXCEPTION_2(Name, Base, First, Second)                               \
    class Name : public Base {                                                                \
    public:                                                                                   \
        Name(const QString &_##First, const QString &_##Second, const QString &_Msg = QString()) \
            : Base(_Msg), F##First(_##First), F##Second(_##Second)                            \
        {                                                                                     \
        }                                                                                     \
        QString ClassName() const override { return QStringLiteral(#Name); }                 \
        const QString &First() const { return F##First; }                                     \
        const QString &Second() const { return F##Second; }                                   \
                                                                                              \
    private:                                                                                  \
        QString F##First;                                                                     \
        QString F##Second;                                                                    \
    };

// Each row below becomes a full class, and the macro supplies the closing semicolon. The row for
// EColumnExist, for example, gives a constructor taking column, table and an optional message, the
// accessors Column() and Table(), and the fields FColumn and FTable. Argument order follows the
// row, and since all arguments are strings, a swapped column and table would compile and only show
// up as wrong values. Renaming a field in a row renames its accessor, so callers must change with
// it. The second macro argument decides which handlers catch the class.
MIGRATION_SCHEMA_EXCEPTION_1(ETableExist, ESchemaMigrationException, Table)
MIGRATION_SCHEMA_EXCEPTION_1(ETableNotExist, ESchemaMigrationException, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EColumnExist, ESchemaMigrationException, Column, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EColumnNotExist, ESchemaMigrationException, Column, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EColumnAlreadyNullable, ESchemaMigrationException, Column, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EColumnNotIsNullable, ESchemaMigrationException, Column, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EColumnIsPrimaryKey, ESchemaMigrationException, Column, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EColumnHaveNullValues, ESchemaMigrationException, Column, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EColumnHaveDuplicateValues, ESchemaMigrationException, Column, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EIndexExist, ESchemaMigrationException, Name, Table)
MIGRATION_SCHEMA_EXCEPTION_1(EIndexNotExist, ESchemaMigrationException, Name)
MIGRATION_SCHEMA_EXCEPTION_1(ESequenceExist, ESchemaMigrationException, Name)
MIGRATION_SCHEMA_EXCEPTION_1(ESequenceNotExist, ESchemaMigrationException, Name)
MIGRATION_SCHEMA_EXCEPTION_1(EPrimaryKeyExist, EConstraintException, Table)
MIGRATION_SCHEMA_EXCEPTION_1(EPrimaryKeyNotExist, EConstraintException, Table)
MIGRATION_SCHEMA_EXCEPTION_2(EForeignKeyExist, EConstraintException, Name, ChildTable)
MIGRATION_SCHEMA_EXCEPTION_2(EForeignKeyNotExist, EConstraintException, Name, ChildTable)
MIGRATION_SCHEMA_EXCEPTION_2(ECheckExist, EConstraintException, Name, Table)
MIGRATION_SCHEMA_EXCEPTION_2(ECheckNotExist, EConstraintException, Name, Table)

#undef MIGRATION_SCHEMA_EXCEPTION_1
#undef MIGRATION_SCHEMA_EXCEPTION_2
