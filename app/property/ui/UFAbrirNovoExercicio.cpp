/*
 * Builds the new-year dialog in code, proposes its dates at the first show and checks them on OK.
 * The constructor leaves cb_data_exercicio empty and Preparar only reads it, so the years have to
 * be added, newest first and in FormatoExercicio, before the dialog is shown. bt_ok accepts only
 * when Confirmar returns true, and ExercicioOrigem turns the radio choice into a date. Nothing is
 * saved here: the service is only asked whether years exist.
 */
#include "UFAbrirNovoExercicio.h"

#include "DataService.Interfaces.Imovel.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Editors.h"
#include "UDialogUtils.h"
#include "UFuncoes.h"
#include "UParametrosExercicioIPTU.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Tarvik;

TFAbrirNovoExercicio::TFAbrirNovoExercicio(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FAbrirNovoExercicio"));
    setWindowTitle(QStringLiteral("Abrir Novo Exercício"));
    setFixedWidth(420);
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ed_data_exercicio = new TDateEdit(this);
    ed_data_exercicio->setObjectName(QStringLiteral("ed_data_exercicio"));
    ed_data_referencia = new TDateEdit(this);
    ed_data_referencia->setObjectName(QStringLiteral("ed_data_referencia"));
    ed_data_exercicio->setMaximumWidth(120);
    ed_data_referencia->setMaximumWidth(120);
    form->addRow(QStringLiteral("Exercício:"), ed_data_exercicio);
    form->addRow(QStringLiteral("Data Referência:"), ed_data_referencia);
    lb_nota_referencia = new QLabel(QStringLiteral("* Usada como referência para a data de vencimento do DAM"), this);
    lb_nota_referencia->setObjectName(QStringLiteral("lb_nota_referencia"));
    lb_nota_referencia->setStyleSheet(QStringLiteral("color: red;"));
    lb_nota_referencia->setWordWrap(true);
    form->addRow(lb_nota_referencia);
    raiz->addLayout(form);

    rb_copiar_exercicio_anterior = new QRadioButton(QStringLiteral("Copiar configurações do exercício anterior"), this);
    rb_copiar_exercicio_anterior->setObjectName(QStringLiteral("rb_copiar_exercicio_anterior"));
    rb_copiar_outro_exercicio = new QRadioButton(QStringLiteral("Copiar configurações de outro exercício"), this);
    rb_copiar_outro_exercicio->setObjectName(QStringLiteral("rb_copiar_outro_exercicio"));
    cb_data_exercicio = new QComboBox(this);
    cb_data_exercicio->setObjectName(QStringLiteral("cb_data_exercicio"));
    cb_data_exercicio->setMaximumWidth(160);
    cb_data_exercicio->setEnabled(false);
    raiz->addWidget(rb_copiar_exercicio_anterior);
    raiz->addWidget(rb_copiar_outro_exercicio);
    auto *linhaLista = new QHBoxLayout;
    linhaLista->addSpacing(20);
    linhaLista->addWidget(cb_data_exercicio);
    linhaLista->addStretch(1);
    raiz->addLayout(linhaLista);
    raiz->addStretch(1);

    auto *botoes = new QHBoxLayout;
    bt_ok = new QPushButton(QStringLiteral("OK [ENTER]"), this);
    bt_ok->setObjectName(QStringLiteral("bt_ok"));
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar [ESC]"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    // With auto-default on, a focused button would take Enter itself; off, the key reaches
    // keyPressEvent, which decides what Enter does.
    bt_ok->setAutoDefault(false);
    bt_cancelar->setAutoDefault(false);
    botoes->addStretch(1);
    botoes->addWidget(bt_ok);
    botoes->addWidget(bt_cancelar);
    raiz->addLayout(botoes);

    // toggled also fires when the button is unchecked, so going back to the previous-year option
    // disables the list again.
    connect(rb_copiar_outro_exercicio, &QRadioButton::toggled, this, [this](bool AMarcado) {
        cb_data_exercicio->setEnabled(AMarcado);
        if (AMarcado)
            cb_data_exercicio->setFocus();
    });
    connect(bt_ok, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            if (Confirmar())
                accept();
        });
    });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QDate TFAbrirNovoExercicio::ExercicioOrigem() const
{
    // isHidden() tells whether the button itself was hidden by Preparar, not whether it is on
    // screen, so the choice can still be read after the dialog has closed, when isVisible() would
    // be false.
    if (rb_copiar_outro_exercicio->isHidden() || !rb_copiar_outro_exercicio->isChecked() || cb_data_exercicio->currentIndex() < 0)
        return QDate();
    return QDate::fromString(cb_data_exercicio->currentText(), TParametrosExercicioIPTU::FormatoExercicio);
}

