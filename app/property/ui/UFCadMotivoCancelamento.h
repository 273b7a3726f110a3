#pragma once
// "Cadastro de Motivos de Cancelamento": the reasons for cancelling a property.

#include "UFCadDescricao.h"

class TFCadMotivoCancelamento : public TFCadDescricao {
    Q_OBJECT
public:
    explicit TFCadMotivoCancelamento(QWidget *AParent = nullptr);
};
