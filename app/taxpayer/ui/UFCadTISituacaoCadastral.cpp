/*
 * Lists the registration situations by code and description, handing the query and columns to the
 * internal-table base, which does the rest.
 */
#include "UFCadTISituacaoCadastral.h"

TFCadTISituacaoCadastral::TFCadTISituacaoCadastral(QWidget *AParent)
    : TFCadTabelaInterna(QStringLiteral("Situação Cadastral"), QStringLiteral("select * from ti_situacao_cadastral"), AParent)
{
    setObjectName(QStringLiteral("FCadTISituacaoCadastral"));
    Coluna(QStringLiteral("CODIGO"), QStringLiteral("CÓDIGO"), 90);
    Coluna(QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), 350);
}
