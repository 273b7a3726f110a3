#pragma once
// What the report filter dialogs share: a single-border modal dialog with the period pair, the
// OK / Cancel buttons, code edits with their description label, the fixed combos, the Enter walk
// from control to control, F8 on a code edit and the OK that checks before it closes. A refused
// OK shows its message, focuses the control it names and keeps every value typed.

#include "Tarvik.UI.ButtonEdit.Types.h"
#include "Tarvik.UI.Editors.h"
#include "UFiltrosRelatorio.h"

#include <QDialog>
#include <QHash>

#include <typeindex>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TFFiltroRelatorioBase : public QDialog {
    Q_OBJECT
public:
    TFFiltroRelatorioBase(const QString &AObjectName, const QString &ACaption, QWidget *AParent);

    Tarvik::TDateEdit *ed_data1 = nullptr;
    Tarvik::TDateEdit *ed_data2 = nullptr;
    QPushButton *bt_ok = nullptr;
    QPushButton *bt_cancelar = nullptr;

    // The OK button's work: the dialog's checks, then its results and the close with OK.
    void Confirmar();

protected:
    // The checks of the dialog; the results are stored only when nothing is refused.
    virtual TVerificacaoFiltro Verificar() = 0;
    virtual void GuardarResultados() = 0;
    // Once, on the first show: lookups registered, focus placed.
    virtual void FormShow();

    QVBoxLayout *Corpo() const { return FCorpo; }
    // The period labels and edits at the top; the period as typed, and shown again after the
    // checks (the dates exchanged when they were reversed).
    void CriarPeriodo();
    TPeriodoFiltro PeriodoDigitado() const;
    void MostrarPeriodo(const TPeriodoFiltro &APeriodo);
    // OK, and "Cancelar" when the dialog has it, at the bottom right.
    void CriarBotoes(bool ACancelar);
    // A code edit of up to seven digits with its ellipsis button and its description label (none
    // for an empty name), in a row of AGrupo.
    Tarvik::TButtonEdit *CriarCodigo(const QString &AName, const QString &ALabelName, QLabel *&ALabel, QWidget *AGrupo);
    // A fixed combo of "code - text" items, nothing chosen; its value is the chosen item's code.
    QComboBox *CriarCombo(const QString &AName, const QStringList &AItens, QWidget *AParent);
    static QString ValorCombo(const QComboBox *ACombo);
    // A caption label and a control side by side, in a new row of ALayout.
    static QWidget *Linha(const QString &ACaption, QWidget *AControle, QWidget *AParent);

    // Enter in AOrigem moves to ADestino (date edits check their text first); F8 in AEdit clicks
    // its button.
    void EnterPara(QWidget *AOrigem, QWidget *ADestino);
    void F8AbreBusca(Tarvik::TButtonEdit *AEdit);
    // The lookup of a code edit, when a lookup form is registered under AFormClass; while none
    // is, the edit takes a typed code and no search window opens.
    bool RegistrarBusca(Tarvik::TButtonEdit *AEdit, QLabel *ALabel, std::type_index AEntidade, const QString &AFormClass,
                        const QString &ATitulo, const QString &AMensagem, const QString &AMembroRetorno,
                        const QString &AMembroDescricao, bool APopup = true, const Tarvik::TSqlCondition &AFiltro = {},
                        Tarvik::TProcButtonEditOnChange AOnChange = {});

    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    void Recusar(const TRecusaFiltro &ARecusa);

private:
    QVBoxLayout *FCorpo;
    QHash<QObject *, QWidget *> FEnter;
    bool FMostrado = false;
};
