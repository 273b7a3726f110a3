#pragma once
// The shared test database of the desktop: a database at the current schema version made the one
// way the program makes it (CreateKlvDatabase: the baseline, then every migration), plus a small
// realistic data set (KlvFixtureData.sql beside this file):
//
// - parameters: one row (municipality of Salvador, CNPJ 13927801000149), its certificate model,
//   IPTU year 2024 (TB_PARAMETROS_IMOVEL_IPTU);
// - addresses: city 1 Salvador/BA, districts 1 CENTRO and 2 BARRA, street types 1 RUA and 2 AVENIDA,
//   streets 1 RUA CHILE (CENTRO) and 2 AVENIDA OCEÂNICA (BARRA);
// - services 1 and 2; taxpayers 1 (natural person MARIA DA SILVA, CPF 52998224725) and 2 (legal
//   person PADARIA BOM PÃO LTDA, CNPJ 11222333000181), both status "02";
// - properties: code 1001 with two versions (sequence 1 cancelled "C", sequence 2 current) and code
//   1002 with one, owned by taxpayer 1;
// - revenues 1 to 5 of the migrations (IPTU and its fees), 6 ISS and 7 TAXA DE LICENÇA; bank 001
//   and collection agreement 1 (FEBRABAN) of revenues 1, 6 and 7;
// - DAMs 1 "L" (launched), 2 "P" (paid 2024-03-08, 150.00) and 3 "C" (cancelled), of taxpayer 2;
// - invoice 1 of provider 2 to taker 1 (natural person), service 1, 1,000.00, ISS 50.00;
// - permit 1 of taxpayer 2;
// - groups ADMIN (administrative) and CAIXA; users "admin" (group ADMIN, password "admin123") and
//   "caixa" (group CAIXA, password "caixa123"), passwords as legacy MD5 digests, permission rows
//   for both groups; every access-control row hashed under KlvFixtureSalt().
//
// The file is built once per test run into the temporary folder (rebuilt when the migrations or
// the data change, safe under test processes running at once) and every test gets a copy of its
// own, so a test's writes never reach the next test.

#include "Tarvik.Persistence.Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>

// The row-hash salt of the fixture (KlvFixtureTest puts it in force).
QString KlvFixtureSalt();

// The built fixture; use it only through a copy (CopyKlvFixture).
QString KlvFixturePath();
void CopyKlvFixture(const QString &ATarget);

// A test with a copy of the fixture of its own and a connection to it.
class KlvFixtureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Tarvik::TSqlConnection &SqlConnection() { return *FConnection; }
    Tarvik::IDBConnectionPtr Connection() { return FAdapter; }
    const QString &Path() const { return FPath; }
    // The first field of the first row of a query on the copy.
    QVariant Value(const QString &ASql);
    // Drops the foreign keys of ATable over AColumn, as in a database made before the keys, whose
    // rows may point at rows that are not there.
    void DropForeignKeys(const QString &ATable, const QString &AColumn);
    // Registers the connections a form's threads resolve: the GUI thread gets this fixture's
    // connection, every other thread (listing loaders, loading workers) one of its own on the copy.
    void RegisterThreadConnections();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
    std::unique_ptr<Tarvik::TSqlConnection> FConnection;
    Tarvik::IDBConnectionPtr FAdapter;
};
