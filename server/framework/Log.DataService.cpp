/*
 * Runs three hand-written PostgreSQL reports over log.log_geral and turns their rows into transfer
 * objects. Each public query method supplies its SQL and a small row reader to queryRecords, which
 * opens the connection if needed, executes the text and collects the results. Columns are read by
 * name, so an alias in the SQL and the name in its reader must change together.
 */
#include "Log.DataService.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QSqlQuery>

namespace Tarvik {

namespace {

// Runs a SELECT on the connection and hands each row to the reader.
template <class R>
std::vector<R> queryRecords(const IDBConnectionPtr &connection, const QString &sql, const std::function<R(const QSqlQuery &)> &read)
{
    // The connection must be open before its database handle is taken for the query below.
    if (!connection->IsConnected())
        connection->Connect();
    QSqlQuery query(RequireFireDacAdapter(connection).Connection().Database());
    // Must be set before exec. The rows are read once from first to last, so Qt need not cache
    // them for moving back.
    query.setForwardOnly(true);
    if (!query.exec(sql))
        RaiseQueryError(query, sql);
    // No rows gives an empty vector, not an error.
    std::vector<R> records;
    while (query.next())
        records.push_back(read(query));
    return records;
}

// Reads a number by column name; a null, or a value that does not convert, becomes 0.
int32_t count(const QSqlQuery &query, const char *column)
{
    return query.value(QLatin1String(column)).toInt();
}

} // namespace

// Each half of the union fills one counter and puts 0 in the other, and the outer sum merges them.
// With 5 rows of 'N' and 2 of 'S', a system yields (5, 0) and (0, 2), then 5, 2 and a total of 7.
// A system with only one kind of row still appears, with 0 for the other. Rows whose erro is
// neither 'N' nor 'S' are not counted.
std::vector<TLogResumoSyncDTO> TLogGeralSyncDataService::getDadosResumo()
{
    static const QString sql = QStringLiteral(
        "SELECT a.sistema, sum(a.qtd_erro_nao) qtd_erro_nao, sum(a.qtd_erro_sim) qtd_erro_sim, (sum(a.qtd_erro_nao) + "
        "sum(a.qtd_erro_sim)) total FROM (SELECT sistema, Count(*) as qtd_erro_nao, 0 as qtd_erro_sim FROM log.log_geral "
        "where erro = 'N' group by sistema UNION ALL SELECT sistema, 0 as qtd_erro_nao, Count(*) as qtd_erro_sim FROM "
        "log.log_geral where erro = 'S' group by sistema ) as a group by a.sistema");
    return queryRecords<TLogResumoSyncDTO>(Connection(), sql, [](const QSqlQuery &row) {
        return TLogResumoSyncDTO(row.value(QStringLiteral("sistema")).toString(), count(row, "qtd_erro_nao"),
                                 count(row, "qtd_erro_sim"), count(row, "total"));
    });
}

// Works like getDadosResumo, with eight counters: four periods, each split by erro. The day, week
// and month periods have a start but no end, so one row from today adds 1 to each of the three. A
// system without rows in the last month is absent from the result.
std::vector<TLogResumoLogDataSyncDTO> TLogGeralSyncDataService::getResumoLogData()
{
    // UNION ALL matches columns by position and takes their names from the first branch, so the
    // eight counters must stand in the same order in each branch. A new counter needs its own
    // branch and a 0 in the others.
    static const QString sql = QStringLiteral(
        "SELECT a.sistema, sum(a.qtd_erro_dia_nao) qtd_erro_dia_nao, sum(a.qtd_erro_dia_sim) qtd_erro_dia_sim,  "
        "sum(a.qtd_erro_ontem_nao) qtd_erro_ontem_nao, sum(a.qtd_erro_ontem_sim) qtd_erro_ontem_sim,  "
        "sum(a.qtd_erro_semana_nao) qtd_erro_semana_nao, sum(a.qtd_erro_semana_sim) qtd_erro_semana_sim,  "
        "sum(a.qtd_erro_mes_nao) qtd_erro_mes_nao, sum(a.qtd_erro_mes_sim) qtd_erro_mes_sim,  "
        "(sum(a.qtd_erro_dia_nao) + sum(a.qtd_erro_dia_sim)) total_dia,  (sum(a.qtd_erro_ontem_nao) + "
        "sum(a.qtd_erro_ontem_sim)) total_ontem,  (sum(a.qtd_erro_semana_nao) + sum(a.qtd_erro_semana_sim)) total_semana,  "
        "(sum(a.qtd_erro_mes_nao) + sum(a.qtd_erro_mes_sim)) total_mes FROM (  SELECT sistema, Count(*) as "
        "qtd_erro_dia_nao, 0 as qtd_erro_dia_sim, 0 as qtd_erro_ontem_nao, 0 as qtd_erro_ontem_sim, 0 as "
        "qtd_erro_semana_nao, 0 as qtd_erro_semana_sim, 0 as qtd_erro_mes_nao, 0 as qtd_erro_mes_sim FROM log.log_geral "
        "where erro = 'N' and sync_data_hora >= current_date group by sistema  UNION ALL  SELECT sistema, 0 as "
        "qtd_erro_dia_nao, Count(*) as qtd_erro_dia_sim, 0 as qtd_erro_ontem_nao, 0 as qtd_erro_ontem_sim, 0 as "
        "qtd_erro_semana_nao, 0 as qtd_erro_semana_sim, 0 as qtd_erro_mes_nao, 0 as qtd_erro_mes_sim FROM log.log_geral "
        "where erro = 'S' and sync_data_hora >= current_date group by sistema  UNION ALL  SELECT sistema, 0 as "
        "qtd_erro_dia_nao, 0 as qtd_erro_dia_sim, Count(*) as qtd_erro_ontem_nao, 0 as qtd_erro_ontem_sim, 0 as "
        "qtd_erro_semana_nao, 0 as qtd_erro_semana_sim, 0 as qtd_erro_mes_nao, 0 as qtd_erro_mes_sim FROM log.log_geral "
        "where erro = 'N' and sync_data_hora >= current_date - interval '1 day' group by sistema  UNION ALL  SELECT "
        "sistema, 0 as qtd_erro_dia_nao, 0 as qtd_erro_dia_sim, 0 as qtd_erro_ontem_nao, Count(*) as qtd_erro_ontem_sim, "
        "0 as qtd_erro_semana_nao, 0 as qtd_erro_semana_sim, 0 as qtd_erro_mes_nao, 0 as qtd_erro_mes_sim FROM "
        "log.log_geral where erro = 'S' and sync_data_hora >= current_date - interval '1 day' group by sistema  UNION "
        "ALL SELECT sistema, 0 as qtd_erro_dia_nao, 0 as qtd_erro_dia_sim, 0 as qtd_erro_ontem_nao, 0 as "
        "qtd_erro_ontem_sim, Count(*) as qtd_erro_semana_nao, 0 as qtd_erro_semana_sim, 0 as qtd_erro_mes_nao, 0 as "
        "qtd_erro_mes_sim FROM log.log_geral where erro = 'N' and sync_data_hora >= current_date - interval '1 week' "
        "group by sistema  UNION ALL  SELECT sistema, 0 as qtd_erro_dia_nao, 0 as qtd_erro_dia_sim, 0 as "
        "qtd_erro_ontem_nao, 0 as qtd_erro_ontem_sim, 0 as qtd_erro_semana_nao, Count(*) as qtd_erro_semana_sim, 0 as "
        "qtd_erro_mes_nao, 0 as qtd_erro_mes_sim FROM log.log_geral where erro = 'S' and sync_data_hora >= current_date "
        "- interval '1 week' group by sistema  UNION ALL  SELECT sistema, 0 as qtd_erro_dia_nao, 0 as qtd_erro_dia_sim, "
        "0 as qtd_erro_ontem_nao, 0 as qtd_erro_ontem_sim, 0 as qtd_erro_semana_nao, 0 as qtd_erro_semana_sim, Count(*) "
        "as qtd_erro_mes_nao, 0 as qtd_erro_mes_sim FROM log.log_geral where erro = 'N' and sync_data_hora >= "
        "current_date - interval '1 month' group by sistema  UNION ALL  SELECT sistema, 0 as qtd_erro_dia_nao, 0 as "
        "qtd_erro_dia_sim, 0 as qtd_erro_ontem_nao, 0 as qtd_erro_ontem_sim, 0 as qtd_erro_semana_nao, 0 as "
        "qtd_erro_semana_sim, 0 as qtd_erro_mes_nao, Count(*) as qtd_erro_mes_sim FROM log.log_geral where erro = 'S' "
        "and sync_data_hora >= current_date - interval '1 month' group by sistema) as a group by a.sistema");
    return queryRecords<TLogResumoLogDataSyncDTO>(Connection(), sql, [](const QSqlQuery &row) {
        // The constructor receives the 'S' count before the 'N' count of each period, the reverse
        // of getDadosResumo. All are plain integers, so the compiler would not notice a swap.
        return TLogResumoLogDataSyncDTO(row.value(QStringLiteral("sistema")).toString(), count(row, "qtd_erro_dia_sim"),
                                        count(row, "qtd_erro_dia_nao"), count(row, "qtd_erro_ontem_sim"),
                                        count(row, "qtd_erro_ontem_nao"), count(row, "qtd_erro_semana_sim"),
                                        count(row, "qtd_erro_semana_nao"), count(row, "qtd_erro_mes_sim"),
                                        count(row, "qtd_erro_mes_nao"));
    });
}

// Builds the text of a daily chart: one row per date, one column per system. A generated series of
// dates is left-joined with the counts per day, and crosstab turns the systems into columns. Both
// ends of the series are included, so qtdDias = 7 gives 8 rows and 0 gives today alone. The
// crosstab function comes from the tablefunc extension, which the database must have installed.
QString TLogGeralSyncDataService::GraficosLogsLineSql(int32_t qtdDias)
{
    QString sql;
    // The inner queries stand between $$ marks, so their single quotes need no doubling. The outer
    // coalesce turns the null of a system without logs on a day into 0.
    sql += QStringLiteral(
        "select data, coalesce(quanterra, 0) quanterra, coalesce(pux, 0) pux, coalesce(zar, 0) zar, coalesce(yel, 0) "
        "yel, coalesce(klv, 0) klv, coalesce(kestrone, 0) kestrone from crosstab ( $$ select  dia_serie.data,  "
        "dia_count.sistema,  coalesce(dia_count.qtd, 0) qtd from ( select  dia::date as data from  generate_series(     "
        "('now()' at time zone 'BRT')::date - '");
    // The number is placed in the text directly instead of being bound; as it comes from an
    // int32_t, it can add only digits and a minus sign.
    sql += QString::number(qtdDias);
    sql += QStringLiteral(" day'::interval,");
    sql += QStringLiteral("     ('now()' at time zone 'BRT')::date , '1 day'::interval");
    sql += QStringLiteral("  ) dia");
    sql += QStringLiteral(" ) dia_serie");
    // The left join keeps days without any log. Their system is null, matching no category, but
    // the date still produces a row, which the outer select fills with zeros.
    sql += QStringLiteral(" left join (");
    sql += QStringLiteral(" select");
    // Puts the date back together from its parts: 2024, 3 and 5 become '2024-3-5', which is then
    // read as a date to join on.
    sql += QStringLiteral("  date (ano::varchar||'-'||mes::varchar||'-'||dia::varchar) as data,");
    sql += QStringLiteral("  sistema,");
    sql += QStringLiteral("  t.qtd");
    sql += QStringLiteral(" from (");
    sql += QStringLiteral(" select");
    sql += QStringLiteral("  date_part('year', sync_data_hora) as ano,");
    sql += QStringLiteral("  date_part('month', sync_data_hora) as mes,");
    sql += QStringLiteral("  date_part('day', sync_data_hora) as dia,");
    sql += QStringLiteral("  sistema,");
    sql += QStringLiteral("  count(*) as qtd");
    sql += QStringLiteral(" from");
    sql += QStringLiteral("  log.log_geral");
    sql += QStringLiteral(" group by");
    sql += QStringLiteral("  ano, mes, dia, sistema");
    sql += QStringLiteral(" order by");
    sql += QStringLiteral("  ano, mes, dia, sistema");
    sql += QStringLiteral("  ) t");
    sql += QStringLiteral("  ) dia_count on (dia_count.data = dia_serie.data)");
    // crosstab starts a new output row whenever the date changes, so the rows of one date must be
    // adjacent.
    sql += QStringLiteral("  order by 1,2 $$,");
    // The position in this array decides the output column: the first name feeds the first counter
    // after the date, and so on. A system not listed is left out of the chart. Adding one means
    // changing this array, the column list below, the outer select and the row reader in
    // getGraficosLogsLine.
    sql += QStringLiteral("  $$ SELECT sistema FROM unnest( array['QUANTERRA', 'PUX48J', 'ZAR63B', 'YEL52C', 'KLV27R','KESTRONE'] ) AS sistema $$");
    sql += QStringLiteral(" )");
    sql += QStringLiteral(" AS ct (\"data\" date, \"quanterra\" int, \"pux\" int, \"zar\" int, \"yel\" int, \"klv\" int, \"kestrone\" int)");
    return sql;
}

std::vector<TLogGraficoLogsLineSyncDTO> TLogGeralSyncDataService::getGraficosLogsLine(int32_t qtdDias)
{
    // The text depends on qtdDias, so it is built on each call, not kept in a static as in the
    // other two reports.
    return queryRecords<TLogGraficoLogsLineSyncDTO>(Connection(), GraficosLogsLineSql(qtdDias), [](const QSqlQuery &row) {
        return TLogGraficoLogsLineSyncDTO(row.value(QStringLiteral("data")).toDate(), count(row, "quanterra"),
                                          count(row, "pux"), count(row, "zar"), count(row, "yel"), count(row, "klv"),
                                          count(row, "kestrone"));
    });
}

} // namespace Tarvik
