#include "UFCadTabelaInterna.h"

using namespace Tarvik;

TFCadTabelaInterna::TFCadTabelaInterna(const QString &ACaption, const QString &ASql, QWidget *AParent)
    : TFTarvikUIBaseCadastro(ACaption, AParent)
{
    SetSQLQuery(ASql);
    // No editors: the editor area stays as small as the base allows.
    SetAlturaCadastro(60);
}
