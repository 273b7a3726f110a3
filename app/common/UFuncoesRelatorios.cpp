/*
 * Answers a state's name and preposition from its two-letter code. Both lookups upper-case the
 * code and read one constant table, so they agree on which codes exist. A code outside the table
 * yields a default entry with both texts empty; no call fails or changes the table.
 */
#include "UFuncoesRelatorios.h"

#include <QHash>

namespace UFuncoesRelatorios {

namespace {

// One table entry; both texts are in capitals, ready to follow "ESTADO" in a header.
struct TEstado {
    QString Nome;
    QString Preposicao;
};

const QHash<QString, TEstado> &estados()
{
    // Built on the first call, which C++ makes thread-safe, and const from then on, so callers can
    // share the reference without a lock.
    static const QHash<QString, TEstado> table = {
        {QStringLiteral("AC"), {QStringLiteral("ACRE"), QStringLiteral("DO")}},
        {QStringLiteral("AL"), {QStringLiteral("ALAGOAS"), QStringLiteral("DE")}},
        {QStringLiteral("AM"), {QStringLiteral("AMAZONAS"), QStringLiteral("DO")}},
        {QStringLiteral("AP"), {QStringLiteral("AMAPÁ"), QStringLiteral("DO")}},
        {QStringLiteral("BA"), {QStringLiteral("BAHIA"), QStringLiteral("DA")}},
        {QStringLiteral("CE"), {QStringLiteral("CEARÁ"), QStringLiteral("DO")}},
        {QStringLiteral("DF"), {QStringLiteral("DISTRITO FEDERAL"), QStringLiteral("DO")}},
        {QStringLiteral("ES"), {QStringLiteral("ESPÍRITO SANTO"), QStringLiteral("DO")}},
        {QStringLiteral("GO"), {QStringLiteral("GOIÁS"), QStringLiteral("DE")}},
        {QStringLiteral("MA"), {QStringLiteral("MARANHÃO"), QStringLiteral("DO")}},
        {QStringLiteral("MG"), {QStringLiteral("MINAS GERAIS"), QStringLiteral("DE")}},
        {QStringLiteral("MS"), {QStringLiteral("MATO GROSSO DO SUL"), QStringLiteral("DO")}},
        {QStringLiteral("MT"), {QStringLiteral("MATO GROSSO"), QStringLiteral("DO")}},
        {QStringLiteral("PA"), {QStringLiteral("PARÁ"), QStringLiteral("DO")}},
        {QStringLiteral("PB"), {QStringLiteral("PARAÍBA"), QStringLiteral("DA")}},
        {QStringLiteral("PE"), {QStringLiteral("PERNAMBUCO"), QStringLiteral("DE")}},
        {QStringLiteral("PI"), {QStringLiteral("PIAUÍ"), QStringLiteral("DO")}},
        {QStringLiteral("PR"), {QStringLiteral("PARANÁ"), QStringLiteral("DO")}},
        {QStringLiteral("RJ"), {QStringLiteral("RIO DE JANEIRO"), QStringLiteral("DO")}},
        {QStringLiteral("RN"), {QStringLiteral("RIO GRANDE DO NORTE"), QStringLiteral("DO")}},
        {QStringLiteral("RO"), {QStringLiteral("RONDÔNIA"), QStringLiteral("DE")}},
        {QStringLiteral("RR"), {QStringLiteral("RORAIMA"), QStringLiteral("DE")}},
        {QStringLiteral("RS"), {QStringLiteral("RIO GRANDE DO SUL"), QStringLiteral("DO")}},
        {QStringLiteral("SC"), {QStringLiteral("SANTA CATARINA"), QStringLiteral("DE")}},
        {QStringLiteral("SE"), {QStringLiteral("SERGIPE"), QStringLiteral("DO")}},
        {QStringLiteral("SP"), {QStringLiteral("SÃO PAULO"), QStringLiteral("DE")}},
        {QStringLiteral("TO"), {QStringLiteral("TOCANTINS"), QStringLiteral("DO")}},
    };
    return table;
}

} // namespace

// value() gives an empty TEstado for an unknown key and inserts nothing. "rj" becomes "RJ" and
// gives "RIO DE JANEIRO"; blanks are not trimmed, so " RJ" finds nothing.
QString TFuncoesRelatorios::getNomeEstado(const QString &UF) { return estados().value(UF.toUpper()).Nome; }

// Empty exactly when getNomeEstado is empty, since each entry fills both: "mg" gives "DE" beside
// "MINAS GERAIS".
QString TFuncoesRelatorios::getPreposicaoEstado(const QString &UF) { return estados().value(UF.toUpper()).Preposicao; }

} // namespace UFuncoesRelatorios
