#pragma once
// The text models of the clearance certificate: a title and a body with placeholders that the
// certificate issue fills in. A new model starts from the default text.

#include "Tarvik.UI.Base.Cadastro.h"

class QLabel;
class QPlainTextEdit;

class TFCadModelosCertidaoNegativa : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadModelosCertidaoNegativa(QWidget *AParent = nullptr);

    static const QString TituloPadrao;
    // The three lines of the default text.
    static const QStringList TextoPadrao;

    // The default title and text into the editors.
    void RestaurarTextoPadrao();
    // The link: asks first, restores on yes.
    void lb_certidao_restaurar_texto_padraoClick();

    QLineEdit *ed_id = nullptr;
    QLineEdit *ed_titulo = nullptr;
    QPlainTextEdit *ed_legislacao = nullptr;
    QLabel *lb_certidao_restaurar_texto_padrao = nullptr;

protected:
    void btNovoClick() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void destacarLink(bool ASobre);
};
