#pragma once
// The natures of real-estate transactions: a two-digit code, a description, whether an ITBI of
// the nature names a transmitter and the fraction of the transaction value that forms the tax
// base. Also the lookup form of the ITBI form's nature editor.

#include "Tarvik.UI.Base.Cadastro.h"

#include <optional>

class QComboBox;
class QLineEdit;
namespace Tarvik {
class TCurrencyEdit;
}

// The code proposed for a new nature after the highest one stored (0 for none): the next number
// zero-filled to two digits; none once "99" is taken, the column holding two characters.
std::optional<QString> ProximoCodigoNaturezaITBI(int32_t AUltimoCodigo);

class TFCadNaturezaITBI : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    static const QString MsgSemCodigoDisponivel;

    explicit TFCadNaturezaITBI(QWidget *AParent = nullptr);

    QLineEdit *ed_codigo = nullptr;
    QLineEdit *ed_descricao = nullptr;
    QComboBox *ed_permitir_transmitente = nullptr;
    Tarvik::TCurrencyEdit *ed_fracao_valor_venal = nullptr;

protected:
    void btNovoClick() override;
    void btEditarClick() override;
    void btSalvarClick() override;
};
