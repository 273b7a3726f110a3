/*
 * Builds the widgets of a registry form and connects them to a TCadastroLogic, which holds the
 * state and takes the decisions. A button click or a choice in the grid runs through executar into
 * the logic. The logic answers through the host methods defined here: it moves values between
 * editors and entity, moves the focus, and has AtualizarTela copy its TTela onto the panels,
 * buttons and legends. The form can stand in a modal dialog, an MDI sub-window or a window of its
 * own, and the closing path depends on which. Derived forms add their editors before the first
 * show, because PrepararEditores hooks the named ones just once, at that moment.
 */
#include "Tarvik.UI.Base.Cadastro.h"

#include "Tarvik.Audit.UI.LogEventos.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Base.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.Exceptions.h"
#include "uDMControles.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Tarvik {

namespace {

// The dynamic property that carries an editor's role: 1 makes it mandatory, -1 keeps it disabled
// whatever the form's state, and 0, also the answer when the property was never set, is an
// ordinary optional editor.
const char *const TagProperty = "Tag";

QFrame *painel(const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

QPushButton *botao(const char *name, const char *text, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QLatin1String(name));
    // The minimum width is taken from the caption's own size hint plus 8 pixels, so a crowded
    // button row cannot squeeze the text.
    button->setMinimumWidth(button->sizeHint().width() + 8);
    button->setMinimumHeight(26);
    return button;
}

QLabel *legenda(const char *name, const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The modal host: a dialog around the form whose closing (Esc, the title bar, done) runs the
// form's close check.
class THostDialog : public QDialog {
public:
    // Adding the form to the layout makes it a child of the dialog, which would delete it on
    // destruction; ShowModal detaches it before the dialog goes out of scope.
    THostDialog(TFTarvikUIBaseCadastro *form, QWidget *parent) : QDialog(parent), FForm(form)
    {
        setWindowTitle(form->windowTitle());
        setWindowIcon(form->windowIcon());
        // The registry form has the maximise border icon (Alt+Enter toggles it).
        setWindowFlag(Qt::WindowMaximizeButtonHint);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(form);
        setMinimumSize(form->minimumSize());
        // Keeps the size the form already has, but never less than its minimum: a form sized 600 x
        // 700 with a minimum of 694 x 500 opens at 694 x 700.
        resize(form->size().expandedTo(form->minimumSize()));
    }
    // QDialog sends both Esc and the title bar's close button here, and a refused check leaves the
    // dialog open. done() is not overridden, so FecharJanela asks PodeFechar itself before calling
    // it; either way the question is put once.
    void reject() override
    {
        if (FForm->Logica().PodeFechar())
            done(FForm->ModalResult());
    }

private:
    TFTarvikUIBaseCadastro *FForm;
};

// A control of the form has a name; Qt's own parts of a widget (the viewport of a memo, the
// stack of a page control) carry names of Qt's that begin with "qt_".
bool temNome(const QWidget *w)
{
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

bool editorDeTexto(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w);
}


// The focus colours are applied directly and never stored in the widget's properties, which is how
// leaving the editor can bring back its own border.
const QColor BordaFoco(232, 169, 48);
const QColor FundoFoco(255, 255, 217);

// Restyles the widget at once and records nothing; pintar is the one that also remembers the
// colours.
void aplicarCores(QWidget *w, const QColor &border, const QColor &fill)
{
    // A named container only holds editors: framing it would frame everything inside.
    const QByteArray nomeClasse = w->metaObject()->className();
    // The names are compared exactly, so a subclass that declares its own meta-object, a radio
    // group for instance, is not taken for a plain container and does get its colours.
    if (nomeClasse == "QWidget" || nomeClasse == "QFrame" || nomeClasse == "QGroupBox" || nomeClasse == "QStackedWidget")
        return;
    // The exact class and the name, so that the rule reaches neither the widget's children (a
    // table's header sections among them) nor anything else of its kind.
    const QString seletor = QStringLiteral(".%1#%2").arg(QString::fromLatin1(nomeClasse).replace(QLatin1String("::"), QLatin1String("--")),
                                                         w->objectName());
    if (qobject_cast<QCheckBox *>(w)) {
        // A frame around a check box and its caption would read as an edit box: the fill only.
        w->setStyleSheet(QStringLiteral("%1 { background-color: %2; }").arg(seletor, fill.name()));
        // Leaves before the general rule below, which would add the border.
        return;
    }
    // A QLineEdit named edNome with the normal border gets ".QLineEdit#edNome { border: 1px solid
    // #8282ff; ... }", since (130, 130, 255) is 82 82 ff in hexadecimal. The "::" of a namespaced
    // class is written "--" because a style sheet selector cannot hold the colons.
    w->setStyleSheet(QStringLiteral("%1 { border: 1px solid %2; background-color: %3; padding: 1px 2px; min-height: 15px; }")
                         .arg(seletor, border.name(), fill.name()));
    // A styled combo's own list draws its items through the combo's rule, the current one white
    // on white: the list's own delegate draws them as any list does.
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && !qobject_cast<QStyledItemDelegate *>(combo->itemDelegate()))
        combo->setItemDelegate(new QStyledItemDelegate(combo));
}

// The editor's own colours (kept, so that leaving it after the focused colours brings them back).
void pintar(QWidget *w, const QColor &border, const QColor &fill)
{
    // CorBorda is what the FocusOut branch of eventFilter reads to restore the border, and what
    // DestacarCamposObrigatorios reads to recognise a leftover mandatory mark.
    w->setProperty("CorBorda", border);
    w->setProperty("CorFundo", fill);
    // A focused editor only has its stored colours changed; it keeps the focus look until FocusOut
    // applies the new border.
    if (!w->hasFocus())
        aplicarCores(w, border, fill);
}

// These two borders mean "no mark". DestacarCamposObrigatorios treats any other stored border as a
// mandatory mark and clears it from optional editors, so a further neutral colour would have to be
// added to that test as well.
const QColor BordaNormal(130, 130, 255);
const QColor BordaDesabilitado(163, 163, 163);

} // namespace

// Null and untagged widgets both give 0, so callers need no check of their own before comparing
// with 1 or -1.
int TagDe(const QWidget *AControl) { return AControl ? AControl->property(TagProperty).toInt() : 0; }

void SetTag(QWidget *AControl, int ATag) { AControl->setProperty(TagProperty, ATag); }

