#pragma once
// Cascading taxpayer keys, the income-tax table of 2015, SELIC rates and a wider trimming.

#include "UMigrationSupport.h"

class TMigration_27 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(27); }
    void Up() override;
    void Down() override {}

private:
    int CharacterLength(const QString &ATable, const QString &AColumn);
    // Drops the key when it lacks the cascade rule and adds it (same name and index) when absent.
    void CascadeTaxpayerKey(const QString &ATable, const QString &AKey);
};
