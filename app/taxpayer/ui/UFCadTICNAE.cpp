#include "UFCadTICNAE.h"

using namespace Tarvik;

TFCadTICNAE::TFCadTICNAE(QWidget *AParent)
    : TFCadTabelaInterna(QStringLiteral("Tabela do CNAE"),
                         QStringLiteral("select * from ti_cnae where subclasse is not null order by versao, subclasse"), AParent)
{
    setObjectName(QStringLiteral("FCadTICNAE"));
    ColunaDaListagem(QStringLiteral("SUBCLASSE"), QStringLiteral("CÓDIGO"), 95);
    ColunaDaListagem(QStringLiteral("DENOMINACAO"), QStringLiteral("DENOMINAÇÃO"), 450);
    ColunaDaListagem(QStringLiteral("SESSAO"), QStringLiteral("S"), 30);
    ColunaDaListagem(QStringLiteral("DIVISAO"), QStringLiteral("D"), 35);
    ColunaDaListagem(QStringLiteral("GRUPO"), QStringLiteral("G"), 50);
    ColunaDaListagem(QStringLiteral("CLASSE"), QStringLiteral("CLASSE"), 70);
    ColunaDaListagem(QStringLiteral("VERSAO"), QStringLiteral("VERSAO"), 80);
    ColunaDaListagem(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), 60, false);
    ColunaDaListagem(QStringLiteral("NOTA_EXPLICATIVA"), QStringLiteral("NOTA_EXPLICATIVA"), 200, false);
    // The grid has no column chooser yet: hidden is all it takes to keep ATIVO out of sight.
    ColunaDaListagem(QStringLiteral("ATIVO"), QStringLiteral("ATIVO"), 40, false);
    AddOrder(QStringLiteral("viewSUBCLASSE"), odAscending);
}
