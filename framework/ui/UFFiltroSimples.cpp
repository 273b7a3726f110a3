/*
 * Asks for a search in two steps, first the field and then its value, and turns the answer into a
 * filter on a listing. The AdicionarItem methods fill FFiltroSQL before the dialog is shown, and
 * FormShow lists those items in the grid. Enter on a row runs escolherCampo, which swaps the grid
 * for a panel with an editor suited to the item's type. Enter in the editor runs aplicarValor,
 * which stores the criterion, filters FView and lets the dialog close. The keys for both steps
 * come through eventFilter, and Escape cancels in either.
 */
#include "UFFiltroSimples.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.GridView.h"
#include "uCxGridManager.h"
#include "uDMControles.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace Tarvik {

namespace {

// Pixels inside the panel. The same left margin is used on both sides, so the panel is 8 + 369 + 8
// = 385 wide, and the editor starts below the label, which ends at 38.
constexpr int EditorLeft = 8;
constexpr int EditorTop = 47;
constexpr int EditorWidth = 369;

} // namespace

// View may be null: the criterion is then kept in FFiltroSQL alone. _FieldSelecionado picks the
// row selected at first and may be just the start of a field name.
TFFiltroSimples::TFFiltroSimples(TListingView *View, const QString &_FieldSelecionado, QWidget *parent)
    : QDialog(parent), FView(View), FFiltroSQL(std::make_unique<TFiltroSQL>(bdFirebird)), FFieldSelecionado(_FieldSelecionado)
{
    setObjectName(QStringLiteral("FFiltroSimples"));
    setWindowTitle(QStringLiteral("Selecione a Pesquisa"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    const TGridStyle &box = dmControles().Style(QStringLiteral("stGroupByBox"));

    FGrid = new TGridView(this);
    FGrid->setObjectName(QStringLiteral("grid"));
    FGrid->Listing()->setObjectName(QStringLiteral("view"));
    FGrid->Listing()->SetFormName(objectName());
    TGridColumn caption(QStringLiteral("cdscaption"), QStringLiteral("caption"), QStringLiteral("CAMPOS"), -1, 360);
    caption.ContentStyle = QStringLiteral("stFiltroSimplesContent");
    FGrid->AddColumn(caption);
    // Hidden, but needed: getFieldname reads it as column 1 and getCaption reads the caption as
    // column 0, so the order of the two AddColumn calls must match the rows FormShow builds.
    TGridColumn fieldName(QStringLiteral("cdsfieldname"), QStringLiteral("fieldname"), QStringLiteral("fieldname"));
    fieldName.Visible = false;
    FGrid->AddColumn(fieldName);
    QTableView *table = FGrid->Table();
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::StrongFocus);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Lets the dialog see Enter and Escape before the table handles them.
    table->installEventFilter(this);

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("panel"));
    FPanel->setAutoFillBackground(true);
    QPalette palette = FPanel->palette();
    palette.setColor(QPalette::Window, box.Color);
    FPanel->setPalette(palette);
    FPanel->setFixedSize(EditorLeft * 2 + EditorWidth, 40);
    FLabel = new QLabel(FPanel);
    FLabel->setObjectName(QStringLiteral("lb_campo"));
    FLabel->setAlignment(Qt::AlignCenter);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(16);
    FLabel->setFont(arial);
    FLabel->setStyleSheet(QStringLiteral("color: yellow;"));
    FLabel->setGeometry(0, 14, FPanel->width(), 24);
    FPanel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGrid);
    layout->addWidget(FPanel);
    resize(380, 300);
}

// The grid is a child and is destroyed later, by the base class, so the listing still exists when
// it is taken off the manager.
TFFiltroSimples::~TFFiltroSimples() { TcxGridManager::GetInstance().UnRegisterView(FGrid->Listing()); }

// This and the other AdicionarItem methods must be called before the dialog is shown, since
// FormShow copies the items into the grid just then.
void TFFiltroSimples::AdicionarItem(const QString &Caption, const QString &FieldName) { FFiltroSQL->AdicionarItem(Caption, FieldName); }

