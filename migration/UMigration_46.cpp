/*
 * Builds two code tables, then a history table that refers to both, and last turns
 * TB_CONTRIBUINTE.STATUS into a foreign key on the status codes. The order matters: the code
 * tables need their primary keys before a foreign key can point at them. The creation steps go
 * through the IfMissing helpers, while the last step takes its own foreign key as the mark that it
 * has already run.
 */
#include "UMigration_46.h"

using namespace TDefine;

void TMigration_46::Up()
{
    // 1, 2. Status codes and reason codes, with the rows this repository ships.
    const QString situacao = QStringLiteral("TI_SITUACAO_CADASTRAL");
    CreateTableIfMissing(NewTable(situacao, {NewColumn(QStringLiteral("CODIGO"), dtVARCHAR, 2, false),
                                             NewColumn(QStringLiteral("DESCRICAO"), dtVARCHAR, 50, false)}),
                         QStringLiteral("Criando tabela \"TI_SITUACAO_CADASTRAL\""));
    AddPrimaryKeyIfMissing(NewPrimaryKey(situacao, QStringLiteral("CODIGO")));
    // Step 4 points the taxpayers at code '02', so the codes must be loaded by then.
    UpsertTableRows(Connection(), situacao, QStringLiteral("TI_SITUACAO_CADASTRAL.tsv"), {QStringLiteral("CODIGO")});

    const QString motivo = QStringLiteral("TI_MOTIVO_SITUACAO_CADASTRAL");
    CreateTableIfMissing(NewTable(motivo, {NewColumn(QStringLiteral("CODIGO"), dtVARCHAR, 2, false),
                                           NewColumn(QStringLiteral("DESCRICAO"), dtVARCHAR, 255, false)}),
                         QStringLiteral("Criando tabela \"TI_MOTIVO_SITUACAO_CADASTRAL\""));
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TI_MOTIVO_SIT_CAD_PK"), motivo, QStringLiteral("CODIGO")));
    UpsertTableRows(Connection(), motivo, QStringLiteral("TI_MOTIVO_SITUACAO_CADASTRAL.tsv"), {QStringLiteral("CODIGO")});

    // 3. The history of a taxpayer's status.
    const QString historico = QStringLiteral("TB_CONTRIBUINTE_SITUACAO");
    CreateTableIfMissing(NewTable(historico, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                                              NewColumn(QStringLiteral("CONTRIBUINTE_ID"), dtINTEGER, false),
                                              NewColumn(QStringLiteral("SITUACAO_CODIGO"), dtVARCHAR, 2, false),
                                              NewColumn(QStringLiteral("SITUACAO_MOTIVO_CODIGO"), dtVARCHAR, 2, false),
                                              NewColumn(QStringLiteral("DATA"), dtDATE, false),
                                              NewColumn(QStringLiteral("OBSERVACAO"), dtVARCHAR, 500, false)}),
                         QStringLiteral("Criando tabela \"TB_CONTRIBUINTE_SITUACAO\""));
    CreateSequenceIfMissing(QStringLiteral("TB_CONTRIBUINTE_SITUACAO_PK"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(historico, QStringLiteral("ID")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_CONTRIBUINTE_SITUACAO_FK1"), QStringLiteral("TB_CONTRIBUINTE"),
                                         QStringLiteral("ID_CONTRIBUINTE"), historico, QStringLiteral("CONTRIBUINTE_ID")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_CONTRIBUINTE_SITUACAO_FK2"), situacao, QStringLiteral("CODIGO"),
                                         historico, QStringLiteral("SITUACAO_CODIGO")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_CONTRIBUINTE_SITUACAO_FK3"), motivo, QStringLiteral("CODIGO"),
                                         historico, QStringLiteral("SITUACAO_MOTIVO_CODIGO")));

    // 4. A taxpayer's status becomes a status code: every taxpayer is active when the key comes.
    const TForeignKey status = NewForeignKey(QStringLiteral("TB_CONTRIBUINTE_FK_STATUS"), situacao, QStringLiteral("CODIGO"),
                                             QStringLiteral("TB_CONTRIBUINTE"), QStringLiteral("STATUS"));
    // The key is added last, so finding it means the update below has run. Without this return a
    // second run would set the taxpayers back to '02' and lose the statuses entered since.
    if (Execute->Exists(status))
        return;
    // Gives the column the same two-character type as CODIGO, the column it is about to reference.
    Execute->ExecuteScript(QStringLiteral("ALTER TABLE TB_CONTRIBUINTE ALTER STATUS TYPE VARCHAR(2)"));
    // There is no WHERE clause: each row gets '02' whatever STATUS held, so no old value can
    // violate the key added next.
    Sql(QStringLiteral("UPDATE TB_CONTRIBUINTE SET STATUS = '02'"));
    Execute->AddForeignKey(status);
}