// The logic comes first because the grid is built on the view and model it owns. The signals are
// connected last, once all the buttons exist.
TFTarvikUIBaseCadastro::TFTarvikUIBaseCadastro(const QString &ADesignedCaption, QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FTarvikUIBaseCadastro"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    // While this constructor runs, the object's dynamic type is still the base form, so only the
    // base name can be given here; InternalShow replaces it with the real class name.
    FLogica = new TCadastroLogic(*this, QStringLiteral("TFTarvikUIBaseCadastro"), this);
    FLogica->SetTituloProjetado(ADesignedCaption);
    view = FLogica->View();
    criarComponentes(ADesignedCaption);
    // A bound lookup by another column finds its row through the form's DAO.
    FVinculos.SetLocalizador(LocalizadorDoDAO([this] { return DAO(); }));
    // Only moves made in the grid go to the logic. While MostrarLinha is placing the row itself,
    // FSincronizandoLinha is set and the signal is dropped, which stops the logic from being told
    // about its own change.
    connect(grid, &TGridView::currentRowChanged, this, [this](int row) {
        if (!FSincronizandoLinha)
            executar([this, row] { FLogica->SetLinhaAtual(row); });
    });
    // A double click on a data row, or Enter on one, chooses it.
    connect(grid, &TGridView::chosen, this, [this] { executar([this] { FLogica->viewDblClick(); }); });
    // Novo and Editar enter through the form's virtual methods, so a derived form's steps run
    // around those of the logic. Cancelar, Sair and Modo Cadastro go straight to the logic.
    connect(btNovo, &QPushButton::clicked, this, [this] { executar([this] { btNovoClick(); }); });
    connect(btEditar, &QPushButton::clicked, this, [this] { executar([this] { btEditarClick(); }); });
    connect(btCancelar, &QPushButton::clicked, this, [this] { executar([this] { FLogica->btCancelarClick(); }); });
    connect(btDeletar, &QPushButton::clicked, this, [this] { executar([this] { btDeletarClick(); }); });
    connect(btSalvar, &QPushButton::clicked, this, [this] { executar([this] { btSalvarClick(); }); });
    connect(btSair, &QPushButton::clicked, this, [this] { executar([this] { FLogica->btSairClick(); }); });
    connect(btModoCadastro, &QPushButton::clicked, this, [this] { executar([this] { FLogica->btModoCadastroClick(); }); });
    // FormKeyPress sees a key only when FormKeyDown did not take it. A plain Enter always gets
    // that far, since FormKeyDown handles Enter only together with Alt.
    new TKeyPreview(this, [this](QKeyEvent *e) { return FormKeyDown(e) || FormKeyPress(e); });
    setMinimumSize(694, 500);
    resize(694, 500);
    setWindowTitle(ADesignedCaption);
}

TFTarvikUIBaseCadastro::~TFTarvikUIBaseCadastro() = default;

