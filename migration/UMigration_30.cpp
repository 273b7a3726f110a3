/*
 * Adds a one-character column with the fill value N and two signature columns to TB_PARAMETROS.
 */
#include "UMigration_30.h"

using namespace TDefine;

void TMigration_30::Up()
{
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    AddFilledColumn(parametros, NewColumn(QStringLiteral("PREENCHER_DATA_NA_OP"), dtVARCHAR, 1), QStringLiteral("IMPRIMIR_OP"),
                    QStringLiteral("N"), true, CreatingFieldText(QStringLiteral("PREENCHER_DATA_NA_OP"), parametros));
    // The pairs stay in this order: ASSINATURA_OP2 is placed after ASSINATURA_OP1, which therefore
    // has to exist by then.
    for (const auto &[column, after] : {std::pair{"ASSINATURA_OP1", "ASSINATURA_NOTA2"}, std::pair{"ASSINATURA_OP2", "ASSINATURA_OP1"}})
        if (!Execute->ColumnExists(QString::fromLatin1(column), parametros)) {
            Message(CreatingFieldText(QString::fromLatin1(column), parametros));
            Execute->AddColumn(NewColumn(QString::fromLatin1(column), dtVARCHAR, 100), parametros, QString::fromLatin1(after));
        }
}
