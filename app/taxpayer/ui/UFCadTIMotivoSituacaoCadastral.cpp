/*
 * Lists the reasons of a registration situation by code and description; the constructor only
 * supplies the query and columns, and the base does the rest.
 */
#include "UFCadTIMotivoSituacaoCadastral.h"

TFCadTIMotivoSituacaoCadastral::TFCadTIMotivoSituacaoCadastral(QWidget *AParent)
    : TFCadTabelaInterna(QStringLiteral("Motivo da Situação Cadastral"),
                         QStringLiteral("select * from ti_motivo_situacao_cadastral"), AParent)
{
    setObjectName(QStringLiteral("FCadTIMotivoSituacaoCadastral"));
    Coluna(QStringLiteral("CODIGO"), QStringLiteral("CÓDIGO"), 90);
    Coluna(QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), 500);
}
