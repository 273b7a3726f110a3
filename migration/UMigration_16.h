#pragma once
// The income-tax table of 2014.

#include "UMigrationSupport.h"

#include <QDate>

// One band of an income-tax table: lower bound, rate in percent, amount to deduct.
struct RFaixaIr {
    double Faixa;
    double Aliquota;
    double Deducao;
};

// Writes the income-tax table of that date (its row updated in place when there is one).
void GravarTabelaIr(const Tarvik::IDBConnectionPtr &AConnection, const QDate &AData, const std::vector<RFaixaIr> &AFaixas,
                    double AAliquotaIrpj);

class TMigration_16 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(16); }
    void Up() override;
    void Down() override {}
};
