/*
 * Lists the LC 116/2003 services by ascending code, with the constructor supplying just query,
 * columns and order to the internal-table base that does the rest.
 */
#include "UFCadTILCP116.h"

using namespace Tarvik;

TFCadTILCP116::TFCadTILCP116(QWidget *AParent)
    : TFCadTabelaInterna(QStringLiteral("Lista de Serviços - Lei Comp. 116/2003"), QStringLiteral("select * from ti_lcp116"),
                         AParent)
{
    setObjectName(QStringLiteral("FCadTILCP116"));
    Coluna(QStringLiteral("CODIGO"), QStringLiteral("CÓDIGO"), 95);
    Coluna(QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), 600);
    AddOrder(QStringLiteral("viewCODIGO"), odAscending);
}
