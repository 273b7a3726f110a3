/*
 * Frees a property from needing an owner record, copies three owner fields from TB_CONTRIBUINTE
 * into TB_IMOVEL, and gives TB_DAM an indexed property column. Column additions are guarded by
 * existence tests, so a second run skips those already there.
 */
#include "UMigration_07.h"

using namespace TDefine;

void TMigration_07::Up()
{
    const QString imovel = QStringLiteral("TB_IMOVEL");

    // 1. A property may be left without an owner record.
    SetNullable(imovel, QStringLiteral("ID_PROPRIETARIO"));

    // 2 to 4. The owner's type, document and name copied into every version.
    const struct {
        const char *Column;
        TColumn Definition;
        const char *After;
        const char *Source;
        bool NotNull;
    } copies[] = {
        {"PROPRIETARIO_TIPO", NewColumn(QStringLiteral("PROPRIETARIO_TIPO"), dtVARCHAR, 1), "ID_PROPRIETARIO", "tipo", true},
        {"PROPRIETARIO_CPF_CNPJ", NewColumn(QStringLiteral("PROPRIETARIO_CPF_CNPJ"), dtVARCHAR, 14), "PROPRIETARIO_TIPO",
         "cpf_cnpj", false},
        {"PROPRIETARIO_NOME", NewColumn(QStringLiteral("PROPRIETARIO_NOME"), dtVARCHAR, 100), "PROPRIETARIO_CPF_CNPJ", "nome",
         true}};
    // The array order matters: PROPRIETARIO_CPF_CNPJ is placed after PROPRIETARIO_TIPO, so that
    // column has to exist first.
    for (const auto &copy : copies) {
        const QString column = QString::fromLatin1(copy.Column);
        if (!Execute->ColumnExists(column, imovel)) {
            Message(CreatingFieldText(column, imovel));
            Execute->AddColumn(copy.Definition, imovel, QString::fromLatin1(copy.After));
            // Runs only when the column is new; for the first entry %1 is proprietario_tipo and %2
            // is tipo.
            Sql(QStringLiteral("update tb_imovel set %1 = (select %2 from tb_contribuinte where id_contribuinte=id_proprietario) "
                               "where id_proprietario is not null")
                    .arg(column.toLower(), QString::fromLatin1(copy.Source)));
        }
        // Kept outside the existence test, so a column added by a run that stopped early still
        // gets its constraint.
        if (copy.NotNull)
            SetNotNull(imovel, column);
    }

    // 5. The property a DAM belongs to.
    const QString dam = QStringLiteral("TB_DAM");
    if (!Execute->ColumnExists(QStringLiteral("ID_IMOVEL"), dam)) {
        Message(CreatingFieldText(QStringLiteral("ID_IMOVEL"), dam));
        Execute->AddColumn(NewColumn(QStringLiteral("ID_IMOVEL"), dtINTEGER), dam, QStringLiteral("ID_CONTRIBUINTE"));
    }
    AddIndexIfMissing(NewIndex(QStringLiteral("TB_DAM_IDX1"), dam, {QStringLiteral("ID_IMOVEL")}, false));
}