void TFTarvikUIBaseCadastro::criarComponentes(const QString &)
{
    // AtualizarTela casts the form's layout back to QVBoxLayout to change the stretch factors, so
    // the root layout must keep this type and hold the container and PanelCadastro directly.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    PanelContainer_Grid_Botoes = painel("PanelContainer_Grid_Botoes", this);
    auto *container = new QVBoxLayout(PanelContainer_Grid_Botoes);
    container->setContentsMargins(0, 0, 0, 0);
    container->setSpacing(0);

    PanelGrid = painel("PanelGrid", PanelContainer_Grid_Botoes);
    auto *gridLayout = new QVBoxLayout(PanelGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    // The listing's model and view belong to the logic; the grid shows them.
    grid = new TGridView(FLogica->View(), FLogica->Model(), PanelGrid);
    grid->setObjectName(QStringLiteral("grid"));
    gridLayout->addWidget(grid, 1);
    PanelPopup = painel("PanelPopup", PanelGrid);
    auto *popup = new QHBoxLayout(PanelPopup);
    popup->setContentsMargins(2, 2, 2, 2);
    btModoCadastro = botao("btModoCadastro", "Modo Cadastro [F8]", PanelPopup);
    popup->addWidget(btModoCadastro);
    popup->addStretch(1);
    // Starts hidden; AtualizarTela shows it when the logic sets TTela::PanelPopup. F8 also looks
    // at its visibility to decide between this panel's button and a lookup editor.
    PanelPopup->setVisible(false);
    gridLayout->addWidget(PanelPopup);
    container->addWidget(PanelGrid, 1);

    PanelBotoes = painel("PanelBotoes", PanelContainer_Grid_Botoes);
    // The height is fixed because AtualizarTela uses it as the ceiling of the whole container when
    // the grid is away: with 56 here the container shrinks to exactly the button strip.
    PanelBotoes->setFixedHeight(56);
    PanelBotoes->setFrameShape(QFrame::StyledPanel);
    auto *botoes = new QVBoxLayout(PanelBotoes);
    botoes->setContentsMargins(4, 3, 4, 0);
    botoes->setSpacing(2);
    auto *linha = new QHBoxLayout;
    linha->setSpacing(4);
    btNovo = botao("btNovo", "Novo [INS]", PanelBotoes);
    btEditar = botao("btEditar", "Editar [F2]", PanelBotoes);
    btCancelar = botao("btCancelar", "Cancelar [ESC]", PanelBotoes);
    btDeletar = botao("btDeletar", "Deletar [DEL]", PanelBotoes);
    btSalvar = botao("btSalvar", "Salvar [F4]", PanelBotoes);
    btImprimir = botao("btImprimir", "Imprimir", PanelBotoes);
    // AtualizarTela hides this button again on each refresh, so a derived form that wants it
    // visible must show it after the base refresh has run.
    btImprimir->setVisible(false);
    btSair = botao("btSair", "Sair [ESC]", PanelBotoes);
    for (QPushButton *b : {btNovo, btEditar, btCancelar, btDeletar, btSalvar, btImprimir})
        linha->addWidget(b);
    linha->addStretch(1);
    linha->addWidget(btSair);
    botoes->addLayout(linha);
    RzStatusBar1 = painel("RzStatusBar1", PanelBotoes);
    auto *legendas = new QHBoxLayout(RzStatusBar1);
    legendas->setContentsMargins(2, 0, 2, 0);
    legendas->setSpacing(16);
    lb_navegar_abas = legenda("lb_navegar_abas", "[Alt + setas] Navegar pelas abas", RzStatusBar1);
    // This text and that of lb_detalhes last only until the first refresh, when AtualizarTela
    // replaces them with the logic's current legends.
    lb_busca_repeticao = legenda("lb_busca_repeticao", "[F3] Barra de Filtro", RzStatusBar1);
    lb_agrupamento = legenda("lb_agrupamento", "[F6] Agrupamento", RzStatusBar1);
    lb_detalhes = legenda("lb_detalhes", "[F7] Exibir Detalhes", RzStatusBar1);
    for (QLabel *l : {lb_navegar_abas, lb_busca_repeticao, lb_agrupamento, lb_detalhes})
        legendas->addWidget(l);
    legendas->addStretch(1);
    botoes->addWidget(RzStatusBar1);
    container->addWidget(PanelBotoes);
    root->addWidget(PanelContainer_Grid_Botoes, 1);

    PanelCadastro = painel("PanelCadastro", this);
    auto *cadastro = new QVBoxLayout(PanelCadastro);
    cadastro->setContentsMargins(0, 0, 0, 0);
    cadastro->setSpacing(0);
    PageControlCadastro = new QTabWidget(PanelCadastro);
    PageControlCadastro->setObjectName(QStringLiteral("PageControlCadastro"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControlCadastro->addTab(TabSheet1, QStringLiteral("Cadastro"));
    // A click on a tab asks PageControlCadastroChanging first.
    PageControlCadastro->tabBar()->installEventFilter(this);
    cadastro->addWidget(PageControlCadastro, 1);
    StatusBar = painel("StatusBar", PanelCadastro);
    StatusBar->setFrameShape(QFrame::StyledPanel);
    auto *status = new QHBoxLayout(StatusBar);
    status->setContentsMargins(4, 1, 4, 1);
    statusbar_hint = legenda("statusbar_hint", "", StatusBar);
    status_log = legenda("status_log", "Auditoria", StatusBar);
    status->addWidget(statusbar_hint, 1);
    status->addWidget(status_log);
    cadastro->addWidget(StatusBar);
    // The height stays fixed while the grid is shown above it, so extra window height goes to the
    // grid; AtualizarTela lifts the limit when there is no grid.
    PanelCadastro->setFixedHeight(FPanelCadastroOriginalHeight);
    root->addWidget(PanelCadastro);
}

// The refresh applies the new height at once: 300 becomes a fixed height of 300 below a grid, or a
// minimum of 300 when the editors fill the window. It touches the widgets and the logic, so both
// must already exist.
void TFTarvikUIBaseCadastro::SetAlturaCadastro(int AHeight)
{
    FPanelCadastroOriginalHeight = AHeight;
    AtualizarTela();
}

void TFTarvikUIBaseCadastro::SetTitulo(const QString &ATitulo)
{
    FLogica->SetTitulo(ATitulo);
    // The caption is read back from the logic and not taken from ATitulo, because the logic
    // decides what the window finally shows.
    setWindowTitle(FLogica->Caption());
}

void TFTarvikUIBaseCadastro::executar(const std::function<void()> &AAction) { RunGuarded(AAction); }

void TFTarvikUIBaseCadastro::InternalShow()
{
    // The icon follows the state unless the form was given one of its own.
    FLogica->SetPodeAlterarIcone(!testAttribute(Qt::WA_SetWindowIcon));
    // Set before the logic runs, so that refreshes during the show sequence may already set the
    // state's icon, and so that another show event arriving meanwhile does not start the sequence
    // again. It has to follow the test above: setting a window icon turns on the very attribute
    // that is tested.
    FMostrado = true;
    // By now metaObject() is that of the derived form. Only the part after the last "::" is kept:
    // "Tarvik::TFTarvikUIBaseCadastro" gives "TFTarvikUIBaseCadastro", and a name without a
    // namespace stays whole.
    FLogica->SetFormClassName(QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1));
    // The editors get their event filter and base colours before the logic starts to clear, enable
    // or focus them.
    PrepararEditores();
    FLogica->FormCreate();
    FLogica->InternalShow();
}

// Only the first show starts the sequence; showing the form again after it was hidden or minimised
// leaves its state alone.
void TFTarvikUIBaseCadastro::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    if (!FMostrado)
        executar([this] { InternalShow(); });
}

// Blocks until the dialog ends, then hands the form back without a parent, so its lifetime is the
// caller's again. The result is read from the logic, where the actions leave it.
TModalResult TFTarvikUIBaseCadastro::ShowModal(QWidget *AParent)
{
    THostDialog dialog(this, AParent);
    // Valid only while exec() runs. FecharJanela, AtualizarTela and Alt+Enter test this pointer to
    // know that a dialog holds the form, so it must be cleared before the local dialog is
    // destroyed.
    FDialogo = &dialog;
    dialog.exec();
    FDialogo = nullptr;
    // Without this the dialog's destructor would delete the form as its child.
    setParent(nullptr);
    return FLogica->ModalResult();
}

void TFTarvikUIBaseCadastro::closeEvent(QCloseEvent *AEvent)
{
    // Starts as false, so a check that never reaches its answer keeps the window open.
    bool pode = false;
    executar([&] { pode = FLogica->PodeFechar(); });
    if (pode)
        AEvent->accept();
    else
        AEvent->ignore();
}

void TFTarvikUIBaseCadastro::FecharJanela()
{
    // done() bypasses the dialog's reject(), so the close check has to be made here.
    if (FDialogo) {
        if (FLogica->PodeFechar())
            FDialogo->done(FLogica->ModalResult());
        return;
    }
    // Closing the sub-window makes Qt close the form inside it, and close() does so directly; both
    // arrive at closeEvent, which asks PodeFechar. Asking here as well would put the question
    // twice.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void TFTarvikUIBaseCadastro::FecharPopup() { emit popupFecharSolicitado(); }

// Writes the bound editors into the entity, and does nothing for a form without bindings or
// without a current entity. A derived form that overrides it and calls it first can then set
// further members by hand.
void TFTarvikUIBaseCadastro::FormToObject()
{
    if (FVinculos.IsEmpty() || !Objeto())
        return;
    // Only MembrosEscritosAMao sets a round. The entity then receives marks instead of the
    // editors' contents, so nothing needs to be typed in and no conversion can fail here.
    if (FRodadaDeMarcas > 0) {
        FVinculos.GravarMarcas(*Objeto(), FRodadaDeMarcas);
        return;
    }
    // The first editor that does not convert takes the focus; its message goes up.
    for (const auto &vinculo : FVinculos.Itens()) {
        // Each editor is converted once before the first member is written. If the third of five
        // fails, the entity has received none of them; writing along the way would leave the first
        // two changed.
        try {
            vinculo->Valor();
        } catch (const EcxEditValidationError &) {
            // setarFoco also brings the editor's sheet to the front, so the message refers to
            // something the user can see.
            setarFoco(vinculo->Editor());
            throw;
        }
    }
    FVinculos.FormToObject(*Objeto());
}

// Shows the entity in the bound editors; without bindings or without an entity the editors keep
// what they hold.
void TFTarvikUIBaseCadastro::ObjectToForm()
{
    if (!FVinculos.IsEmpty() && Objeto()) {
        FVinculos.ObjectToForm(*Objeto());
        // FExibidos holds a value only while MembrosEscritosAMao is probing. The snapshot is taken
        // right after the bindings have shown their values, so whatever a derived override changes
        // afterwards differs from it.
        if (FExibidos)
            FExibidos = FVinculos.Exibidos();
    }
}

// Finds the bound members that a derived form handles with code of its own. The first loop shows
// probe entities and compares what the bindings displayed with what the editors hold once the
// form's own code has run. The second lets FormToObject put marks in an entity and lists the
// members whose mark is gone afterwards. A member is listed once, however many rounds find it.
QStringList TFTarvikUIBaseCadastro::MembrosEscritosAMao(const IDBConnectionPtr &AConnection)
{
    if (FVinculos.IsEmpty())
        return {};
    // The form's own code may need a DAO while it is being probed. One created here stays on the
    // form; only the entity is put back at the end.
    if (!DAO())
        SetDAO(std::make_shared<TGenericDAO<TEntity>>(true, AConnection));
    // front() is valid because the empty case has returned already. The first binding's class
    // decides which entity is created for the probes.
    const TEntityDescriptor &descritor = FVinculos.Itens().front()->Descritor();
    const std::shared_ptr<TEntity> antes = Objeto();
    QStringList escritos;
    // Round 0 shows a freshly created entity, rounds 1 and 2 entities filled with marks; code that
    // leaves an editor alone in one of them can still be noticed in another.
    for (const int rodada : {0, 1, 2}) {
        const std::shared_ptr<TEntity> mostrada = descritor.Create();
        if (rodada > 0)
            FVinculos.GravarMarcas(*mostrada, rodada);
        SetObjeto(mostrada);
        // Giving the optional a value, even an empty list, is what switches on the recording in
        // ObjectToForm.
        FExibidos = QVariantList();
        // A derived form may fail on an artificial entity. What it displayed up to that point is
        // still compared, and the other rounds still run.
        try {
            ObjectToForm();
        } catch (const std::exception &) {
        }
        const QVariantList exibidos = *FExibidos;
        // Switches the recording off again, so that later calls of ObjectToForm do only their
        // normal work.
        FExibidos.reset();
        for (const QString &membro : FVinculos.MembrosMostradosDeOutroModo(exibidos))
            if (!escritos.contains(membro))
                escritos << membro;
    }
    for (const int rodada : {1, 2}) {
        const std::shared_ptr<TEntity> entidade = descritor.Create();
        SetObjeto(entidade);
        // A form's own code may refuse what an empty form holds: what it wrote before is still seen.
        try {
            ObjectToForm();
        } catch (const std::exception &) {
        }
        // Set only around FormToObject, so the entity is shown normally first. It is cleared after
        // the catch and therefore also when the form's code threw; left set, the next save would
        // write marks into a real record.
        FRodadaDeMarcas = rodada;
        try {
            FormToObject();
        } catch (const std::exception &) {
        }
        FRodadaDeMarcas = 0;
        for (const QString &membro : FVinculos.MembrosSemMarca(*entidade, rodada))
            if (!escritos.contains(membro))
                escritos << membro;
    }
    // The probes replaced the current entity, so the caller's is put back. The editors are not
    // shown again and still hold what the last probe left in them.
    SetObjeto(antes);
    return escritos;
}

// Adds a grid column whose kind follows the database type; a type without a case of its own is
// shown as text. A display format given by the caller is never replaced.
int TFTarvikUIBaseCadastro::adicionarColuna(const TColumnInfo &AColumn, const QString &ACaption, int AWidth,
                                            const QString &ADisplayFormat)
{
    TFieldKind kind = TFieldKind::fkText;
    QString format = ADisplayFormat;
    switch (AColumn.Type) {
    case TFieldType::Integer:
    case TFieldType::BigInt:
        kind = TFieldKind::fkInteger;
        break;
    case TFieldType::Float:
    case TFieldType::Numeric:
        kind = TFieldKind::fkNumeric;
        // With scale 2 this gives "#,0.00", a fixed number of decimals. With scale 0 it gives
        // "#,0.##", which shows decimals only when the value has some.
        if (format.isEmpty())
            format = AColumn.Scale > 0 ? QStringLiteral("#,0.") + QString(AColumn.Scale, QLatin1Char('0')) : QStringLiteral("#,0.##");
        break;
    case TFieldType::Date:
        kind = TFieldKind::fkDate;
        break;
    case TFieldType::DateTime:
        kind = TFieldKind::fkDateTime;
        break;
    default:
        break;
    }
    return grid->AddColumn(ColunaDoCampo(AColumn.Name, ACaption, -1, AWidth, kind, format));
}

// Compares the form's definitions with the real database and returns one message for each
// mismatch; an empty list means that every bound column and every grid column was found. A failing
// listing becomes a message, while an error in a table query goes up to the caller.
QStringList TFTarvikUIBaseCadastro::ColunasInexistentes(const IDBConnectionPtr &AConnection)
{
    // Opens a statement just to read its field names, in upper case so that the comparisons below
    // ignore case.
    const auto campos = [&](const QString &ASql, const TSqlParams &AParams) {
        IQueryPtr query = TFireDacQuery::New(AConnection);
        TListingSql::Of(ASql, AParams).AssignTo(*query, ASql);
        query->Open();
        QStringList nomes;
        const TFields &fields = query->Fields();
        for (int i = 0; i < fields.Count(); ++i)
            nomes << fields[i].FieldName().toUpper();
        query->Close();
        return nomes;
    };
    QStringList faltas;
    // Remembers the columns of each table, so that twenty bindings to one table cost a single
    // query.
    QHash<QString, QStringList> tabelas;
    for (const auto &vinculo : FVinculos.Itens()) {
        const QString tabela = vinculo->Descritor().QualifiedTable();
        // "first 0" returns no rows but still describes all the columns, which is all that is
        // needed.
        if (!tabelas.contains(tabela))
            tabelas.insert(tabela, campos(QStringLiteral("select first 0 * from ") + tabela, {}));
        if (!tabelas.value(tabela).contains(vinculo->NomeDaColuna().toUpper()))
            faltas << QStringLiteral("a coluna %1 (%2.%3) não existe em %4")
                          .arg(vinculo->NomeDaColuna(), vinculo->Descritor().ClassName, vinculo->Membro(), tabela);
    }
    QStringList daListagem;
    try {
        const TListingSql listagem = FLogica->ListagemSql();
        // The listing is wrapped as a derived table and run with its own parameter values, so the
        // names found are those the grid would receive.
        daListagem = campos(QStringLiteral("select first 1 * from (") + listagem.FilteredText() + QLatin1Char(')'), listagem.Params);
    } catch (const std::exception &e) {
        faltas << QStringLiteral("a listagem não abre: ") + QString::fromUtf8(e.what()).simplified();
        // Without the listing's fields each grid column would be reported as missing, so the check
        // ends with the one message that explains them.
        return faltas;
    }
    for (int i = 0; i < view->ColumnCount(); ++i) {
        const QString campo = view->Column(i).FieldName;
        if (!daListagem.contains(campo.toUpper()))
            faltas << QStringLiteral("a coluna %1 da grade não está na listagem").arg(campo);
    }
    return faltas;
}

// Gives the nearest form at or above the component, the component itself included; null when there
// is none or when null is passed.
TFTarvikUIBaseCadastro *TFTarvikUIBaseCadastro::GetForm(QObject *AComponent)
{
    for (QObject *o = AComponent; o; o = o->parent())
        if (auto *form = qobject_cast<TFTarvikUIBaseCadastro *>(o))
            return form;
    return nullptr;
}

// A widget counts as its own parent here. AvancarCampo relies on that: the focus may be on the
// last editor itself or on a part inside it, and both must match.
bool TFTarvikUIBaseCadastro::componentePai(const QWidget *AChild, const QWidget *AParent)
{
    if (!AParent)
        return false;
    for (const QWidget *w = AChild; w; w = w->parentWidget())
        if (w == AParent)
            return true;
    return false;
}

// Gives the sheet of PageControlCadastro that holds the control, or null for a control outside it.
// An editor on a page control nested in a sheet yields the outer sheet, because the inner pages
// are not pages of PageControlCadastro.
QWidget *TFTarvikUIBaseCadastro::getTabSheetByEdit(QWidget *AControl) const
{
    QWidget *sheet = nullptr;
    for (QWidget *w = AControl; w && w != PageControlCadastro; w = w->parentWidget())
        if (PageControlCadastro->indexOf(w) >= 0)
            sheet = w;
    return sheet;
}

void TFTarvikUIBaseCadastro::setarFoco(QWidget *AControl)
{
    if (!AControl)
        return;
    // Every sheet on the way up to the editor area's page control becomes the active one.
    for (QWidget *w = AControl; w && w != PanelCadastro; w = w->parentWidget()) {
        // QTabWidget keeps its pages in an inner stack, so the page control of a sheet is its
        // grandparent, not its parent.
        auto *pages = w->parentWidget() ? qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()) : nullptr;
        if (pages && pages->indexOf(w) >= 0 && pages->currentWidget() != w) {
            // With sheet changes locked the walk stops here. The control then stays on a hidden
            // sheet, and the visibility test below leaves the focus where it was.
            if (!FLogica->PermitirMudarAba)
                break;
            pages->setCurrentWidget(w);
        }
    }
    if (AControl->isEnabled() && AControl->isVisibleTo(this))
        AControl->setFocus(Qt::OtherFocusReason);
}

// The named widgets of the editor area, without the page control, its sheets, the labels and the
// status bar. A widget without a name is skipped by everything built on this list: clearing,
// enabling, colouring, the mandatory check and the event filter.
QList<QWidget *> TFTarvikUIBaseCadastro::editores() const
{
    QList<QWidget *> list;
    for (QWidget *w : PanelCadastro->findChildren<QWidget *>()) {
        if (!temNome(w) || w == PageControlCadastro || PageControlCadastro->indexOf(w) >= 0 ||
            qobject_cast<QLabel *>(w) || componentePai(w, StatusBar))
            continue;
        list << w;
    }
    return list;
}

void TFTarvikUIBaseCadastro::LimparCampos()
{
    for (QWidget *w : editores()) {
        // Painting before clearing also removes a failure colour left by an earlier check.
        pintar(w, BordaNormal, Qt::white);
        LimparEditor(w);
    }
}

void TFTarvikUIBaseCadastro::HabilitarCampos(bool AHabilitar)
{
    // A document shown for reading takes no input, whatever step of the form enables it.
    AHabilitar = AHabilitar && !FLogica->Modo().testFlag(modoVisualizacao);
    for (QWidget *w : editores()) {
        pintar(w, AHabilitar ? BordaNormal : BordaDesabilitado, Qt::white);
        // A widget tagged -1 stays disabled even when the form is being enabled. Controls of a
        // kind not named below keep the state their form gave them.
        if (TagDe(w) == -1)
            w->setEnabled(false);
        else if (editorDeTexto(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w) ||
                 qobject_cast<QGroupBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QListWidget *>(w))
            w->setEnabled(AHabilitar);
    }
}

// Only asks: no colour and no focus changes, so it can be called at any time.
// ValidarCamposObrigatorios adds those effects.
QList<QWidget *> TFTarvikUIBaseCadastro::CamposObrigatoriosInvalidos() const
{
    QList<QWidget *> invalidos;
    for (QWidget *w : editores()) {
        // Hidden is the editor's own state on its sheet: a sheet that is not the active one
        // hides nothing, so its mandatory editors are checked too.
        QWidget *sheet = getTabSheetByEdit(w);
        if (TagDe(w) != 1 || !w->isVisibleTo(sheet ? sheet : PanelCadastro))
            continue;
        const bool valido = EditorPreenchido(w);
        if (!valido)
            invalidos << w;
    }
    return invalidos;
}

bool TFTarvikUIBaseCadastro::ValidarCamposObrigatorios(const QColor &AColor)
{
    // Editors filled in since the last check lose their failure colour first; only those still
    // failing are marked again below.
    DestacarCamposObrigatorios(BordaNormal);
    const QList<QWidget *> invalidos = CamposObrigatoriosInvalidos();
    for (QWidget *w : invalidos) {
        // The second call asks whether the editor wants to keep its present colours; if so it
        // still counts as failing but is not repainted.
        bool manterCores = false;
        EditorPreenchido(w, &manterCores);
        if (!manterCores)
            pintar(w, AColor, Qt::white);
    }
    // The focus moves after the painting, so the editor it lands on has the failure border stored
    // and shows it again when the user leaves.
    if (!invalidos.isEmpty())
        setarFoco(invalidos.first());
    return invalidos.isEmpty();
}

// Marks the editors tagged 1 in the given colour. Those tagged -1 are not touched, whatever their
// border.
void TFTarvikUIBaseCadastro::DestacarCamposObrigatorios(const QColor &AColor)
{
    for (QWidget *w : editores()) {
        if (TagDe(w) == 1) {
            pintar(w, AColor, Qt::white);
        } else if (TagDe(w) == 0) {
            // An editor a form's rule made optional again loses its mark.
            const QColor borda = w->property("CorBorda").value<QColor>();
            // For example, an editor whose tag went from 1 to 0 while its border was the failure
            // colour gets the normal or disabled border back. One that already has either of those
            // is not restyled.
            if (borda.isValid() && borda != BordaNormal && borda != BordaDesabilitado)
                pintar(w, w->isEnabled() ? BordaNormal : BordaDesabilitado, Qt::white);
        }
    }
}

void TFTarvikUIBaseCadastro::FocarProximoCampo()
{
    QWidget *focused = QApplication::focusWidget();
    QWidget *page = PageControlCadastro->currentWidget();
    // When the focus is already on the current sheet, Qt's own tab order takes it one step on from
    // there.
    if (!focused || !componentePai(focused, page)) {
        // From outside the editors: the first editor of the sheet that can take the focus.
        for (QWidget *w : page->findChildren<QWidget *>())
            if (temNome(w) && w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
                setarFoco(w);
                return;
            }
        return;
    }
    focusNextChild();
}

void TFTarvikUIBaseCadastro::MostrarPrimeiraAba()
{
    if (PageControlCadastro->count() > 0)
        PageControlCadastro->setCurrentIndex(0);
}

int TFTarvikUIBaseCadastro::QuantidadeAbas() const { return PageControlCadastro->count(); }

void TFTarvikUIBaseCadastro::FocarGrid()
{
    if (grid->isVisibleTo(this) && grid->isEnabled())
        grid->Table()->setFocus(Qt::OtherFocusReason);
}

void TFTarvikUIBaseCadastro::FocarBotaoSalvar() { btSalvar->setFocus(Qt::OtherFocusReason); }

void TFTarvikUIBaseCadastro::MostrarLinha(int ARow)
{
    // Selecting the row makes the grid report it through currentRowChanged. The flag is up during
    // the call, so the constructor's handler ignores that report and the logic is not entered
    // again.
    FSincronizandoLinha = true;
    if (ARow >= 0)
        grid->SetCurrentRow(ARow);
    else
        grid->Table()->setCurrentIndex(QModelIndex());
    FSincronizandoLinha = false;
}

// Copies the logic's TTela onto the widgets, in that direction only. A panel or button changed by
// hand elsewhere is overwritten at the next refresh.
void TFTarvikUIBaseCadastro::AtualizarTela()
{
    const TCadastroLogic::TTela &tela = FLogica->Tela();
    PanelContainer_Grid_Botoes->setVisible(tela.Container);
    // The compact layout has no grid, whatever PanelGrid says.
    PanelGrid->setVisible(tela.PanelGrid && !tela.Compacto);
    PanelBotoes->setVisible(tela.PanelBotoes);
    PanelPopup->setVisible(tela.PanelPopup);
    PanelCadastro->setVisible(tela.PanelCadastro);
    auto *root = static_cast<QVBoxLayout *>(layout());
    if (tela.Compacto || !tela.Container) {
        // The editor area fills the window under the buttons.
        PanelCadastro->setMinimumHeight(FPanelCadastroOriginalHeight);
        // An earlier refresh may have fixed the height, which sets the minimum and the maximum
        // together, so the maximum has to be released before the area can grow.
        PanelCadastro->setMaximumHeight(QWIDGETSIZE_MAX);
        root->setStretchFactor(PanelContainer_Grid_Botoes, 0);
        root->setStretchFactor(PanelCadastro, 1);
        // Caps the container at the height of the button strip; otherwise it could keep an empty
        // band where the grid was.
        PanelContainer_Grid_Botoes->setMaximumHeight(PanelBotoes->height());
    } else {
        PanelCadastro->setFixedHeight(FPanelCadastroOriginalHeight);
        root->setStretchFactor(PanelContainer_Grid_Botoes, 1);
        root->setStretchFactor(PanelCadastro, 0);
        PanelContainer_Grid_Botoes->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    grid->setEnabled(tela.GridHabilitado);
    const std::pair<QPushButton *, std::pair<bool, bool>> botoes[] = {
        {btNovo, {tela.NovoVisivel, tela.NovoHabilitado}},         {btEditar, {tela.EditarVisivel, tela.EditarHabilitado}},
        {btCancelar, {tela.CancelarVisivel, tela.CancelarHabilitado}}, {btDeletar, {tela.DeletarVisivel, tela.DeletarHabilitado}},
        {btSalvar, {tela.SalvarVisivel, tela.SalvarHabilitado}},
    };
    // In each entry the first flag is visibility, the second whether the button can be used.
    for (const auto &[button, flags] : botoes) {
        button->setVisible(flags.first);
        button->setEnabled(flags.second);
    }
    btImprimir->setVisible(false);
    btSair->setEnabled(tela.SairHabilitado);
    lb_navegar_abas->setVisible(tela.NavegarAbasVisivel);
    lb_detalhes->setVisible(tela.DetalhesVisivel);
    lb_detalhes->setText(tela.DetalhesTexto);
    lb_agrupamento->setVisible(tela.AgrupamentoVisivel);
    lb_busca_repeticao->setVisible(tela.BuscaRepeticaoVisivel);
    lb_busca_repeticao->setText(tela.BuscaRepeticaoTexto);
    lb_busca_repeticao->setStyleSheet(QStringLiteral("color: %1;").arg(tela.BuscaRepeticaoCor.name()));
    setWindowTitle(FLogica->Caption());
    // Before the show sequence the icon is left alone, since InternalShow still has to find out
    // whether the form was given one of its own. A negative index means that the logic leaves the
    // icon unchanged.
    if (FMostrado && FLogica->IconIndex() >= 0) {
        setProperty("IconIndex", FLogica->IconIndex());
        setWindowIcon(dmControles().FormIcon(FLogica->IconIndex()));
    }
    // The dialog copied the caption and icon when it was built and does not follow the form by
    // itself.
    if (FDialogo) {
        FDialogo->setWindowTitle(windowTitle());
        FDialogo->setWindowIcon(windowIcon());
    }
}

// Returns true when the key is used up here, false to let it go on to FormKeyPress and the focused
// control. The Ctrl and Alt blocks return on every path, so the plain keys below are never reached
// with either of them held.
bool TFTarvikUIBaseCadastro::FormKeyDown(QKeyEvent *AEvent)
{
    QWidget *focused = QApplication::focusWidget();
    const bool naGrid = focused && componentePai(focused, grid);
    const Qt::KeyboardModifiers mods = AEvent->modifiers();
    const TState state = FLogica->State();
    const bool editando = state == insert || state == edit;
    auto *lookup = qobject_cast<TButtonEdit *>(focused);
    const int abas = PageControlCadastro->count();
    const auto mudarAba = [this, abas](int delta) {
        // Adding abas keeps the dividend from going negative: with 3 sheets, one step back from
        // sheet 0 is (0 - 1 + 3) % 3 = 2. The callers make sure that there is at least one sheet.
        if (FLogica->PermitirMudarAba)
            PageControlCadastro->setCurrentIndex((PageControlCadastro->currentIndex() + delta + abas) % abas);
    };
    const auto clicar = [this](QPushButton *button) {
        // When the button cannot be used the key is not taken. With btDeletar disabled, Del
        // therefore still deletes text in an editor.
        if (!button->isEnabled() || !PanelBotoes->isVisible())
            return false;
        button->click();
        return true;
    };
    if (mods & Qt::ControlModifier) {
        // The page control's own sheet keys ask first, as a click on a tab does.
        const int key = AEvent->key();
        // With changes locked PageControlCadastroChanging returns false, which becomes true here
        // and stops the key before the page control acts on it.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
            focused && componentePai(focused, PageControlCadastro))
            return !PageControlCadastroChanging();
        return naGrid && key == Qt::Key_Delete; // Ctrl+Delete in the grid does nothing
    }
    if (mods & Qt::AltModifier) {
        switch (AEvent->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            if (abas < 2)
                return false;
            mudarAba(-1);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (abas < 2)
                return false;
            mudarAba(1);
            return true;
        case Qt::Key_C:
            if (lookup && editando) {
                lookup->clear();
                return true;
            }
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The form's own window (its tab, its modal dialog or itself), never a window that
            // hosts it otherwise (a drop-down).
            QWidget *janela = qobject_cast<QMdiSubWindow *>(parentWidget());
            if (!janela)
                janela = FDialogo ? static_cast<QWidget *>(FDialogo) : window() == this ? this : nullptr;
            if (!janela)
                return false;
            // Flips only the maximised bit; the window's other state flags stay as they are.
            janela->setWindowState(janela->windowState() ^ Qt::WindowMaximized);
            return true;
        }
        default:
            return false;
        }
    }
    switch (AEvent->key()) {
    case Qt::Key_Escape:
        // With the buttons on screen, Esc cancels while Cancelar is enabled and otherwise leaves
        // the form. Without them it closes the window, through executar, because no button's
        // handler does the wrapping.
        if (PanelBotoes->isVisible()) {
            if (btCancelar->isEnabled())
                btCancelar->click();
            else
                btSair->click();
        } else {
            executar([this] { FecharJanela(); });
        }
        return true;
    case Qt::Key_Up:
        // The focus moves to the grid, but the key is not taken, so its normal handling still
        // follows.
        if (!naGrid && state == browse && PanelGrid->isVisible())
            FocarGrid();
        return false;
    case Qt::Key_Down:
        // The order matters: a lookup being edited opens its search, any other combo box opens its
        // list, and only then does the key lead from outside into the grid.
        if (lookup && editando && lookup->HasButtonHandler()) {
            executar([lookup] { lookup->ClickButton(0); });
            return true;
        }
        if (auto *combo = qobject_cast<QComboBox *>(focused)) {
            combo->showPopup();
            return true;
        }
        if (focused && !naGrid && state == browse && PanelGrid->isVisible())
            FocarGrid();
        return false;
    case Qt::Key_Insert:
        return clicar(btNovo);
    case Qt::Key_Delete:
        return clicar(btDeletar);
    case Qt::Key_F2:
        return clicar(btEditar);
    case Qt::Key_F3:
        if (state == browse)
            FLogica->View()->SetFilterRowVisible(!FLogica->View()->FilterRowVisible());
        else if (state == insert)
            FLogica->AlternarModoRepeticao();
        return true;
    case Qt::Key_F4:
        // The focus goes to the button first, so the editor being typed in receives FocusOut and
        // its validation runs before the save starts. Clicking alone would leave that editor
        // focused and unchecked.
        if (btSalvar->isEnabled() && PanelContainer_Grid_Botoes->isVisible() && PanelBotoes->isVisible()) {
            btSalvar->setFocus(Qt::ShortcutFocusReason);
            btSalvar->click();
        }
        return true;
    case Qt::Key_F6:
        if (state == browse)
            FLogica->AlternarAgrupamento();
        return true;
    case Qt::Key_F7:
        if (state == browse && PanelBotoes->isVisible())
            executar([this] { AlternarPanelsExibicao(); });
        return true;
    case Qt::Key_F8:
        // The drop-down panel's button comes first. Only when that panel is hidden does F8 open
        // the search of a lookup being edited.
        if (focused && PanelPopup->isVisible())
            btModoCadastro->click();
        else if (lookup && editando && lookup->HasButtonHandler())
            executar([lookup] { lookup->ClickButton(0); });
        return true;
    case Qt::Key_F12:
        if (abas > 0)
            mudarAba(1);
        return true;
    default:
        return false;
    }
}

