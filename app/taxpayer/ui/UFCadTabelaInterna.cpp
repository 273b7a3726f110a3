#include "UFCadTabelaInterna.h"

using namespace Tarvik;

TFCadTabelaInterna::TFCadTabelaInterna(const QString &ACaption, const QString &ASql, QWidget *AParent)
    : TFTarvikUIBaseCadastro(ACaption, AParent)
{
    SetSQLQuery(ASql);
    // No editors: the editor area stays as small as the base allows.
    SetAlturaCadastro(60);
}

int TFCadTabelaInterna::ColunaDaListagem(const QString &AField, const QString &ACaption, int AWidth, bool AVisivel)
{
    const int indice = view->AddColumn(TGridColumn(QStringLiteral("view") + AField, AField, ACaption, -1, AWidth));
    if (!AVisivel)
        view->SetColumnVisible(indice, false);
    return indice;
}
