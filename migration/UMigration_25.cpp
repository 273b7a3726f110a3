/*
 * Adds user settings, a generic code list, new taxpayer fields and log columns, removes the former
 * taxpayer types, then recreates a view and adjusts the DIRF keys. Nearly all schema steps check
 * the present state first, so a repeated run goes on from where it stopped. The order matters in
 * two places: the taxpayer columns are placed relative to one another, and the old type column
 * goes before its table.
 */
#include "UMigration_25.h"

#include "UMigrationPermissions.h"

using namespace TDefine;

void TMigration_25::Up()
{
    // 1. Settings of a user.
    const QString configuracao = QStringLiteral("TI_USUARIO_CONF");
    // USUARIO is the primary key, so a user has at most one row, and its JSON content may not be
    // null.
    CreateTableIfMissing(NewTable(configuracao, {NewColumn(QStringLiteral("USUARIO"), dtVARCHAR, 20, false),
                                                 NewColumn(QStringLiteral("CONTEUDO_JSON"), dtTEXT, false)}),
                         QStringLiteral("Criando tabela \"TI_USUARIO_CONF\""));
    AddPrimaryKeyIfMissing(NewPrimaryKey(configuracao, QStringLiteral("USUARIO")));

    // 2. Generic code lists: company size and tax regime.
    const QString generica = QStringLiteral("TI_GENERICA");
    CreateTableIfMissing(NewTable(generica, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                                             NewColumn(QStringLiteral("TABELA"), dtVARCHAR, 50, false),
                                             NewColumn(QStringLiteral("CODIGO"), dtINTEGER, false),
                                             NewColumn(QStringLiteral("DESCRICAO"), dtVARCHAR, 200, false)}),
                         QStringLiteral("Criando tabela \"TI_GENERICA\""));
    // One table holds several lists, told apart by TABELA. A code may repeat between lists but not
    // within one, which this unique index enforces.
    AddIndexIfMissing(NewIndex(QStringLiteral("TI_GENERICA_UNQ01"), generica, {QStringLiteral("TABELA"), QStringLiteral("CODIGO")}, true));
    AddPrimaryKeyIfMissing(NewPrimaryKey(generica, QStringLiteral("ID")));
    CreateSequenceIfMissing(QStringLiteral("TI_GENERICA_PK"));
    // Skipped as soon as the table has any row, so entries added or changed later survive a
    // repeated run.
    SeedTableWhenEmpty(Connection(), generica, QStringLiteral("TI_GENERICA.tsv"));

    // 3 to 6. Status, size, regime and opening date of a taxpayer; each of the last three lands
    // right behind CPF_CNPJ, so they end as DATA_ABERTURA, REGIME_TRIBUTACAO, PORTE_EMPRESA.
    const QString contribuinte = QStringLiteral("TB_CONTRIBUINTE");
    AddFilledColumn(contribuinte, NewColumn(QStringLiteral("STATUS"), dtVARCHAR, 1), QStringLiteral("ID_CONTRIBUINTE"),
                    QStringLiteral("A"), true, CreatingFieldText(QStringLiteral("STATUS"), contribuinte));
    // Has to run before the two blocks below, as each later insertion behind CPF_CNPJ pushes the
    // earlier ones one place to the right.
    if (!Execute->ColumnExists(QStringLiteral("PORTE_EMPRESA"), contribuinte)) {
        Message(CreatingFieldText(QStringLiteral("PORTE_EMPRESA"), contribuinte));
        Execute->AddColumn(NewColumn(QStringLiteral("PORTE_EMPRESA"), dtINTEGER), contribuinte, QStringLiteral("CPF_CNPJ"));
        // Only rows of TIPO 'J' get size 0; the others keep null. Being inside the check, it
        // cannot reset sizes entered after the column was created.
        Sql(QStringLiteral("UPDATE TB_CONTRIBUINTE SET PORTE_EMPRESA = 0 WHERE TIPO = 'J'"));
    }
    // In contrast to the size, the value 7 is passed without a condition on TIPO.
    AddFilledColumn(contribuinte, NewColumn(QStringLiteral("REGIME_TRIBUTACAO"), dtINTEGER), QStringLiteral("CPF_CNPJ"), 7,
                    true, CreatingFieldText(QStringLiteral("REGIME_TRIBUTACAO"), contribuinte));
    // Gets no starting value: the date stays null for existing taxpayers until someone enters it.
    if (!Execute->ColumnExists(QStringLiteral("DATA_ABERTURA"), contribuinte)) {
        Message(CreatingFieldText(QStringLiteral("DATA_ABERTURA"), contribuinte));
        Execute->AddColumn(NewColumn(QStringLiteral("DATA_ABERTURA"), dtDATE), contribuinte, QStringLiteral("CPF_CNPJ"));
    }

    // 7, 8. The former taxpayer types.
    if (Execute->ColumnExists(QStringLiteral("ID_TIPO_CONTRIBUINTE"), contribuinte)) {
        Message(QStringLiteral("Excluindo campo \"ID_TIPO_CONTRIBUINTE\" da tabela \"TB_CONTRIBUINTE\""));
        // Dropped ahead of TB_CONTRIBUINTE_TIPO, because Firebird refuses to drop a table that a
        // foreign key still refers to.
        Execute->DropColumn(QStringLiteral("ID_TIPO_CONTRIBUINTE"), contribuinte);
    }
    if (Execute->TableExists(QStringLiteral("TB_CONTRIBUINTE_TIPO"))) {
        Message(QStringLiteral("Excluindo tabela \"TB_CONTRIBUINTE_TIPO\""));
        Execute->DropTable(QStringLiteral("TB_CONTRIBUINTE_TIPO"));
        // Looked at only in the run that drops the table, since the check sits inside that branch.
        if (Execute->SequenceExists(QStringLiteral("TB_CONTRIBUINTE_TIPO_PK"))) {
            Message(QStringLiteral("Excluindo sequência \"TB_CONTRIBUINTE_TIPO_PK\""));
            Execute->DropSequence(NewSequence(QStringLiteral("TB_CONTRIBUINTE_TIPO_PK")));
        }
    }

    // 9. Measures of an establishment for the TLL fee.
    std::vector<TColumn> medidas{NewColumn(QStringLiteral("TLL_AREA_COMERCIAL"), dtNUMERIC, 15, 2)};
    // These nine are counts and get no scale, unlike the area with its two decimals.
    // TLL_CINEMA_TEATRO_NUMER_LUGARES is exactly 31 characters, the longest name Firebird takes
    // before version 4; with NUMERO it would be 32. Code that reads the column must use this
    // spelling.
    for (const char *name : {"TLL_NUMERO_EMPREGADOS", "TLL_HOTEIS_NUMERO_QUARTOS", "TLL_HOSPITAIS_NUMERO_LEITOS",
                             "TLL_BARBEIRO_NUMERO_CADEIRAS", "TLL_CINEMA_TEATRO_NUMER_LUGARES", "TLL_ENSINO_NUMERO_SALAS",
                             "TLL_JOGOS_NUMERO_MESAS", "TLL_JOGOS_NUMERO_PISTAS", "TLL_JOGOS_NUMERO_APARELHOS"})
        medidas.push_back(NewColumn(QString::fromLatin1(name), dtNUMERIC, 15));
    // The area comes first in the vector, so it is also created first; the columns are appended
    // without a position.
    for (const TColumn &column : medidas)
        if (!Execute->ColumnExists(column.ColumnName(), contribuinte)) {
            Message(CreatingFieldText(column.ColumnName(), contribuinte));
            Execute->AddColumn(column, contribuinte);
        }

    // 10. Synchronisation and error columns of the general log.
    const QString log = QStringLiteral("LOG_GERAL");
    // The columns are added without values, so log rows written earlier hold null in all six and
    // readers must allow for that.
    for (const TColumn &column : {NewColumn(QStringLiteral("SYNC_ATIVADO"), dtVARCHAR, 1),
                                  NewColumn(QStringLiteral("SYNC_REALIZADO"), dtVARCHAR, 1),
                                  NewColumn(QStringLiteral("SYNC_DATA_HORA"), dtTIMESTAMP),
                                  NewColumn(QStringLiteral("SYNC_QTD_TENTATIVAS"), dtINTEGER),
                                  NewColumn(QStringLiteral("SYNC_HISTORICO_TENTATIVAS"), dtTEXT),
                                  NewColumn(QStringLiteral("ERRO"), dtVARCHAR, 1)})
        if (!Execute->ColumnExists(column.ColumnName(), log)) {
            Message(CreatingFieldText(column.ColumnName(), log));
            Execute->AddColumn(column, log);
        }

    // 11. The latest permit of each taxpayer.
    Message(QStringLiteral("Criando view \"VIEW_ULTIMO_ALVARA\""));
    // Runs on every pass without an existence check, so the script itself has to cope with a view
    // that is already there.
    RunResourceScript(QStringLiteral("procedures/view_ultimo_alvara.sql"));

    // 12. DIRF keys for administrative groups only.
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .AdjustKeys({{QStringLiteral("LAN_DIRF"), false},
                     {QStringLiteral("LAN_DIRF_MENU"), false},
                     {QStringLiteral("LAN_DIRF_EXP"), false}});
}
