/*
 * Brings the general log and the IPTU batches up to step 26, then recomputes the totals of the
 * existing batches. Column additions and the view drop look at the database first, so a repeated
 * run passes over what is already done. The procedure scripts must run before the closing loop,
 * because that loop calls IPTU_LOTE_PROCESSA once per batch id.
 */
#include "UMigration_26.h"

using namespace TDefine;

void TMigration_26::Up()
{
    // 1, 2. Workstation and trace columns of the general log; stored totals of a batch.
    const QString log = QStringLiteral("LOG_GERAL");
    const QString lotes = QStringLiteral("TB_IPTU_LOTES");
    // Each entry carries its own table, so one loop serves both tables, and a further column needs
    // just one more line here.
    const std::pair<QString, TColumn> columns[] = {
        {log, NewColumn(QStringLiteral("MODULO"), dtVARCHAR, 100)},
        {log, NewColumn(QStringLiteral("PATH_BANCO"), dtVARCHAR, 500)},
        {log, NewColumn(QStringLiteral("VERSAO_SISTEMA_BUILD"), dtINTEGER)},
        {log, NewColumn(QStringLiteral("ESTACAO_USERNAME"), dtVARCHAR, 100)},
        {log, NewColumn(QStringLiteral("ESTACAO_VARIAVEIS_AMBIENTE"), dtTEXT)},
        {log, NewColumn(QStringLiteral("STACK_MODULO"), dtTEXT)},
        {log, NewColumn(QStringLiteral("STACK_TRACE1"), dtTEXT)},
        {log, NewColumn(QStringLiteral("STACK_TRACE2"), dtTEXT)},
        {lotes, NewColumn(QStringLiteral("QTD_LANCAMENTOS"), dtINTEGER)},
        {lotes, NewColumn(QStringLiteral("VALOR_PROCESSADO"), dtNUMERIC, 15, 2)},
        {lotes, NewColumn(QStringLiteral("VALOR_EMITIDO"), dtNUMERIC, 15, 2)},
        {lotes, NewColumn(QStringLiteral("VALOR_ISENTO"), dtNUMERIC, 15, 2)},
        {lotes, NewColumn(QStringLiteral("QTD_NOVO"), dtINTEGER)},
        {lotes, NewColumn(QStringLiteral("QTD_PROCESSADO"), dtINTEGER)},
        {lotes, NewColumn(QStringLiteral("QTD_EMITIDO"), dtINTEGER)},
        {lotes, NewColumn(QStringLiteral("QTD_INCONSISTENTE"), dtINTEGER)},
        {lotes, NewColumn(QStringLiteral("QTD_ISENTO"), dtINTEGER)},
        {lotes, NewColumn(QStringLiteral("QTD_CANCELADO"), dtINTEGER)}};
    // Adding a column that is already there would fail and stop the migration, so the check comes
    // first and the message appears just for columns really added.
    for (const auto &[table, column] : columns)
        if (!Execute->ColumnExists(column.ColumnName(), table)) {
            Message(CreatingFieldText(column.ColumnName(), table));
            Execute->AddColumn(column, table);
        }

    // 3. The latest-permit view gives way to a procedure.
    if (Execute->ViewExists(QStringLiteral("VIEW_ULTIMO_ALVARA"))) {
        Message(QStringLiteral("Excluindo view \"VIEW_ULTIMO_ALVARA\""));
        Execute->ExecuteScript(QStringLiteral("DROP VIEW VIEW_ULTIMO_ALVARA"));
    }

    // 4 to 6. The three procedures.
    Message(QStringLiteral("Criando procedure \"CONTRIBUINTE_ULTIMO_ALVARA\""));
    RunResourceScript(QStringLiteral("procedures/CONTRIBUINTE_ULTIMO_ALVARA.sql"));
    Message(QStringLiteral("Criando procedure \"TRIM_TABELAS\""));
    RunResourceScript(QStringLiteral("procedures/TRIM_TABELAS_1.sql"));
    Message(QStringLiteral("Criando procedure \"IPTU_LOTE_PROCESSA\""));
    RunResourceScript(QStringLiteral("procedures/IPTU_LOTE_PROCESSA.sql"));

    // The totals of every batch, in one transaction.
    const std::vector<QVariantList> batches = QueryRows(Connection(), QStringLiteral("SELECT ID_LOTE FROM TB_IPTU_LOTES ORDER BY ID_LOTE"));
    // The batch ids were read into memory before the transaction opens, so the updates do not
    // disturb a running query. With no batches the loop body never runs.
    RunInTransaction(Connection(), [&] {
        for (const QVariantList &batch : batches) {
            Message(QStringLiteral("Executando procedure \"IPTU_LOTE_PROCESSA(%1)\"").arg(batch[0].toInt()));
            // The id is bound as it was read; the conversion to int serves the message alone.
            Sql(QStringLiteral("EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(:LOTE)"), {{QStringLiteral("LOTE"), batch[0]}});
        }
    });
}
