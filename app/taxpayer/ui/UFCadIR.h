#pragma once
// "Tabela de IR": the income-tax brackets in force from each start date.

#include "UFCadTabelaDatada.h"

class TFCadIR : public TFCadTabelaDatada {
    Q_OBJECT
public:
    explicit TFCadIR(QWidget *AParent = nullptr);


    Tarvik::TCurrencyEdit *ed_desconto_simplificado;
    Tarvik::TCurrencyEdit *ed_faixa1, *ed_faixa2, *ed_faixa3, *ed_faixa4;
    Tarvik::TCurrencyEdit *ed_aliquota1, *ed_aliquota2, *ed_aliquota3, *ed_aliquota4;
    Tarvik::TCurrencyEdit *ed_valor1, *ed_valor2, *ed_valor3, *ed_valor4;
    Tarvik::TCurrencyEdit *ed_aliquota_irpj;

protected:
    int32_t IdEditado() const override;
    // A new table starts on the database server's date.
    void btNovoClick() override;
};