// Turns Enter into a step to the next editor while the form is being edited. It returns false in
// all other cases, so the focused control handles the key itself.
bool TFTarvikUIBaseCadastro::FormKeyPress(QKeyEvent *AEvent)
{
    if (AEvent->key() != Qt::Key_Return && AEvent->key() != Qt::Key_Enter)
        return false;
    QWidget *focused = QApplication::focusWidget();
    // The grid's own: Enter on a row chooses it (TGridView::chosen), in the filter row applies it.
    if (focused && componentePai(focused, grid))
        return false;
    // In a search-only or viewing form there is nothing to fill in, so Enter is left to the
    // control.
    if (FLogica->Modo() & (modoSomenteBusca | modoVisualizacao))
        return false;
    // While editing, Enter walks the editors from any control but a grid (memos too).
    bool emGrade = false;
    // Looks for a grid at any level above the focus, so a cell editor inside a detail grid also
    // counts as being in it and keeps its Enter.
    for (QWidget *w = focused; w && !emGrade; w = w->parentWidget())
        emGrade = qobject_cast<TGridView *>(w) || qobject_cast<QTableView *>(w);
    // The listing being disabled is what tells this handler that a record is being edited.
    if (!grid->isEnabled() && !emGrade) {
        AvancarCampo();
        return true;
    }
    return false;
}

