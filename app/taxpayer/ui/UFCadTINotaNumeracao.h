#pragma once
// "Tabela Interna - Nota Numeração": the invoice numbering modes the parameters choose from. The
// numbering knows the codes "A", "D" and "N"; the descriptions are free. A mode's code is its key
// and does not change once saved.

#include "Tarvik.UI.Base.Cadastro.h"

class QLineEdit;

class TFCadTINotaNumeracao : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadTINotaNumeracao(QWidget *AParent = nullptr);

    QLineEdit *ed_codigo;
    QLineEdit *ed_descricao;

    // Editing keeps the code: its editor stays disabled.
    void AtualizarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar) override;
};
