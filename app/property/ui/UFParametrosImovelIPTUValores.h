#pragma once
// The value grids of the tabs "Subtipos" and "Fator de Localização": a grid of rows with the
// year's value, a value editor, "Salvar [ENTER]" and "Excluir [DEL]".

#include "UValoresExercicioIPTU.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace Tarvik {
class TCurrencyEdit;
class TGridView;
} // namespace Tarvik

class TGradeValoresIPTU : public QWidget {
    Q_OBJECT
public:
    enum class TTipo { FatorLocalizacao, Subtipo };
    TGradeValoresIPTU(TTipo ATipo, std::function<QDate()> AExercicio, QWidget *AParent);
    ~TGradeValoresIPTU() override;

    Tarvik::TGridView *Grade() const { return FGrade; }
    void Carregar();
    int Linhas() const;
    // Shows the current row's value in the editor (cleared when it has none).
    void MostrarValorAtual();
    void Salvar();
    void Excluir();

    Tarvik::TCurrencyEdit *ed_valor;
    QPushButton *bt_salvar, *bt_excluir;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    int colunaValor() const { return FTipo == TTipo::Subtipo ? 4 : 2; }
    // Puts the current row on the row of this key.
    void localizar(const QVariantList &AChave);
    QVariantList chaveAtual() const;

    TTipo FTipo;
    TValoresExercicioIPTU FLogica;
    Tarvik::TGridView *FGrade;
    std::function<QDate()> FExercicio;
};
