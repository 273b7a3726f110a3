/*
 * Adds four columns to the properties, each under its own existence check, and renames one factor
 * item. The rename looks the item up first and is skipped, message included, when there is none.
 */
#include "UMigration_23.h"

using namespace TDefine;

void TMigration_23::Up()
{
    const QString imovel = QStringLiteral("TB_IMOVEL");
    for (const TColumn &column : {NewColumn(QStringLiteral("FORO_DATA_EXPEDICAO"), dtDATE),
                                  NewColumn(QStringLiteral("FORO_LIVRO_REGISTRO_NUMERO"), dtVARCHAR, 20),
                                  NewColumn(QStringLiteral("FORO_LIVRO_REGISTRO_FOLHA"), dtVARCHAR, 20),
                                  NewColumn(QStringLiteral("FORO_PROPRIETARIO_TIPO"), dtINTEGER)}) {
        if (!Execute->ColumnExists(column.ColumnName(), imovel)) {
            Message(QStringLiteral("Adicionando campo \"%1\" da tabela \"TB_IMOVEL\"").arg(column.ColumnName()));
            Execute->AddColumn(column, imovel);
        }
    }
    // The pair FT_PAT and 4 selects the item; should several rows match, the lowest ID_ITEM is the
    // one renamed, and the result is the same on each run.
    const QVariant item = Scalar(QStringLiteral("SELECT FIRST 1 ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_PAT' AND COD_ITEM = 4 "
                                                "ORDER BY ID_ITEM"));
    if (item.isValid()) {
        Message(QStringLiteral("Adicionando item \"4 - AFORADO\" no grupo \"PATRIMÔNIO\" do BCI"));
        Sql(QStringLiteral("UPDATE TI_FATOR_ITENS SET DESCRICAO = 'AFORADO' WHERE ID_ITEM = :ID"), {{QStringLiteral("ID"), item}});
    }
}
