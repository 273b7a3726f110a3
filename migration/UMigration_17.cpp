/*
 * Deletes the unpaid DAMs that meet one shared condition and reports the numbers, then creates a
 * procedure from its script and adjusts one permission key.
 */
#include "UMigration_17.h"

#include "UMigrationPermissions.h"

void TMigration_17::Up()
{
    // Stand-alone DAMs of a property: only the unpaid ones go; a paid one records money received.
    const QString condicao = QStringLiteral("ID_IMOVEL IS NOT NULL AND ID_TIPO_DAM = 5");
    // Both counts are taken before the delete; afterwards the unpaid count would be 0.
    const int pagos = Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_DAM WHERE %1 AND STATUS = 'P'").arg(condicao)).toInt();
    const int excluidos =
        Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_DAM WHERE %1 AND COALESCE(STATUS, '') <> 'P'").arg(condicao)).toInt();
    // COALESCE makes a null STATUS count as unpaid; a bare comparison with null is not true in SQL
    // and would leave those rows behind.
    Sql(QStringLiteral("DELETE FROM TB_DAM WHERE %1 AND COALESCE(STATUS, '') <> 'P'").arg(condicao));
    if (excluidos + pagos > 0)
        Message(QStringLiteral("DAMs avulsos de imóveis: %1 não pagos excluídos, %2 pagos mantidos").arg(excluidos).arg(pagos));

    Message(QStringLiteral("Criando procedure \"CPF_CNPJ\""));
    RunResourceScript(QStringLiteral("procedures/CPF_CNPJ.sql"));

    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .AdjustKeys({{QStringLiteral("LAN_IPTU_LOTE_EDI"), false}});
}
