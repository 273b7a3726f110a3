/*
 * Creates and loads the activity classification, drops the table it replaces, and sets up two
 * child tables of the taxpayer with their sequences and keys. Most steps test for what is already
 * there, so an interrupted run can be repeated. Within each table the order is columns, primary
 * key, then foreign key, as the constraints need the columns they name.
 */
#include "UMigration_24.h"

#include "UMigrationPermissions.h"

using namespace TDefine;

void TMigration_24::Up()
{
    // 1. The classification, loaded into an empty table from the shipped rows.
    const QString cnae = QStringLiteral("TI_CNAE");
    // Only code, section and denomination are mandatory, so a row can stand for a higher level of
    // the classification and leave the lower ones null.
    CreateTableIfMissing(NewTable(cnae, {NewColumn(QStringLiteral("CODIGO"), dtINTEGER, false),
                                         NewColumn(QStringLiteral("SESSAO"), dtVARCHAR, 1, false),
                                         NewColumn(QStringLiteral("DIVISAO"), dtVARCHAR, 2),
                                         NewColumn(QStringLiteral("GRUPO"), dtVARCHAR, 4),
                                         NewColumn(QStringLiteral("CLASSE"), dtVARCHAR, 7),
                                         NewColumn(QStringLiteral("SUBCLASSE"), dtVARCHAR, 9),
                                         NewColumn(QStringLiteral("DENOMINACAO"), dtVARCHAR, 200, false),
                                         NewColumn(QStringLiteral("NOTA_EXPLICATIVA"), dtTEXT)}),
                         QStringLiteral("Criando tabela \"TI_CNAE\""));
    AddPrimaryKeyIfMissing(NewPrimaryKey(cnae, QStringLiteral("CODIGO")));
    // Loads the rows only into an empty table, so a repeated run neither doubles them nor replaces
    // later edits.
    SeedTableWhenEmpty(Connection(), cnae, QStringLiteral("TI_CNAE.tsv"));

    // 2. The former activity codes.
    if (Execute->TableExists(QStringLiteral("TC_CNAE")))
        Execute->DropTable(QStringLiteral("TC_CNAE"));

    // 3. Activities of a taxpayer.
    const QString atividades = QStringLiteral("TB_CONTRIBUINTE_CNAE");
    // The message is given here rather than through CreateTableIfMissing so that it comes before
    // the sequence is created.
    if (!Execute->TableExists(atividades))
        Message(QStringLiteral("Criando tabela \"TB_CONTRIBUINTE_CNAE\""));
    CreateSequenceIfMissing(QStringLiteral("TB_CONTRIBUINTE_CNAE_PK"));
    // CNAE and DENOMINACAO have the widths of SUBCLASSE and DENOMINACAO in TI_CNAE. No foreign key
    // ties them to it, so a taxpayer's rows keep their own text and do not follow changes there.
    CreateTableIfMissing(NewTable(atividades, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                                               NewColumn(QStringLiteral("CONTRIBUINTE_ID"), dtINTEGER, false),
                                               NewColumn(QStringLiteral("CNAE"), dtVARCHAR, 9, false),
                                               NewColumn(QStringLiteral("DENOMINACAO"), dtVARCHAR, 200, false)}));
    AddPrimaryKeyIfMissing(NewPrimaryKey(atividades, QStringLiteral("ID")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_CONTRIBUINTE_CNAE_FK01"), QStringLiteral("TB_CONTRIBUINTE"),
                                         QStringLiteral("ID_CONTRIBUINTE"), atividades, QStringLiteral("CONTRIBUINTE_ID")));

    // 4. Representatives of a taxpayer: key and sequence share one name.
    const QString representantes = QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE");
    if (!Execute->TableExists(representantes))
        Message(QStringLiteral("Criando tabela \"TB_CONTRIBUINTE_REPRESENTANTE\""));
    CreateSequenceIfMissing(QStringLiteral("TB_CONTRIBUINTE_REPRESEN_PK"));
    // CPF_CNPJ has room for the 14 digits of a CNPJ or the 11 of a CPF, without punctuation.
    CreateTableIfMissing(NewTable(representantes, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                                                   NewColumn(QStringLiteral("CONTRIBUINTE_ID"), dtINTEGER, false),
                                                   NewColumn(QStringLiteral("CPF_CNPJ"), dtVARCHAR, 14, false),
                                                   NewColumn(QStringLiteral("NOME_RAZAO_SOCIAL"), dtVARCHAR, 200, false),
                                                   NewColumn(QStringLiteral("TIPO"), dtVARCHAR, 1, false)}));
    // The name is given explicitly because the table name plus _PK would have 32 characters, one
    // more than Firebird accepts before version 4. The shortened stem must match in sequence and
    // key.
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_CONTRIBUINTE_REPRESEN_PK"), representantes, QStringLiteral("ID")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_CONTRIBUINTE_REPRESEN_FK01"), QStringLiteral("TB_CONTRIBUINTE"),
                                         QStringLiteral("ID_CONTRIBUINTE"), representantes, QStringLiteral("CONTRIBUINTE_ID")));

    // 5. The report of properties by district for every group.
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); },
                    QStringLiteral("Ajustando permissões do grupo..."))
        .AdjustKeys({{QStringLiteral("REL_IMO_BAIR"), true}});
}
