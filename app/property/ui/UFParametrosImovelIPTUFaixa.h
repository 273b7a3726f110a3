#pragma once
// The four band dialogs of the IPTU parameters window: two bounds and, but for the preview band,
// a value. They share one layout, the key handling and the checks on "Salvar".

#include "UFaixasExercicioIPTU.h"

#include <QDialog>
#include <QString>

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace Tarvik {
class TCurrencyEdit;
class TGridView;
}

class TFDialogoFaixaIPTU : public QDialog {
    Q_OBJECT
public:
    // The band's id (-1 for a new band) and item, kept for the save.
    int32_t id = -1;
    int32_t id_item = -1;

    TTipoFaixaIPTU Tipo() const { return FTipo; }
    // Fills the editors from a band; a new band leaves them empty.
    void Preencher(const TFaixaIPTU &AFaixa);
    TFaixaIPTU Faixa() const;
    // The checks of "Salvar" in order; the first failing one warns, focuses its editor and
    // answers false.
    bool Confirmar();

    Tarvik::TCurrencyEdit *EditorMinimo() const { return FMinimo; }
    Tarvik::TCurrencyEdit *EditorMaximo() const { return FMaximo; }
    Tarvik::TCurrencyEdit *EditorValor() const { return FValor; } // null for the preview band
    QPushButton *bt_salvar;
    QPushButton *bt_cancelar;

protected:
    struct TEditorFaixa {
        const char *Nome;
        QString Rotulo;
        QString Formato;
        QString MensagemVazio;
    };
    TFDialogoFaixaIPTU(TTipoFaixaIPTU ATipo, const QString &ACaption, const TEditorFaixa &AMinimo,
                       const TEditorFaixa &AMaximo, const std::optional<TEditorFaixa> &AValor,
                       const QString &AMensagemOrdem, QWidget *AParent);
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    // A check of the value after "not empty" (the instalment count's limit); empty text passes.
    virtual QString ValidarValor(double) const { return {}; }

private:
    TTipoFaixaIPTU FTipo;
    Tarvik::TCurrencyEdit *FMinimo, *FMaximo, *FValor = nullptr;
    QString FVazioMinimo, FVazioMaximo, FVazioValor, FMensagemOrdem;
};

class TFParametrosImovelIPTUAliquota : public TFDialogoFaixaIPTU {
    Q_OBJECT
public:
    explicit TFParametrosImovelIPTUAliquota(QWidget *AParent = nullptr);
    Tarvik::TCurrencyEdit *ed_vvi_minimo, *ed_vvi_maximo, *ed_aliquota;
};

class TFParametrosImovelIPTUParcela : public TFDialogoFaixaIPTU {
    Q_OBJECT
public:
    explicit TFParametrosImovelIPTUParcela(QWidget *AParent = nullptr);
    Tarvik::TCurrencyEdit *ed_iptu_minimo, *ed_iptu_maximo, *ed_qtd_parcelas;

protected:
    QString ValidarValor(double AValor) const override;
};

class TFParametrosImovelIPTUPrevio : public TFDialogoFaixaIPTU {
    Q_OBJECT
public:
    explicit TFParametrosImovelIPTUPrevio(QWidget *AParent = nullptr);
    Tarvik::TCurrencyEdit *ed_iptu_minimo, *ed_iptu_maximo;
};

class TFParametrosImovelIPTUFatorGleba : public TFDialogoFaixaIPTU {
    Q_OBJECT
public:
    explicit TFParametrosImovelIPTUFatorGleba(QWidget *AParent = nullptr);
    Tarvik::TCurrencyEdit *ed_area_minima, *ed_area_maxima, *ed_valor_fator;
};

// The dialog of a kind, for the window.
std::unique_ptr<TFDialogoFaixaIPTU> NovoDialogoFaixaIPTU(TTipoFaixaIPTU ATipo, QWidget *AParent);

// A tab's band grid with its group box and its three buttons: new, edit (also a double click or
// Enter on a row) and delete. Each change is stored at once and the grid is reloaded and put on
// the changed row.
class TGradeFaixasIPTU : public QWidget {
    Q_OBJECT
public:
    struct TNomes {
        QString Grade, Novo, Editar, Excluir; // component names
        QString TextoNovo;                    // "Nova Alíquota", "Nova Regra", "Novo Fator"
    };
    // AExercicio: the year shown (invalid: none); AItem: the item of a new rate band.
    TGradeFaixasIPTU(TTipoFaixaIPTU ATipo, const QString &AGrupo, const TNomes &ANomes,
                     std::function<QDate()> AExercicio, std::function<int32_t()> AItem, QWidget *AParent);
    ~TGradeFaixasIPTU() override;

    TTipoFaixaIPTU Tipo() const { return FTipo; }
    Tarvik::TGridView *Grade() const { return FGrade; }
    TFaixasExercicioIPTU &Logica() { return FLogica; }

    // Reads the year's bands again (of the current item for rates).
    void Carregar();
    int Linhas() const;
    // The band of the current row; none when there is no row.
    std::optional<TFaixaIPTU> FaixaAtual() const;
    // Puts the current row on the band with these bounds.
    void Localizar(double AMinimo, double AMaximo);

    void Novo();
    void Editar();
    void Excluir();

    // Tests answer the dialog in place of a user: called with the filled dialog before it is
    // shown; answers whether it was confirmed.
    using TExecucaoDialogo = std::function<bool(TFDialogoFaixaIPTU &)>;
    void SetExecucaoDialogo(TExecucaoDialogo AExecucao) { FExecucao = std::move(AExecucao); }

    QPushButton *bt_novo, *bt_editar, *bt_excluir;

signals:
    // The bands were read again.
    void carregado();

private:
    void editar(const TFaixaIPTU &AFaixa);

    TTipoFaixaIPTU FTipo;
    TFaixasExercicioIPTU FLogica;
    Tarvik::TGridView *FGrade;
    std::function<QDate()> FExercicio;
    std::function<int32_t()> FItem;
    TExecucaoDialogo FExecucao;
};
