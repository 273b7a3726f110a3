/*
 * Modal editor for one kind of extra party on a transfer declaration, built around FContribuintes,
 * which holds the lines, the current position and the typing state. The grid and the editors are
 * redrawn from it: picking a row moves its position and loads the editors, and saving gathers the
 * editors into one TDados, checks it and hands it over. Typing and browsing exclude each other, so
 * the editors and the grid are never enabled together, and the enabled state of the buttons also
 * decides what the shortcut keys may do. After a change of state the handlers refresh in a fixed
 * order, model first and widgets after, because the drawing code asks the model what to show.
 */
#include "UFCadITBIContribuintes.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.Utils.Format.h"
#include "UDialogUtils.h"
#include "UEditoresLetras.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// Column positions in gridBusca. They must follow the order of the header labels and number as
// many as the columns the grid is created with; mostrarGrid also loops from ccTipo to ccValorPago
// to fill a blank row.
enum TColunaContribuinteItbi { ccTipo, ccCpfCnpj, ccNome, ccValorPago };

// Builds one button and adds it to the bar; the layout later gives it the dialog as parent, so
// nobody deletes it by hand.
QPushButton *ContribuintesItbiBotao(QHBoxLayout *ABarra, const char *ANome, const QString &ATexto)
{
    auto *botao = new QPushButton(ATexto);
    botao->setObjectName(QLatin1String(ANome));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a field
    // would then press one of them. Here Enter is used to walk through the fields.
    botao->setAutoDefault(false);
    // A mouse click does not take the focus, so clicking a button leaves it in the field being
    // typed and does not set off that field's exit check; Tab and setFocus still reach the button.
    botao->setFocusPolicy(Qt::TabFocus);
    ABarra->addWidget(botao);
    return botao;
}

} // namespace

