/*
 * Builds a flag and a text column in the parameters table for three document kinds, then recreates
 * a view from a resource script and adjusts four permission keys. Column names are derived from
 * the document code, so the flag and its text share one stem.
 */
#include "UMigration_13.h"

#include "UMigrationPermissions.h"

using namespace TDefine;

void TMigration_13::Up()
{
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    // "ITBI" gives IMPRIMIR_ITBI_APOS_PAGAMENTO and, with the suffix,
    // IMPRIMIR_ITBI_APOS_PAGAMENTO_TE.
    for (const char *documento : {"ALV", "ITBI", "HAB"}) {
        const QString flag = QStringLiteral("IMPRIMIR_%1_APOS_PAGAMENTO").arg(QString::fromLatin1(documento));
        AddFilledColumn(parametros, NewColumn(flag, dtVARCHAR, 1), QString(), QStringLiteral("N"), true,
                        CreatingFieldText(flag, parametros));
        const QString text = flag + QStringLiteral("_TE");
        AddFilledColumn(parametros, NewColumn(text, dtTEXT), QString(), QStringLiteral("DOCUMENTO SEM VALOR FISCAL"), true,
                        CreatingFieldText(text, parametros));
    }
    Message(QStringLiteral("Criando view \"VIEW_IMOVEL_ATUAL\""));
    RunResourceScript(QStringLiteral("procedures/view_imovel_atual.sql"));
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .AdjustKeys({{QStringLiteral("REL_NF_EMI_P"), true},
                     {QStringLiteral("REL_IMO"), true},
                     {QStringLiteral("REL_IMO_LOGR"), true},
                     {QStringLiteral("REL_IMO_FAT"), true}});
}
