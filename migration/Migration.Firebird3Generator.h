#pragma once
// The generator for Firebird 3: the Firebird generator, except that nullability changes are
// DDL (Firebird 3 refuses writes into its system tables).

#include "Migration.FirebirdGenerator.h"

class TFirebird3Generator : public TFirebirdGenerator {
public:
    using TFirebirdGenerator::TFirebirdGenerator;

    QString SetNullableColumnStatement(const QString &_ColumnName, const QString &_TableName,
                                       bool _NullAllowed) override;
};
