/*
 * Sets up the segment table on the shared code-and-description form, listed by description.
 */
#include "UFCadTISegmentos.h"

#include "Entidades.Klv.h"

TFCadTISegmentos::TFCadTISegmentos(QWidget *AParent) : TFCadTabelaCodigo(QStringLiteral("Tabela de Segmentos"), AParent)
{
    setObjectName(QStringLiteral("FCadTISegmentos"));
    Montar<&TSegmento::Codigo, &TSegmento::Descricao>(false);
}
