#pragma once
// Indexes for the workspaces' month filters and orders: invoices, DAMs, permits, occupancy
// permits and ITBI by their date, taxpayers by name; DAMs by payment date for the paid lists.

#include "UMigrationSupport.h"

class TMigration_53 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(53); }
    void Up() override;
    void Down() override {}
};
