#pragma once
// The tax and fee lines of a document's form (business permit, occupancy permit, ITBI): the grid
// of the calculation's lines with their total, the buttons and the grid's pop-up menu that add,
// edit and remove a line, and the page of the line editor (revenue, value type, rate or value).
// The lines and their rules are the calculation's (a TTabelaImpostos); the form says what the
// editor's OK writes. A refusal of the calculation is shown in the box of its kind.

#include "Tarvik.UI.Editors.h"
#include "UDialogUtils.h"
#include "ULinhaReceita.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TComboLetras;

class TEditorImpostos : public QGroupBox {
    Q_OBJECT
public:
    // What the documents' forms show differently.
    struct TAparencia {
        QString Titulo;
        QString Adicionar, Editar, Remover; // the three buttons over the grid
        bool ColunaCodigo = true;           // the revenue's code before its description
        QList<int> Larguras;                // of every column but the last
        int AlturaGrade = 0;
        QString RotuloTotal;                // before the total, under the grid
        QStringList Tipos;                  // the value types the editor offers
        QString RotuloValor;                // the caption of the rate or value
        bool IndicePercentual = true;       // a rate of type I shows as a percentage
        Tarvik::TDialogButton PadraoRemover = Tarvik::bYes;        // the default answer of the removal question
        bool EditarSoComLinhas = false;     // the menu's "Editar" only while the grid has lines
        bool OcultarBotoesAoVisualizar = true;

        // The business permit's lines.
        static TAparencia Alvara();
        // The occupancy permit's and the ITBI's: the same captions and rules; each form sets its
        // grid's columns.
        static TAparencia Documento();
    };

    TEditorImpostos(const TAparencia &AAparencia, TTabelaImpostos &ATabela, QWidget *AParent = nullptr);
    ~TEditorImpostos() override;

    // The editor's OK: writes the line typed (revenue id, value type, rate or value). What it
    // refuses is shown and the editor stays open.
    std::function<void(int32_t, const QString &, double)> AoConfirmar;

    // The lines and the total as the calculation holds them now.
    void Mostrar();
    // The grid page, its buttons shown unless the form only shows the record.
    void MostrarGrade();
    bool Editando() const;
    void SomenteLeitura(bool ASomenteLeitura);
    int LinhaAtual() const;

    void AdicionarClick();
    void EditarClick();
    void RemoverClick();
    void OKClick();
    void CancelarClick();

    QStackedWidget *pcImpostos = nullptr;
    QWidget *pagina_grid = nullptr, *pagina_edicao = nullptr;
    QTableWidget *cdsImpostos = nullptr;
    QLabel *lb_total_impostos = nullptr;
    QPushButton *btAdicionar = nullptr, *btEditar = nullptr, *btRemover = nullptr;
    QMenu *MenuImpostos = nullptr;
    QAction *acAdicionar = nullptr, *acEditar = nullptr, *acRemover = nullptr;
    Tarvik::TButtonEdit *ed_imposto = nullptr;
    QLabel *lb_imposto = nullptr;
    TComboLetras *ed_tipo = nullptr;
    Tarvik::TCurrencyEdit *ed_aliquota = nullptr;
    QPushButton *btOK = nullptr, *btCancelar = nullptr;

private:
    // The grid's current row; -1 after AMensagem when there is none.
    int linhaEscolhida(const QString &AMensagem) const;
    void mostrarTipo(const QString &ATipo);
    void tipoAlterado();
    void abrirEditor();
    void registrarReceita();

    TAparencia FAparencia;
    TTabelaImpostos &FTabela;
    bool FSomenteLeitura = false;
    int32_t FIdReceita = 0; // the revenue the lookup found
};
