/*
 * Lists the CNAE subclasses for browsing and picking: the constructor gives the base a query that
 * leaves out the rows without a subclass, then declares the columns and the order. It adds no
 * behaviour of its own.
 */
#include "UFCadTICNAE.h"

using namespace Tarvik;

TFCadTICNAE::TFCadTICNAE(QWidget *AParent)
    : TFCadTabelaInterna(QStringLiteral("Tabela do CNAE"),
                         QStringLiteral("select * from ti_cnae where subclasse is not null order by versao, subclasse"), AParent)
{
    setObjectName(QStringLiteral("FCadTICNAE"));
    Coluna(QStringLiteral("SUBCLASSE"), QStringLiteral("CÓDIGO"), 95);
    Coluna(QStringLiteral("DENOMINACAO"), QStringLiteral("DENOMINAÇÃO"), 450);
    Coluna(QStringLiteral("SESSAO"), QStringLiteral("S"), 30);
    Coluna(QStringLiteral("DIVISAO"), QStringLiteral("D"), 35);
    Coluna(QStringLiteral("GRUPO"), QStringLiteral("G"), 50);
    Coluna(QStringLiteral("CLASSE"), QStringLiteral("CLASSE"), 70);
    Coluna(QStringLiteral("VERSAO"), QStringLiteral("VERSAO"), 80);
    // The last argument, false, hides the column, as for ATIVO below; the field still comes with
    // the rows, since the query selects everything.
    Coluna(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), 60, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("NOTA_EXPLICATIVA"), QStringLiteral("NOTA_EXPLICATIVA"), 200, TFieldKind::fkText, {}, false);
    // The grid has no column chooser yet: hidden is all it takes to keep ATIVO out of sight.
    Coluna(QStringLiteral("ATIVO"), QStringLiteral("ATIVO"), 40, TFieldKind::fkText, {}, false);
    AddOrder(QStringLiteral("viewSUBCLASSE"), odAscending);
}
