#pragma once
// "Tabela de INSS": the INSS rate and ceiling in force from each date.

#include "UFCadTabelaDatada.h"

class TFCadINSS : public TFCadTabelaDatada {
    Q_OBJECT
public:
    explicit TFCadINSS(QWidget *AParent = nullptr);

    Tarvik::TCurrencyEdit *ed_aliquota, *ed_valor;

protected:
    int32_t IdEditado() const override;
};