// ATipo goes straight to FContribuintes, which from then on answers for the title and for whether
// these are brokers. The amount field is built for either kind and shown or hidden in FormShow.
TFCadITBIContribuintes::TFCadITBIContribuintes(const QString &ATipo, QWidget *AParent)
    : QDialog(AParent), FContribuintes(ATipo)
{
    setObjectName(QStringLiteral("FCadITBIContribuintes"));
    setWindowTitle(FContribuintes.Titulo());
    resize(720, 430);
    auto *principal = new QVBoxLayout(this);

    gridBusca = new QTableWidget(0, 4, this);
    gridBusca->setObjectName(QStringLiteral("gridBusca"));
    gridBusca->setHorizontalHeaderLabels(
        {QStringLiteral("TIPO"), QStringLiteral("CPF / CNPJ"), QStringLiteral("NOME"), QStringLiteral("VALOR CORRETAGEM")});
    gridBusca->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridBusca->setSelectionMode(QAbstractItemView::SingleSelection);
    gridBusca->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridBusca->verticalHeader()->hide();
    gridBusca->verticalHeader()->setDefaultSectionSize(22);
    // The type column is hidden but still filled, so the other column numbers stay in step with
    // the enum.
    gridBusca->setColumnHidden(ccTipo, true);
    gridBusca->setColumnWidth(ccCpfCnpj, 150);
    gridBusca->setColumnWidth(ccNome, 380);
    gridBusca->horizontalHeader()->setStretchLastSection(true);
    principal->addWidget(gridBusca, 1);

    auto *editores = new QFormLayout;
    editores->setVerticalSpacing(4);
    ed_tipo_pessoa = new TComboLetras({QStringLiteral("F - Física"), QStringLiteral("J - Jurídica")}, this);
    ed_tipo_pessoa->setObjectName(QStringLiteral("ed_tipo_pessoa"));
    ed_tipo_pessoa->setMaximumWidth(140);
    editores->addRow(QStringLiteral("Tipo........:"), ed_tipo_pessoa);
    lb_cpf_cnpj = new QLabel(QStringLiteral("CPF...:"), this);
    lb_cpf_cnpj->setObjectName(QStringLiteral("lb_cpf_cnpj"));
    ed_cpf_cnpj = new TMaskEdit(this);
    ed_cpf_cnpj->setObjectName(QStringLiteral("ed_cpf_cnpj"));
    ed_cpf_cnpj->setMaximumWidth(180);
    editores->addRow(lb_cpf_cnpj, ed_cpf_cnpj);
    ed_nome = new QLineEdit(this);
    ed_nome->setObjectName(QStringLiteral("ed_nome"));
    ed_nome->setMaxLength(100);
    DigitarEmMaiusculas(ed_nome);
    editores->addRow(QStringLiteral("Nome........:"), ed_nome);
    lb_valor_corretagem = new QLabel(QStringLiteral("Valor Pago ao Corretor:"), this);
    lb_valor_corretagem->setObjectName(QStringLiteral("lb_valor_corretagem"));
    ed_valor_corretagem = new TCurrencyEdit(this);
    ed_valor_corretagem->setObjectName(QStringLiteral("ed_valor_corretagem"));
    ed_valor_corretagem->SetDisplayFormat(QStringLiteral("R$ ,0.00"));
    ed_valor_corretagem->setMaximumWidth(160);
    editores->addRow(lb_valor_corretagem, ed_valor_corretagem);
    principal->addLayout(editores);

    auto *barra = new QHBoxLayout;
    btNovo = ContribuintesItbiBotao(barra, "btNovo", QStringLiteral("Novo [INS]"));
    btEditar = ContribuintesItbiBotao(barra, "btEditar", QStringLiteral("Editar [F2]"));
    btDeletar = ContribuintesItbiBotao(barra, "btDeletar", QStringLiteral("Deletar [DEL]"));
    btSalvar = ContribuintesItbiBotao(barra, "btSalvar", QStringLiteral("Salvar [F4]"));
    btCancelar = ContribuintesItbiBotao(barra, "btCancelar", QStringLiteral("Cancelar [ESC]"));
    barra->addStretch(1);
    btSair = ContribuintesItbiBotao(barra, "btSair", QStringLiteral("Sair [ESC]"));
    principal->addLayout(barra);

    // What a handler raises (an amount that is no number) goes to the exception handler.
    connect(btNovo, &QPushButton::clicked, this, [this] { RunGuarded([this] { btNovoClick(); }); });
    connect(btEditar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btEditarClick(); }); });
    connect(btDeletar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btDeletarClick(); }); });
    connect(btSalvar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btSalvarClick(); }); });
    connect(btCancelar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btCancelarClick(); }); });
    connect(btSair, &QPushButton::clicked, this, [this] { RunGuarded([this] { btSairClick(); }); });
    connect(ed_tipo_pessoa, &QComboBox::currentTextChanged, this, [this] { ed_tipo_pessoaPropertiesChange(); });
    // Follows the user's row selection. It ignores changes caused by mostrarGrid itself, changes
    // while a row is being typed, which would overwrite the editors, and row -1, which Qt reports
    // when the grid has no current cell.
    connect(gridBusca, &QTableWidget::currentCellChanged, this, [this](int ALinha) {
        if (FMostrando || FContribuintes.Digitando() || ALinha < 0)
            return;
        FContribuintes.SetAtual(ALinha);
        mostrarAtual();
    });
    for (QWidget *w : {static_cast<QWidget *>(ed_tipo_pessoa), static_cast<QWidget *>(ed_cpf_cnpj),
                       static_cast<QWidget *>(ed_nome), static_cast<QWidget *>(ed_valor_corretagem),
                       static_cast<QWidget *>(gridBusca)})
        w->installEventFilter(this);
    // The combo is editable, so key presses go to its inner line edit and not to the combo;
    // without this filter Enter would go unnoticed there.
    ed_tipo_pessoa->lineEdit()->installEventFilter(this);
}

void TFCadITBIContribuintes::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
}

// Puts the dialog in browsing state each time it is shown. The amount editor, its label and its
// grid column appear together, for brokers only.
void TFCadITBIContribuintes::FormShow()
{
    const bool corretores = FContribuintes.Corretores();
    lb_valor_corretagem->setVisible(corretores);
    ed_valor_corretagem->setVisible(corretores);
    gridBusca->setColumnHidden(ccValorPago, !corretores);
    setWindowTitle(FContribuintes.Titulo());
    habilitarEditores(false);
    atualizarBotoes();
    mostrarGrid();
    gridBusca->setFocus();
    mostrarAtual();
}

// Takes a snapshot of the editors. Valor stays unset for a blank amount, which keeps "not
// informed" apart from zero, and also for parties that are not brokers, whose amount field is
// hidden. Reading an amount that is no number may raise, so callers run under RunGuarded.
TContribuintesItbi::TDados TFCadITBIContribuintes::dados() const
{
    TContribuintesItbi::TDados d;
    d.TipoPessoa = ed_tipo_pessoa->Letra();
    d.Documento = ed_cpf_cnpj->text();
    d.Nome = ed_nome->text().trimmed();
    if (FContribuintes.Corretores() && !ed_valor_corretagem->text().trimmed().isEmpty())
        d.Valor = ed_valor_corretagem->Value();
    return d;
}