// The editors of one sheet that Tab can reach, in tab order, so that first() and last() are where
// the user enters and leaves the sheet. A plain group box is skipped as a container, while a radio
// group counts as one stop.
QList<QWidget *> TFTarvikUIBaseCadastro::EditoresDaAba(QWidget *ASheet) const
{
    QList<QWidget *> list;
    if (!ASheet)
        return list;
    // The focus chain is a ring through the whole window; the walk ends when it is back at the
    // sheet.
    for (QWidget *w = ASheet->nextInFocusChain(); w && w != ASheet; w = w->nextInFocusChain()) {
        if (!componentePai(w, ASheet))
            continue;
        if (!temNome(w) || qobject_cast<QLabel *>(w) || qobject_cast<QTabWidget *>(w) ||
            (qobject_cast<QGroupBox *>(w) && !qobject_cast<TRadioGroup *>(w)))
            continue;
        if (!w->isEnabled() || !w->isVisibleTo(ASheet) || !(w->focusPolicy() & Qt::TabFocus) || list.contains(w))
            continue;
        list << w;
    }
    return list;
}

// Takes the focus one editor on, and from the last editor of a sheet to the first one of the next
// usable sheet.
void TFTarvikUIBaseCadastro::AvancarCampo()
{
    QWidget *focused = QApplication::focusWidget();
    const QList<QWidget *> editores = EditoresDaAba(PageControlCadastro->currentWidget());
    if (!editores.isEmpty() && focused && componentePai(focused, editores.last())) {
        for (int i = PageControlCadastro->currentIndex() + 1; i < PageControlCadastro->count(); ++i) {
            // Hidden and disabled sheets are passed over: from sheet 0 with sheet 1 hidden, the
            // step goes to sheet 2. There is no wrap back to the first sheet.
            if (!PageControlCadastro->isTabVisible(i) || !PageControlCadastro->isTabEnabled(i))
                continue;
            if (FLogica->PermitirMudarAba) {
                PageControlCadastro->setCurrentIndex(i);
                const QList<QWidget *> seguintes = EditoresDaAba(PageControlCadastro->currentWidget());
                if (!seguintes.isEmpty())
                    setarFoco(seguintes.first());
            }
            // Reached for the first usable sheet even when changes are locked, and then the focus
            // stays on the last editor.
            return;
        }
    }
    // On to the next control of the form (after the last editor of the last sheet: the buttons).
    for (QWidget *w = focused ? focused->nextInFocusChain() : nullptr; w && w != focused; w = w->nextInFocusChain()) {
        if (!componentePai(w, this) || w == PageControlCadastro || qobject_cast<QTabBar *>(w))
            continue;
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
            setarFoco(w);
            return;
        }
    }
}

