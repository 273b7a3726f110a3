#pragma once
// Services with the federal service list take the place of activities; user, log and parameter
// columns; shorter column names; surrogate keys for five value tables and for properties, whose
// launches and ITBI records then point at the exact property row; permission rows keyed and
// hashed by their own id.

#include "UMigrationSupport.h"

class TMigration_32 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(32); }
    void Up() override;
    void Down() override {}

private:
    void PermissionIds();
    void UsersAndLogs();
    void PermitCnaeLines();
    void ServiceList();
    void Services();
    void ParameterColumns();
    void ShorterColumnNames();
    void ValueTableKeys();
    void PropertyKeys();
    void PermissionRows();

    // The permission table keyed by a numeric ID. ARestructure also drops the former layout
    // (kind column, flags and their check) and adds the unique key on group and item.
    void KeyPermissionsById(bool ARestructure);
    bool KeyedById(const QString &ATable);
    void RenameColumnIfExists(const QString &ATable, const QString &AOld, const QString &ANew);
    int32_t SequenceValue(const QString &ASequence);
};