void TFFiltroSimples::AdicionarItemLike(const QString &Caption, const QString &FieldName)
{
    FFiltroSQL->AdicionarItemLike(Caption, FieldName);
}

void TFFiltroSimples::AdicionarItemData(const QString &Caption, const QString &FieldName)
{
    FFiltroSQL->AdicionarItemData(Caption, FieldName);
}

void TFFiltroSimples::AdicionarItemInteiro(const QString &Caption, const QString &FieldName)
{
    FFiltroSQL->AdicionarItemInteiro(Caption, FieldName);
}

void TFFiltroSimples::AdicionarItemCurrency(const QString &Caption, const QString &FieldName)
{
    FFiltroSQL->AdicionarItemCurrency(Caption, FieldName);
}

void TFFiltroSimples::AdicionarItemCombobox(const QString &Caption, const QString &FieldName, const QStringList &lista_codigo,
                                            const QStringList &lista_descricao)
{
    FFiltroSQL->AdicionarItemCombobox(Caption, FieldName, lista_codigo, lista_descricao);
}

QString TFFiltroSimples::getCaption() const
{
    const int row = FGrid->CurrentRow();
    // Without a current row the answer is an empty string, as in getFieldname.
    return row < 0 ? QString() : FGrid->Listing()->RowValue(row, 0).toString();
}

QString TFFiltroSimples::getFieldname() const
{
    const int row = FGrid->CurrentRow();
    return row < 0 ? QString() : FGrid->Listing()->RowValue(row, 1).toString();
}

// The editor's class decides the type of the value: a date, a number, a list code or text. Without
// an editor the value is null.
QVariant TFFiltroSimples::getValor() const
{
    if (auto *date = qobject_cast<QDateEdit *>(FEditor))
        return date->date();
    if (auto *number = qobject_cast<QDoubleSpinBox *>(FEditor))
        return number->decimals() == 0 ? QVariant(qint64(number->value())) : QVariant(number->value());
    if (auto *combo = qobject_cast<QComboBox *>(FEditor)) {
        // The item's code, typed or chosen; never the description shown.
        const QString text = combo->currentText().trimmed();
        // A typed code and a full description both lead to the item's code.
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).toString() == text || combo->itemText(i) == text)
                return combo->itemData(i);
        // Null tells aplicarValor that the text matches no item.
        return {};
    }
    if (auto *edit = qobject_cast<QLineEdit *>(FEditor))
        return edit->text();
    return {};
}

void TFFiltroSimples::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Running FormShow again then would drop the editor and the chosen row.
    if (!event->spontaneous())
        FormShow();
}

void TFFiltroSimples::FormShow()
{
    TcxGridManager::GetInstance().RegisterView(FGrid->Listing());
    // The list's own look, over the common one the registration gave it.
    const TGridStyle &box = dmControles().Style(QStringLiteral("stGroupByBox"));
    const TGridStyle &selected = dmControles().Style(QStringLiteral("stFiltroSimplesRowSelected"));
    QTableView *table = FGrid->Table();
    table->setStyleSheet(QStringLiteral("QTableView { background: %1; outline: 0; } "
                                        "QTableView::item:selected { background: %2; color: %3; }")
                             .arg(box.Color.name(), selected.Color.name(), selected.TextColor.name()));
    table->verticalHeader()->setDefaultSectionSize(QFontMetrics(selected.Font()).height() + 8);
    // Each showing starts again at the choice of the field, with no editor and no item.
    FEditor = nullptr;
    FItem = nullptr;
    if (!FFiltroSQL)
        throw ETarvikCoreException(QStringLiteral("FiltroSQL não associado!"));
    QVector<QVariantList> rows;
    // Caption first and field name second, the order the getters rely on.
    for (const TFiltroItem &item : FFiltroSQL->Items())
        rows.append({item.Caption, item.FieldName});
    FGrid->ShowRows(rows);
    // As tall as its fields.
    resize(width(), table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->defaultSectionSize() * rows.size() +
                        FGrid->Navigator()->sizeHint().height() * int(FGrid->Navigator()->isVisibleTo(FGrid)) + 6);
    // The first field that starts with the wanted text is selected, case included: "NOME" finds
    // "NOME_CLIENTE". The -1 keeps the loop going until a match; with none, the wish is dropped
    // and the first row is taken.
    int current = 0;
    if (!FFieldSelecionado.isEmpty()) {
        current = -1;
        for (int r = 0; r < rows.size() && current < 0; ++r)
            if (rows[r][1].toString().startsWith(FFieldSelecionado))
                current = r;
        if (current < 0) {
            FFieldSelecionado.clear();
            current = 0;
        }
    }
    FGrid->SetCurrentRow(current);
    // Enter is acted on when it comes from the table, so the table must have the focus.
    FGrid->Table()->setFocus();
}