// Answers whether the sheet may change. When it may not, the attempt is turned into a step within
// the current sheet, so the user still moves forward.
bool TFTarvikUIBaseCadastro::PageControlCadastroChanging()
{
    if (FLogica->PermitirMudarAba)
        return true;
    QWidget *focused = QApplication::focusWidget();
    const QList<QWidget *> editores = EditoresDaAba(PageControlCadastro->currentWidget());
    // On the last editor the form itself takes the focus, so that editor is left and its FocusOut
    // check runs although the sheet does not change.
    if (focused && !editores.isEmpty() && componentePai(focused, editores.last()))
        setFocus(Qt::OtherFocusReason);
    else
        AvancarCampo();
    return false;
}

void TFTarvikUIBaseCadastro::status_logClick()
{
    TFTarvikAuditUILogEventos viewer(this);
    viewer.nome_tabela = FLogica->TabelaAuditoria();
    viewer.chave = FLogica->ChaveAuditoria();
    viewer.exec();
}

// Runs once, at the first show, when the constructors of the derived forms have created their
// editors. A widget added later gets neither the event filter nor the base border from here.
void TFTarvikUIBaseCadastro::PrepararEditores()
{
    if (FEditoresPreparados)
        return;
    FEditoresPreparados = true;
    for (QWidget *w : editores()) {
        w->installEventFilter(this);
        pintar(w, BordaNormal, Qt::white);
    }
    statusbar_hint->setStyleSheet(QStringLiteral("color: red; font-family: \"Courier New\";"));
    status_log->setStyleSheet(QStringLiteral("color: #800080; font-weight: bold;"));
    status_log->installEventFilter(this);
}

