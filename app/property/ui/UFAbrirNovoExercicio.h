#pragma once
// The dialog that opens a new IPTU fiscal year: the year's date, the reference date of the DAM due
// dates and, when years exist, where its settings come from (the newest year, or another year of
// the list).

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace Tarvik {
class TDateEdit;
}

class TFAbrirNovoExercicio : public QDialog {
    Q_OBJECT
public:
    explicit TFAbrirNovoExercicio(QWidget *AParent = nullptr);

    static constexpr int AlturaSemEscolha = 270;
    static constexpr int AlturaComEscolha = 310;

    // The year to copy when "Copiar configurações de outro exercício" is chosen with a year picked;
    // else a null date (the newest year, or defaults when there is none).
    QDate ExercicioOrigem() const;
    // The proposals of the show, by the database server's date.
    void Preparar();
    // The checks of OK; true closes the dialog.
    bool Confirmar();

    Tarvik::TDateEdit *ed_data_exercicio;
    Tarvik::TDateEdit *ed_data_referencia;
    QLabel *lb_nota_referencia;
    QRadioButton *rb_copiar_exercicio_anterior;
    QRadioButton *rb_copiar_outro_exercicio;
    QComboBox *cb_data_exercicio;
    QPushButton *bt_ok;
    QPushButton *bt_cancelar;
    bool copiar = false;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    bool FPreparado = false;
};
