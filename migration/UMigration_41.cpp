#include "UMigration_41.h"

using namespace TDefine;

void TMigration_41::Up()
{
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    AddFilledColumn(parametros, NewColumn(QStringLiteral("EXIBIR_INFO_CREDITO_CC_OP"), dtVARCHAR, 1),
                    QStringLiteral("PREENCHER_DATA_NA_OP"), QStringLiteral("N"), true,
                    CreatingFieldText(QStringLiteral("EXIBIR_INFO_CREDITO_CC_OP"), parametros));

    const QString cnae = QStringLiteral("TI_CNAE");
    for (const TColumn &column : {NewColumn(QStringLiteral("VERSAO"), dtVARCHAR, 4), NewColumn(QStringLiteral("ATIVO"), dtVARCHAR, 1)})
        if (!Execute->ColumnExists(column.ColumnName(), cnae)) {
            Message(CreatingFieldText(column.ColumnName(), cnae));
            Execute->AddColumn(column, cnae);
        }

    // New classification rows draw their codes from here, after the 2,384 rows of CNAE 2.2. A
    // sequence still at zero (a run stopped right after creating it) is set too.
    const TSequence sequence = NewSequence(QStringLiteral("TI_CNAE_PK"));
    if (!Execute->SequenceExists(sequence.Name()))
        Execute->CreateSequence(sequence);
    if (Execute->GetSequenceValue(sequence) == 0)
        Execute->SetSequenceValue(sequence, 2384);

    if (!Execute->ColumnExists(QStringLiteral("VERSAO"), cnae) || !Execute->ColumnExists(QStringLiteral("ATIVO"), cnae))
        return;
    // Rows of no version yet are CNAE 2.2 ones; rows already classified (the 2.3 rows of an
    // earlier run among them) keep what they have.
    Sql(QStringLiteral("UPDATE TI_CNAE SET VERSAO = '2.2', ATIVO = 'S' WHERE VERSAO IS NULL"));
    Sql(QStringLiteral("UPDATE TI_CNAE SET ATIVO = 'N' WHERE VERSAO = '2.2' AND SUBCLASSE IN "
                       "('1610-2/01', '1610-2/02', '4541-2/05', '4713-0/01', '4713-0/03', '5611-2/02', '8720-4/99')"));
    UpsertTableRows(Connection(), cnae, QStringLiteral("TI_CNAE_V41.tsv"), {QStringLiteral("SUBCLASSE"), QStringLiteral("VERSAO")});
}