// Serves three kinds of widget: the tab bar while sheet changes are locked, the audit link, and
// the editors, whose focus colours, hint and validation on leaving are handled at the end.
bool TFTarvikUIBaseCadastro::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    auto *w = qobject_cast<QWidget *>(AWatched);
    if (w && w == PageControlCadastro->tabBar() && !FLogica->PermitirMudarAba) {
        // A click on another tab, the wheel or the tab bar's keys would change the sheet.
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const int tab = PageControlCadastro->tabBar()->tabAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint());
            // A click beside the tabs or on the current one changes nothing, so it passes through.
            if (tab < 0 || tab == PageControlCadastro->currentIndex())
                break;
            PageControlCadastroChanging();
            return true;
        }
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // Taken without a step to the next editor, unlike a click on another tab.
            return true;
        default:
            break;
        }
        return QWidget::eventFilter(AWatched, AEvent);
    }
    if (w == status_log) {
        // The release must happen over the label, so pressing on it and dragging away opens
        // nothing.
        if (AEvent->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton &&
            status_log->rect().contains(static_cast<QMouseEvent *>(AEvent)->position().toPoint())) {
            executar([this] { status_logClick(); });
            return true;
        }
        // The audit link: red, bold and underlined with the hand under the mouse.
        if (AEvent->type() == QEvent::Enter) {
            status_log->setStyleSheet(QStringLiteral("color: red; font-weight: bold; text-decoration: underline;"));
            status_log->setCursor(Qt::PointingHandCursor);
        } else if (AEvent->type() == QEvent::Leave) {
            status_log->setStyleSheet(QStringLiteral("color: #800080; font-weight: bold;"));
            status_log->unsetCursor();
        }
        return QWidget::eventFilter(AWatched, AEvent);
    }
    if (w && (AEvent->type() == QEvent::FocusIn || AEvent->type() == QEvent::FocusOut)) {
        // The window losing or regaining the focus, or a pop-up of the editor, neither enters
        // nor leaves the editor.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(AEvent)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QWidget::eventFilter(AWatched, AEvent);
    }
    if (w && AEvent->type() == QEvent::FocusIn) {
        // An editor's tool tip doubles as the hint shown in the status bar while it has the focus.
        statusbar_hint->setText(w->toolTip());
        aplicarCores(w, BordaFoco, FundoFoco);
    } else if (w && AEvent->type() == QEvent::FocusOut) {
        statusbar_hint->clear();
        const QVariant borda = w->property("CorBorda");
        // Brings back the border stored by pintar, so a mandatory editor that was marked as
        // failing is marked again after the visit; an editor never painted gets the normal one.
        aplicarCores(w, borda.isValid() ? borda.value<QColor>() : BordaNormal, Qt::white);
        executar([this, w] {
            ValidarEditor(w);
            // A bound editor left with a text that is no value of its member says so at once.
            if (const TVinculo *vinculo = FVinculos.Of(w); vinculo && w->isEnabled() && vinculo->LidoAoSair())
                vinculo->Valor();
        });
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

} // namespace Tarvik
