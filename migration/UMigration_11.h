#pragma once
// IPTU calculation: yearly parameters, factor values, rules, batches, launches, sub-types, revenues.

#include "UMigrationSupport.h"

class TMigration_11 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(11); }
    void Up() override;
    void Down() override {}

    // The revenue of that description gets the code and the values of a new IPTU revenue (it is
    // created when missing) and is linked in the first parameters row by its prefix ("IPTU",
    // "TCL", "TCC", "TIP", "TLP"). One transaction.
    static void GravarReceita(TExecute &AExecute, const QString &ACodigo, const QString &ADescricao);

private:
    void GravarReceita(const QString &ACodigo, const QString &ADescricao);
    int32_t IdItemFator(const QString &AFator, int32_t ACodItem);
    void InserirSubtipo(int32_t ACombinacao, const QString &AFatorItem, int32_t ACodItem);
};
