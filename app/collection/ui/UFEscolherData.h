#pragma once
// "Escolha a Data": asks for one date. A text that is no date is refused as the editor is left
// ("Data Inválida!"); "OK" with no date asks for it ("Preencha os campos!").

#include <QDate>
#include <QDialog>

class QPushButton;
namespace Tarvik {
class TDateEdit;
}

class TFEscolherData : public QDialog {
    Q_OBJECT
public:
    explicit TFEscolherData(QWidget *AParent = nullptr);

    // The date chosen, on the OK result.
    QDate data;

    Tarvik::TDateEdit *ed_data;
    QPushButton *btOK;
    QPushButton *btCancelar;

    void btOKClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;
};
