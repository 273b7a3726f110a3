#pragma once
// Nullable DAM of a bank-return record, batch description, launch formulas as 500-character texts.

#include "UMigrationSupport.h"

class TMigration_14 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(14); }
    void Up() override;
    void Down() override {}

private:
    void AlterarTipoColuna(const QString &AColumn);
};
