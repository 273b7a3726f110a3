#include "UMigration_44.h"

void TMigration_44::Up()
{
    const QString lista = QStringLiteral("TI_LCP116");
    if (!Execute->TableExists(lista))
        return;
    Message(QStringLiteral("Alterando tamanho da coluna \"DESCRICAO\" da tabela \"TI_LCP116\""));
    Execute->ExecuteScript(QStringLiteral("ALTER TABLE TI_LCP116 ALTER DESCRICAO TYPE VARCHAR(1000)"));
    Message(QStringLiteral("Cadastrando novos items na tabela \"TI_LCP116\""));
    // Only the items this repository ships; the amended wording of the others comes in with the
    // official list.
    UpsertTableRows(Connection(), lista, QStringLiteral("TI_LCP116_V44.tsv"), {QStringLiteral("CODIGO")});
}