void TFAbrirNovoExercicio::Preparar()
{
    copiar = false;
    const QDate hoje = TFuncoes::getDataCliente();
    const bool existe = GlobalContainer().Resolve<IParametroIptuService>()->ExisteExercicio();
    QDate exercicio;
    QDate referencia;
    // An empty list is treated like having no years, since item 0 is needed to work out the next
    // one; the proposal is then January 1 of the current year, with today as reference.
    if (!existe || cb_data_exercicio->count() == 0) {
        exercicio = QDate(hoje.year(), 1, 1);
        referencia = hoje;
    } else {
        const QDate maisNovo =
            QDate::fromString(cb_data_exercicio->itemText(0), TParametrosExercicioIPTU::FormatoExercicio);
        // The reference is the later of the new year's first day and today. With 2024 as the
        // newest year, 2025-01-01 is proposed; on 2024-11-20 the reference is 2025-01-01, on
        // 2025-03-10 it is 2025-03-10.
        exercicio = QDate(maisNovo.year() + 1, 1, 1);
        referencia = exercicio > hoje ? exercicio : hoje;
    }
    const bool escolhas = existe && cb_data_exercicio->count() > 0;
    rb_copiar_exercicio_anterior->setVisible(escolhas);
    rb_copiar_outro_exercicio->setVisible(escolhas);
    cb_data_exercicio->setVisible(escolhas);
    // The radio buttons share a parent, so Qt keeps them exclusive and checking this one clears
    // the other.
    if (escolhas)
        rb_copiar_exercicio_anterior->setChecked(true);
    setFixedHeight(escolhas ? AlturaComEscolha : AlturaSemEscolha);
    ed_data_exercicio->SetDate(exercicio);
    ed_data_referencia->SetDate(referencia);
    ed_data_exercicio->setFocus();
}

bool TFAbrirNovoExercicio::Confirmar()
{
    // Always returns false, so each failed check can report, put the focus on the field at fault
    // and leave Confirmar in one statement.
    const auto recusar = [](const QString &AMensagem, QWidget *AEditor) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, AMensagem);
        AEditor->setFocus();
        return false;
    };
    if (!ed_data_exercicio->Date().isValid())
        return recusar(QStringLiteral("Informe a data de exercício!"), ed_data_exercicio);
    if (!ed_data_referencia->Date().isValid())
        return recusar(QStringLiteral("Informe a data de referência!"), ed_data_referencia);
    // Asked last, once both dates are known to be valid, so the service never receives an invalid
    // date.
    if (GlobalContainer().Resolve<IParametroIptuService>()->ExisteDataExercicio(ed_data_exercicio->Date()))
        return recusar(QStringLiteral("A data de exercício já existe!"), ed_data_exercicio);
    return true;
}

void TFAbrirNovoExercicio::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Qt sends a show event each time the dialog is shown again; without this flag a later show
    // would overwrite the dates already typed. It is set before Preparar runs, so a failed
    // preparation is not repeated either.
    if (FPreparado)
        return;
    FPreparado = true;
    RunGuarded([this] { Preparar(); });
}

void TFAbrirNovoExercicio::keyPressEvent(QKeyEvent *AEvent)
{
    // Enter walks through the fields instead of confirming at once: year, reference date, OK, and
    // only a further Enter clicks the focused button. The return keeps the key from QDialog's own
    // Enter handling.
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        QWidget *foco = focusWidget();
        if (foco == ed_data_exercicio)
            ed_data_referencia->setFocus();
        else if (foco == ed_data_referencia)
            bt_ok->setFocus();
        else if (auto *botao = qobject_cast<QPushButton *>(foco))
            botao->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(AEvent); // Esc rejects
}
