/*
 * Stores the 2014 income-tax bands through a function that other code can call with another date
 * and other bands. That function builds the SET list and its parameters together, then makes sure
 * a row exists and updates it in one transaction.
 */
#include "UMigration_16.h"

#include <QDate>

void TMigration_16::Up()
{
    Message(QStringLiteral("Adicionando Tabela de IR 2014..."));
    GravarTabelaIr(Connection(), QDate(2014, 1, 1),
                   {{1787.77, 7.5, 134.08}, {2679.29, 15, 335.03}, {3572.43, 22.5, 602.96}, {4463.80, 27.5, 826.15}}, 1.5);
}

// Bands are numbered by their position in the vector, so they must come in table order, and TB_IR
// needs the three numbered columns for each of them.
void GravarTabelaIr(const Tarvik::IDBConnectionPtr &AConnection, const QDate &AData, const std::vector<RFaixaIr> &AFaixas,
                    double AAliquotaIrpj)
{
    // Plain SQL over the columns the table has at this version; a row of that date is updated.
    TSqlParams values{{QStringLiteral("DATA"), AData}, {QStringLiteral("IRPJ"), AAliquotaIrpj}};
    QStringList assignments{QStringLiteral("ALIQUOTA_IRPJ = :IRPJ")};
    // Four bands add 12 assignments to the IRPJ one. The first yields FAIXA1 = :FAIXA1 bound to
    // "1787.77" and ALIQUOTA1 = :ALIQUOTA1 bound to "7.50".
    for (size_t i = 0; i < AFaixas.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        for (const auto &[column, value] : {std::pair{QStringLiteral("FAIXA"), AFaixas[i].Faixa},
                                            std::pair{QStringLiteral("ALIQUOTA"), AFaixas[i].Aliquota},
                                            std::pair{QStringLiteral("DEDUCAO"), AFaixas[i].Deducao}}) {
            const QString name = column + QString::number(n);
            assignments << QStringLiteral("%1 = :%1").arg(name);
            // Bound as text: the column's scale is applied by the database, not by binary rounding.
            values.emplace_back(name, QString::number(value, 'f', 2));
        }
    }
    RunInTransaction(AConnection, [&] {
        const QVariant id = QueryScalar(AConnection, QStringLiteral("SELECT FIRST 1 ID_IR FROM TB_IR WHERE DATA = :DATA ORDER BY ID_IR"),
                                        {{QStringLiteral("DATA"), AData}});
        // An invalid id means no row has this date. The insert only sets up a row with zeros,
        // which the update below replaces, so both cases share one way of writing the values.
        if (!id.isValid())
            ExecuteSql(AConnection,
                       QStringLiteral("INSERT INTO TB_IR (ID_IR, DATA, FAIXA1, ALIQUOTA1, DEDUCAO1, ALIQUOTA_IRPJ) "
                                      "VALUES (GEN_ID(TB_IR_PK, 1), :DATA, 0, 0, 0, 0)"),
                       {{QStringLiteral("DATA"), AData}});
        ExecuteSql(AConnection,
                   QStringLiteral("UPDATE TB_IR SET %1 WHERE DATA = :DATA").arg(assignments.join(QStringLiteral(", "))), values);
    });
}