// Builds the editor for one item. getValor and aplicarValor recognise the editor by its class, so
// a new kind of editor has to be handled there too.
QWidget *TFFiltroSimples::criarEditor(const TFiltroItem &item)
{
    QWidget *editor = nullptr;
    switch (item.Tipo) {
    case TTipoItemFiltro::tiTexto:
    case TTipoItemFiltro::tiTextoLike: {
        auto *edit = new QLineEdit(FPanel);
        // textEdited comes from the user's typing and not from setText, so the handler does not
        // call itself. setText moves the cursor to the end, hence the saved position: typing b
        // inside "AC" gives "ABC" with the cursor still after the B.
        if (item.UpperCase)
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
                const int cursor = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(cursor);
            });
        editor = edit;
        break;
    }
    case TTipoItemFiltro::tiData: {
        auto *date = new QDateEdit(QDate::currentDate(), FPanel);
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        date->setCalendarPopup(true);
        editor = date;
        break;
    }
    case TTipoItemFiltro::tiInteiro:
    case TTipoItemFiltro::tiCurrency: {
        auto *number = new QDoubleSpinBox(FPanel);
        number->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        number->setGroupSeparatorShown(true);
        // With 0 decimals getValor answers an integer, so the item's DecimalPlaces decides the
        // type of the value as well as its look.
        number->setDecimals(item.DecimalPlaces);
        number->setRange(-1e13, 1e13);
        number->setButtonSymbols(QAbstractSpinBox::NoButtons);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor = number;
        break;
    }
    case TTipoItemFiltro::tiCombobox: {
        // The descriptions are listed, each carrying its code; only the codes may be typed, and
        // choosing a description enters its code. No completion: it would turn a typed code
        // into the description that starts with it.
        auto *combo = new QComboBox(FPanel);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        // value(i) gives an empty code when there are fewer codes than descriptions, instead of
        // reading past the end.
        for (int i = 0; i < item.Descricoes.size(); ++i)
            combo->addItem(item.Descricoes[i], item.Codigos.value(i));
        // The group keeps the alternatives of a mask together: ^(?:1|2)$ takes exactly 1 or 2,
        // while ^1|2$ would tie each anchor to one alternative.
        combo->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^(?:") + item.Mascara + QStringLiteral(")$")), combo));
        // Adding items to an empty combo selects the first one; this starts the field with nothing
        // chosen.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
        connect(combo, &QComboBox::activated, combo, [combo](int index) { combo->setEditText(combo->itemData(index).toString()); });
        editor = combo;
        break;
    }
    }
    editor->setObjectName(QStringLiteral("edtValor"));
    // The class name goes into the style sheet, so the style is made for the kind of editor built
    // above.
    editor->setStyleSheet(dmControles().estilo_edits().StyleSheet(QString::fromLatin1(editor->metaObject()->className())));
    return editor;
}

