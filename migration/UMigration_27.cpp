/*
 * Widens three text columns, makes two taxpayer keys cascade, stores an income-tax table, loads
 * monthly rates and replaces the trimming procedure. The helpers read Firebird's system tables to
 * learn the present state, so that a column or key already in the wanted form is left as it is.
 * GravarTabelaIr comes from the header of migration 16.
 */
#include "UMigration_27.h"

#include "UMigration_16.h"

#include <QDate>

namespace {

// Length is the wanted width in characters, the unit that CharacterLength returns.
struct RWiderColumn {
    const char *Table;
    const char *Column;
    int Length;
};

} // namespace

void TMigration_27::Up()
{
    // 1 to 3. Wider texts; a column already as wide stays (the engine refuses to narrow one).
    for (const RWiderColumn &c : {RWiderColumn{"TB_CONTRIBUINTE", "NOME", 150}, RWiderColumn{"TB_CONTRIBUINTE", "OUTRO_DOCUMENTO", 30},
                                  RWiderColumn{"TB_ATIVIDADE", "DESCRICAO", 150}}) {
        const QString table = QString::fromLatin1(c.Table);
        const QString column = QString::fromLatin1(c.Column);
        // A missing column is passed over without a message.
        if (!Execute->ColumnExists(column, table))
            continue;
        Message(QStringLiteral("Alterando tamanho do campo \"%1\" da tabela \"%2\"").arg(column, table));
        // With a target of 150, a column of 100 characters is altered, while one of 150 or 200 is
        // left alone.
        if (CharacterLength(table, column) < c.Length)
            Execute->ExecuteScript(QStringLiteral("alter table %1 alter %2 type varchar(%3)").arg(table, column).arg(c.Length));
    }

    // 4. Representatives and activities go with their taxpayer.
    CascadeTaxpayerKey(QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE"), QStringLiteral("TB_CONTRIBUINTE_REPRESEN_FK01"));
    CascadeTaxpayerKey(QStringLiteral("TB_CONTRIBUINTE_CNAE"), QStringLiteral("TB_CONTRIBUINTE_CNAE_FK01"));

    // 5. Income-tax table in force from April 2015.
    Message(QStringLiteral("Adicionando Tabela de IR 2015..."));
    GravarTabelaIr(Connection(), QDate(2015, 4, 1),
                   {{1903.99, 7.5, 142.80}, {2826.66, 15.0, 354.80}, {3751.06, 22.5, 636.13}, {4664.69, 27.5, 869.36}}, 1.5);

    // 6. SELIC rates of January 2008 to February 2015, written over those months only: months
    // typed in by users outside that range stay.
    if (Execute->ProcedureExists(QStringLiteral("GERAR_SELIC"))) {
        // The procedure goes whether or not TC_SELIC exists; the rates below depend on the table
        // alone.
        Message(QStringLiteral("Excluindo procedure \"GERAR_SELIC\""));
        Execute->ExecuteScript(QStringLiteral("drop procedure gerar_selic"));
    }
    if (Execute->TableExists(QStringLiteral("TC_SELIC"))) {
        Message(QStringLiteral("Inserindo registros na tabela \"TC_SELIC\""));
        QStringList lines = MigrationResourceText(QStringLiteral("seeds/TC_SELIC.tsv")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first non-empty line is thrown away unread, so the resource must not carry a rate
        // there.
        lines.removeFirst();
        RunInTransaction(Connection(), [&] {
            for (const QString &line : lines) {
                // Trimming also removes a carriage return left by the split at line feeds. Each
                // line needs three fields parted by tabs: year, month and value.
                const QStringList f = line.trimmed().split(QLatin1Char('\t'));
                // Matching on year and month makes a repeated run overwrite the same row instead
                // of adding a second one for that month.
                Sql(QStringLiteral("UPDATE OR INSERT INTO TC_SELIC (ANO, MES, VALOR) VALUES (:ANO, :MES, :VALOR) MATCHING (ANO, MES)"),
                    {{QStringLiteral("ANO"), f[0].toInt()}, {QStringLiteral("MES"), f[1].toInt()}, {QStringLiteral("VALOR"), f[2]}});
            }
        });
    }

    // 7. Trimming takes in the service takers.
    Message(QStringLiteral("Alterando procedure \"TRIM_TABELAS\""));
    RunResourceScript(QStringLiteral("procedures/TRIM_TABELAS_2.sql"));
}

// Names are compared as stored in the catalogue, so callers pass them in upper case. A null result
// becomes 0, which counts as narrower than the target.
int TMigration_27::CharacterLength(const QString &ATable, const QString &AColumn)
{
    return Scalar(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R "
                                 "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                 "WHERE R.RDB$RELATION_NAME = :TABELA AND R.RDB$FIELD_NAME = :CAMPO"),
                  {{QStringLiteral("TABELA"), ATable}, {QStringLiteral("CAMPO"), AColumn}})
        .toInt();
}

void TMigration_27::CascadeTaxpayerKey(const QString &ATable, const QString &AKey)
{
    Message(QStringLiteral("Alterando Foreign Keys da tabela \"%1\"").arg(ATable));
    if (Execute->ForeignKeyExists(AKey, ATable)) {
        // The catalogue pads the rule with blanks; without TRIM the comparison with CASCADE would
        // fail.
        const QString rule = Scalar(QStringLiteral("SELECT TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :NOME"),
                                    {{QStringLiteral("NOME"), AKey}})
                                 .toString();
        if (rule == QStringLiteral("CASCADE"))
            return;
        // The old key must go first, since the new one takes the same constraint and index name.
        Execute->ExecuteScript(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(ATable, AKey));
    }
    Execute->ExecuteScript(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (CONTRIBUINTE_ID) REFERENCES "
                                          "TB_CONTRIBUINTE(ID_CONTRIBUINTE) ON DELETE CASCADE USING INDEX %2")
                               .arg(ATable, AKey));
}
