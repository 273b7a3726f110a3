#pragma once
// First due date of a DAM, kept apart from later changes; the invoice signature image and its digest.

#include "UMigrationSupport.h"

class TMigration_37 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(37); }
    void Up() override;
    void Down() override {}
};

// Gives every DAM still without a first due date its due date (migrations 37 and 39).
void FillFirstDueDate(const Tarvik::IDBConnectionPtr &AConnection);
