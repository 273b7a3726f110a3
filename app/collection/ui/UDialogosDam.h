#pragma once
// Pieces the DAM dialogs share: how an empty date editor is told from a date that does not read,
// the Enter key, and TFDialogoDam, the look and flow of "Baixar DAM" and "Alterar Vencimento de
// DAM" (dotted labels, amounts, "SELIC", the question before the action).

#include "UEncargosDam.h"

#include "Tarvik.UI.Editors.h"

#include <QDialog>
#include <QHash>
#include <QKeyEvent>

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace DialogosDam {

// No digit typed.
inline bool DataVazia(const Tarvik::TDateEdit *AEditor)
{
    for (const QChar c : AEditor->text())
        if (c.isDigit())
            return false;
    return true;
}

// The date typed, or a null date when it is empty or does not read.
inline QDate DataDe(const Tarvik::TDateEdit *AEditor) { return DataVazia(AEditor) ? QDate() : AEditor->Date(); }

inline bool TeclaEnter(QEvent *AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    const int tecla = static_cast<QKeyEvent *>(AEvent)->key();
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

} // namespace DialogosDam

// A DAM dialog: rows of a dotted label and an editor or a value, "Cancelar" and the dialog's
// action. Its amounts are recomputed whenever the date or an amount changes, and once when it
// first shows (after Carregar).
class TFDialogoDam : public QDialog {
    Q_OBJECT
public:
    ~TFDialogoDam() override;

    // Made by the dialog, in the order the focus goes through them.
    Tarvik::TCurrencyEdit *ed_multa = nullptr;
    Tarvik::TCurrencyEdit *ed_juros = nullptr;
    QPushButton *btSelic = nullptr;
    QPushButton *btCancelar = nullptr;
    QLabel *lb_vencimento;
    QLabel *lb_valor_dam;

    void AtualizarValores();
    virtual void btSelicClick() = 0;

protected:
    TFDialogoDam(const QString &ANome, const QString &ATitulo, QWidget *AParent);

    Tarvik::TDateEdit *EditorData(const char *ANome);
    Tarvik::TCurrencyEdit *EditorValor(const char *ANome);
    // A value shown, not typed; the total to pay in bold.
    QLabel *RotuloValor(const char *ANome, bool ADestaque = false);
    void AdicionarLinha(const QString &ARotulo, QWidget *AEditor, QWidget *AExtra = nullptr);
    QLabel *RotuloPontilhado(const QString &ATexto);
    QPushButton *BotaoSelic();
    // "Cancelar" and the dialog's action, the last row.
    QPushButton *Botoes(const char *ANomeAcao, const QString &ATextoAcao);
    // Enter in AEditor moves to the first of ASeguintes that is enabled.
    void AoEnter(QWidget *AEditor, std::initializer_list<QWidget *> ASeguintes);
    // A text that is no number counts as nothing until it is corrected.
    static double ValorDe(const Tarvik::TCurrencyEdit *AEditor);
    // "SELIC": the interest into "Juros", or the message why not (a date first).
    void AplicarSelic(bool APermitida, const QString &AMensagemData, const std::function<TResultadoSelic()> &AJuros);
    // Before the action: the first problem found (the date takes the focus), else the question.
    bool Confirmado(const QString &AProblema, const QString &APergunta);

    // Reads what the dialog shows, once, when it first shows.
    virtual void Carregar() = 0;
    virtual void Recalcular() = 0;

    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    QGridLayout *FGrade;
    QHBoxLayout *FBotoes;
    Tarvik::TDateEdit *FData = nullptr;
    QHash<QObject *, QList<QWidget *>> FSeguintes;
    int FLinhas = 0;
    bool FCarregado = false;
    bool FAtualizando = false;
};
