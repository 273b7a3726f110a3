/*
 * Sets up the value-type table on the shared code-and-description form, listed by code.
 */
#include "UFCadTIValores.h"

#include "Entidades.Klv.h"

TFCadTIValores::TFCadTIValores(QWidget *AParent) : TFCadTabelaCodigo(QStringLiteral("Tabela de Valores"), AParent)
{
    setObjectName(QStringLiteral("FCadTIValores"));
    Montar<&TValor::Codigo, &TValor::Descricao>(true);
}