// Second step: hides the grid and asks for the value of the field on the current row. Without a
// current row nothing happens.
void TFFiltroSimples::escolherCampo()
{
    if (FGrid->CurrentRow() < 0)
        return;
    FFieldSelecionado = getFieldname();
    const QString caption = getCaption();
    FGrid->hide();
    FLabel->setText(QStringLiteral("Informe ") + caption + QStringLiteral(":"));
    // The panel fills the form, 50 pixels taller than designed.
    FPanel->setFixedSize(FPanel->width(), FPanel->height() + 50);
    FPanel->show();
    // The panel is 385 x 90 by now, 40 plus the added 50, and the dialog is fixed to that size.
    setFixedSize(FPanel->size());
    // Centres the dialog across the screen for its new width and keeps its height on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width() / 2, y());
    if (!FEditor) {
        for (const TFiltroItem &item : FFiltroSQL->Items())
            if (item.FieldName == FFieldSelecionado) {
                // Keeps the item's address for aplicarValor, so the items must stay as they are
                // while the editor is open.
                FItem = &item;
                FEditor = criarEditor(item);
                break;
            }
    }
    if (!FEditor)
        return;
    FEditor->setGeometry(EditorLeft, EditorTop, EditorWidth, FEditor->sizeHint().height());
    FEditor->show();
    FEditor->setFocus();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(FEditor))
        spin->selectAll(); // typing replaces the initial value
    // A combo and its inner line edit are both watched; eventFilter treats a child of the editor
    // as the editor itself.
    FEditor->installEventFilter(this);
    if (auto *combo = qobject_cast<QComboBox *>(FEditor))
        combo->lineEdit()->installEventFilter(this);
}

// Stores the value as the criterion and filters the listing. True lets the dialog close; false
// leaves it open for another try.
bool TFFiltroSimples::aplicarValor()
{
    if (!FItem)
        return false;
    const QVariant valor = getValor();
    if (qobject_cast<QComboBox *>(FEditor) && valor.isNull()) {
        QApplication::beep(); // no item of the list: the editor keeps what it has
        return false;
    }
    // Cleared first, so that FirstItemCriteria below gives this value and not one set earlier.
    FFiltroSQL->LimparCriterios();
    // Text is searched anywhere in the field; dates, numbers and list codes must be equal.
    const bool texto = qobject_cast<QLineEdit *>(FEditor) != nullptr;
    FFiltroSQL->AdicionarValor(getCaption(), valor, texto ? toContem : toIgual);
    // Without a criterion or a listing there is nothing to filter, and the dialog still closes as
    // accepted.
    if (!FFiltroSQL->ExisteCriterios() || !FView)
        return true;
    const std::optional<TFilterCondition> first = FFiltroSQL->FirstItemCriteria();
    if (!first)
        return true;
    TFilterCondition condition = *first;
    if (condition.Operator == toContem) {
        // Contains is written with wildcards on both sides: silva becomes %silva%. The text shown
        // gets the same signs.
        condition.Value = QStringLiteral("%") + condition.Value.toString() + QStringLiteral("%");
        condition.DisplayText = QStringLiteral("%") + condition.DisplayText + QStringLiteral("%");
    }
    // One change of the listing's filter, so the listing reloads once.
    FView->BeginFilterUpdate();
    FView->Filter().Clear();
    // A field that is not a column of the listing adds no condition, so the listing is left with
    // its filter cleared.
    if (FView->ColumnByField(FItem->FieldName) >= 0)
        FView->Filter().Add(FItem->FieldName, condition.Operator, condition.Value, condition.DisplayText);
    FView->EndFilterUpdate();
    FView->SetFilterActive(true);
    return true;
}

bool TFFiltroSimples::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (key->key() == Qt::Key_Escape) {
        // Handled before the other keys, so Escape closes the dialog from the grid and from the
        // editor alike.
        reject();
        return true;
    }
    if (watched == FGrid->Table() && enter) {
        escolherCampo();
        return true;
    }
    if (FEditor && (watched == FEditor || FEditor->isAncestorOf(qobject_cast<QWidget *>(watched)))) {
        if (enter) {
            // The dialog stays open when the value was refused. Enter counts as handled either
            // way, so it goes no further than this filter.
            if (aplicarValor())
                accept();
            return true;
        }
        // Down opens the list of descriptions instead of stepping through the items unseen.
        if (key->key() == Qt::Key_Down) {
            if (auto *combo = qobject_cast<QComboBox *>(FEditor)) {
                combo->showPopup();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFFiltroSimples::keyPressEvent(QKeyEvent *event)
{
    // Covers Escape when the focus is on a widget without the event filter.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace Tarvik