// Rebuilds the grid from the list, plus one blank row at the end while inserting. With 3 lines and
// an insertion under way there are 4 rows: 0 to 2 come from the list and row 3 is the blank one,
// made current. Without an insertion, row 3 is gone and the list's own position is selected again.
void TFCadITBIContribuintes::mostrarGrid()
{
    // Changing the row count or the current cell emits currentCellChanged. This flag keeps that
    // handler from moving the list's position and reloading the editors halfway through the
    // rebuild.
    FMostrando = true;
    const auto &linhas = FContribuintes.Linhas();
    const int pendente = FContribuintes.Inserindo() ? 1 : 0;
    gridBusca->setRowCount(static_cast<int>(linhas.size()) + pendente);
    for (int r = 0; r < static_cast<int>(linhas.size()); ++r) {
        const TContribuinteItbiLinha &l = linhas[static_cast<std::size_t>(r)];
        // The table takes ownership of each item and deletes the one it replaces, so repeated
        // rebuilds do not pile items up.
        gridBusca->setItem(r, ccTipo, new QTableWidgetItem(l.Tipo));
        gridBusca->setItem(r, ccCpfCnpj, new QTableWidgetItem(TContribuintesItbi::DocumentoFormatado(l.CpfCnpj)));
        gridBusca->setItem(r, ccNome, new QTableWidgetItem(l.Nome));
        // A line without an amount gets an empty cell, not 0.00.
        auto *valor = new QTableWidgetItem(l.ValorPago ? FormatFloat(QStringLiteral("#,0.00"), *l.ValorPago) : QString());
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridBusca->setItem(r, ccValorPago, valor);
    }
    if (pendente) {
        const int r = static_cast<int>(linhas.size());
        for (int c = ccTipo; c <= ccValorPago; ++c)
            gridBusca->setItem(r, c, new QTableWidgetItem(QString()));
        gridBusca->setCurrentCell(r, ccCpfCnpj);
    } else if (FContribuintes.Atual() >= 0) {
        gridBusca->setCurrentCell(FContribuintes.Atual(), ccCpfCnpj);
    }
    FMostrando = false;
}

void TFCadITBIContribuintes::limparEditores()
{
    ed_tipo_pessoa->SetLetra(QString());
    ed_cpf_cnpj->clear();
    ed_nome->clear();
    ed_valor_corretagem->clear();
}

// Loads the current line into the editors. They are cleared first, so an empty list or a missing
// position leaves them blank, as after the last line is deleted, and a line without an amount does
// not keep the previous one's.
void TFCadITBIContribuintes::mostrarAtual()
{
    limparEditores();
    if (FContribuintes.Linhas().empty() || FContribuintes.Atual() < 0)
        return;
    const TContribuintesItbi::TDados d = FContribuintes.DadosAtuais();
    ed_tipo_pessoa->SetLetra(d.TipoPessoa); // sets label and mask, and clears the document
    ed_cpf_cnpj->setText(d.Documento);
    ed_nome->setText(d.Nome);
    if (FContribuintes.Corretores() && d.Valor)
        ed_valor_corretagem->SetValue(*d.Valor);
}

// The grid gets the opposite state of the editors, so the current row cannot change under a row
// being typed. Call this before setFocus on either side, since a disabled widget does not take the
// focus.
void TFCadITBIContribuintes::habilitarEditores(bool AHabilitar)
{
    for (QWidget *w : {static_cast<QWidget *>(ed_tipo_pessoa), static_cast<QWidget *>(ed_cpf_cnpj),
                       static_cast<QWidget *>(ed_nome), static_cast<QWidget *>(ed_valor_corretagem)})
        w->setEnabled(AHabilitar);
    gridBusca->setEnabled(!AHabilitar);
}

// Cancel and Save go with typing, the other four with browsing. Cancel and Exit are therefore
// never enabled together, which lets both use ESC.
void TFCadITBIContribuintes::atualizarBotoes()
{
    const bool digitando = FContribuintes.Digitando();
    btCancelar->setEnabled(digitando);
    btSalvar->setEnabled(digitando);
    btNovo->setEnabled(!digitando);
    btEditar->setEnabled(!digitando);
    btDeletar->setEnabled(!digitando);
    btSair->setEnabled(!digitando);
}

