#pragma once
// "Tabela de UFM": the value of the municipal fiscal unit in force from each date.

#include "UFCadTabelaDatada.h"

class TFCadUFIR : public TFCadTabelaDatada {
    Q_OBJECT
public:
    explicit TFCadUFIR(QWidget *AParent = nullptr);

    Tarvik::TCurrencyEdit *ed_valor;

protected:
    int32_t IdEditado() const override;
};
