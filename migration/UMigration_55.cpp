/*
 * Creates two composite indexes on TB_IMOVEL, passing over those already there.
 */
#include "UMigration_55.h"

using namespace TDefine;

void TMigration_55::Up()
{
    const QString imovel = QStringLiteral("TB_IMOVEL");
    // Column order counts: the first index serves a search by CODIGO alone but hardly one by
    // SEQUENCIAL alone, and the second sorts from INSCRICAO_DISTRITO down to INSCRICAO_UNIDADE.
    const QList<TIndex> indices = {
        NewIndex(QStringLiteral("TB_IMOVEL_IDX1"), imovel, {QStringLiteral("CODIGO"), QStringLiteral("SEQUENCIAL")}, false),
        NewIndex(QStringLiteral("TB_IMOVEL_IDX2"), imovel,
                 {QStringLiteral("INSCRICAO_DISTRITO"), QStringLiteral("INSCRICAO_SETOR"), QStringLiteral("INSCRICAO_QUADRA"),
                  QStringLiteral("INSCRICAO_LOTE"), QStringLiteral("INSCRICAO_UNIDADE")},
                 false)};
    for (const TIndex &indice : indices) {
        if (Execute->Exists(indice))
            continue;
        Message(QStringLiteral("Criando índice \"%1\" na tabela \"%2\"").arg(indice.Name(), imovel));
        AddIndexIfMissing(indice);
    }
}
