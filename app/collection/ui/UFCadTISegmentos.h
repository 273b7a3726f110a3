#pragma once
// "Tabela de Segmentos": the FEBRABAN segments of the collection bar code.

#include "UFCadTabelaCodigo.h"

class TFCadTISegmentos : public TFCadTabelaCodigo {
    Q_OBJECT
public:
    explicit TFCadTISegmentos(QWidget *AParent = nullptr);
};
