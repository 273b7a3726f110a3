#include "UFCadTIMotivoSituacaoCadastral.h"

TFCadTIMotivoSituacaoCadastral::TFCadTIMotivoSituacaoCadastral(QWidget *AParent)
    : TFCadTabelaInterna(QStringLiteral("Motivo da Situação Cadastral"),
                         QStringLiteral("select * from ti_motivo_situacao_cadastral"), AParent)
{
    setObjectName(QStringLiteral("FCadTIMotivoSituacaoCadastral"));
    ColunaDaListagem(QStringLiteral("CODIGO"), QStringLiteral("CÓDIGO"), 90);
    ColunaDaListagem(QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), 500);
}
