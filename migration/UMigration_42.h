/*
 * Declares migration 42, which only goes forward: Down is empty and undoes nothing.
 */
#pragma once
// One more company-size code.

#include "UMigrationSupport.h"

class TMigration_42 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(42); }
    void Up() override;
    void Down() override {}
};