void TFCadITBIContribuintes::focar(TContribuintesItbi::TCampo ACampo)
{
    switch (ACampo) {
    case TContribuintesItbi::TCampo::TipoPessoa: ed_tipo_pessoa->setFocus(); break;
    case TContribuintesItbi::TCampo::Documento: ed_cpf_cnpj->setFocus(); break;
    case TContribuintesItbi::TCampo::Nome: ed_nome->setFocus(); break;
    case TContribuintesItbi::TCampo::Valor: ed_valor_corretagem->setFocus(); break;
    }
}

void TFCadITBIContribuintes::btNovoClick()
{
    if (!btNovo->isEnabled())
        return;
    // Must come before mostrarGrid, which draws the blank row only when the list says it is
    // inserting.
    FContribuintes.Novo();
    habilitarEditores(true);
    // Without this the line shown before would still be in the editors and dados() would take it
    // as the new party.
    limparEditores();
    mostrarGrid();
    atualizarBotoes();
    ed_tipo_pessoa->setFocus();
}

void TFCadITBIContribuintes::btEditarClick()
{
    // Editar() may refuse, and then nothing on screen changes.
    if (!btEditar->isEnabled() || !FContribuintes.Editar())
        return;
    habilitarEditores(true);
    atualizarBotoes();
    ed_tipo_pessoa->setFocus();
}

// Posts the typed row after three gates: the field rules, the check digits and the user's
// confirmation. Stopping at one of them returns before Salvar, so the editors stay enabled with
// what was typed. The same snapshot is checked and saved.
void TFCadITBIContribuintes::btSalvarClick()
{
    if (!btSalvar->isEnabled())
        return;
    const TContribuintesItbi::TDados d = dados();
    if (const auto falha = FContribuintes.Verificar(d)) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, falha->Mensagem);
        focar(falha->Campo);
        return;
    }
    // A document whose check digits fail is not posted either.
    if (const auto invalido = TContribuintesItbi::VerificarDigitos(d.TipoPessoa, d.Documento)) {
        Tarvik::UserInteraction().ShowMessage(mtError, *invalido);
        ed_cpf_cnpj->setFocus();
        return;
    }
    if (!Tarvik::UserInteraction().Question(
        TContribuintesItbi::TituloConfirmacao, TContribuintesItbi::PerguntaSalvar, Tarvik::bYes))
        return;
    FContribuintes.Salvar(d);
    // The grid has to be enabled again before it can take the focus. The rebuild then replaces the
    // blank row with the posted line, and mostrarAtual reloads the editors from the list.
    habilitarEditores(false);
    mostrarGrid();
    atualizarBotoes();
    gridBusca->setFocus();
    mostrarAtual();
}

void TFCadITBIContribuintes::btCancelarClick()
{
    if (!btCancelar->isEnabled())
        return;
    // The question depends on whether a new row or an existing one is being dropped, so it is
    // chosen before Cancelar ends that state.
    const QString pergunta = FContribuintes.Inserindo() ? TContribuintesItbi::PerguntaCancelarInsercao
                                                        : TContribuintesItbi::PerguntaCancelarEdicao;
    if (!Tarvik::UserInteraction().Question(TContribuintesItbi::TituloConfirmacao, pergunta, Tarvik::bYes))
        return;
    FContribuintes.Cancelar();
    habilitarEditores(false);
    limparEditores();
    mostrarGrid();
    atualizarBotoes();
    mostrarAtual();
    gridBusca->setFocus();
}

// Deletar takes no row: it acts on the list's current position, which the grid selection keeps up
// to date. An empty list asks nothing.
void TFCadITBIContribuintes::btDeletarClick()
{
    if (!btDeletar->isEnabled() || FContribuintes.Linhas().empty())
        return;
    if (!Tarvik::UserInteraction().Question(
        TContribuintesItbi::TituloConfirmacao, TContribuintesItbi::PerguntaDeletar, Tarvik::bYes))
        return;
    FContribuintes.Deletar();
    mostrarGrid();
    mostrarAtual();
}

void TFCadITBIContribuintes::btSairClick()
{
    if (btSair->isEnabled())
        accept();
}

// Unlike the Cancel button, this path asks no question. ESC does not come through here, because
// keyPressEvent handles it first.
void TFCadITBIContribuintes::reject()
{
    // The close box: the dialog closes; a row being typed was never posted and is not kept.
    if (FContribuintes.Digitando())
        FContribuintes.Cancelar();
    QDialog::reject();
}

