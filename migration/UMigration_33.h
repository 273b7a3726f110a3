#pragma once
// Series number of service invoices and the INSS complement of an invoice.

#include "UMigrationSupport.h"

class TMigration_33 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(33); }
    void Up() override;
    void Down() override {}
};