// Adapts the document's label and mask to the person type. The text is cleared when the type is
// empty or the label differs from the last one, so a document typed for one kind is not kept under
// the other; a text change that leads to the same label keeps it. Since it may clear the document,
// code that loads a line sets the type first.
void TFCadITBIContribuintes::ed_tipo_pessoaPropertiesChange()
{
    const QString tipo = ed_tipo_pessoa->Letra();
    const QString rotulo = TContribuintesItbi::Rotulo(tipo);
    ed_cpf_cnpj->SetEditMask(TContribuintesItbi::Mascara(tipo));
    if (tipo.isEmpty() || rotulo != FRotuloDocumento)
        ed_cpf_cnpj->clear();
    FRotuloDocumento = rotulo;
    lb_cpf_cnpj->setText(rotulo);
}

// Checks the document after the field is left and brings the focus back when its digits fail. It
// runs from a queued call, so the field may have been disabled by a save or cancel in the
// meantime; then there is nothing to check and it returns true.
bool TFCadITBIContribuintes::ed_cpf_cnpjExit()
{
    if (!ed_cpf_cnpj->isEnabled())
        return true;
    const auto invalido = TContribuintesItbi::VerificarDigitos(ed_tipo_pessoa->Letra(), ed_cpf_cnpj->text());
    if (!invalido)
        return true;
    Tarvik::UserInteraction().ShowMessage(mtError, *invalido);
    ed_cpf_cnpj->setFocus();
    return false;
}

void TFCadITBIContribuintes::keyPressEvent(QKeyEvent *AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Escape:
        // ESC cancels the row while typing and leaves the dialog otherwise. It always returns
        // here, since QDialog's own handling would call reject and close without asking.
        if (btCancelar->isEnabled())
            btCancelar->click();
        else if (btSair->isEnabled())
            btSair->click();
        return;
    // The shortcuts need no state test: click() on a disabled button does nothing.
    case Qt::Key_Insert: btNovo->click(); return;
    case Qt::Key_F2: btEditar->click(); return;
    case Qt::Key_F4: btSalvar->click(); return;
    case Qt::Key_Delete:
        // While typing, Delete belongs to the text and must not remove a line, so it goes on to
        // the base class.
        if (!FContribuintes.Digitando()) {
            btDeletar->click();
            return;
        }
        break;
    default: break;
    }
    QDialog::keyPressEvent(AEvent);
}

// Makes Enter walk from type to document to name, then to the amount for brokers or directly to
// Save for the rest. Returning true consumes the key, so neither the field nor the dialog sees it.
bool TFCadITBIContribuintes::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(AEvent);
        // Qt reports the main key as Key_Return and the keypad one as Key_Enter.
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        if (enter && (AWatched == ed_tipo_pessoa || AWatched == ed_tipo_pessoa->lineEdit())) {
            ed_cpf_cnpj->setFocus();
            return true;
        }
        if (enter && AWatched == ed_cpf_cnpj) {
            ed_nome->setFocus();
            return true;
        }
        if (enter && AWatched == ed_nome) {
            if (FContribuintes.Corretores())
                ed_valor_corretagem->setFocus();
            else
                btSalvar->setFocus();
            return true;
        }
        if (enter && AWatched == ed_valor_corretagem) {
            btSalvar->setFocus();
            return true;
        }
    } else if (AEvent->type() == QEvent::FocusIn && AWatched == ed_cpf_cnpj) {
        // The document's mask and check depend on the type, so without one the focus goes back to
        // the type. The zero timer waits until the current focus change is finished, as moving it
        // from inside the event would interfere with it.
        if (ed_tipo_pessoa->Letra().isEmpty())
            QTimer::singleShot(0, this, [this] { ed_tipo_pessoa->setFocus(); });
    } else if (AEvent->type() == QEvent::FocusOut && AWatched == ed_cpf_cnpj) {
        // Leaving for the Cancel button checks nothing: the row may be dropped as it is.
        if (QApplication::focusWidget() != btCancelar && ed_cpf_cnpj->isEnabled())
            QTimer::singleShot(0, this, [this] { ed_cpf_cnpjExit(); });
    } else if (AEvent->type() == QEvent::FocusIn && AWatched == gridBusca) {
        if (!FContribuintes.Digitando() && !FContribuintes.Linhas().empty())
            mostrarAtual();
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
