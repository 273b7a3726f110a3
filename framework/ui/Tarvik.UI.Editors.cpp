/*
 * Implements the input widgets of the forms and the helpers that treat them alike. Masked, date,
 * currency, button, radio and check-list editors wrap Qt widgets, while the free functions at the
 * end ask of an arbitrary editor whether it is filled in, clear it or validate it. Those functions
 * choose their branch by qobject_cast, so derived classes must be tested before their bases
 * wherever they need different treatment. The text in the widget is the value itself: dates and
 * amounts are parsed from it on each request, not kept beside it.
 */
#include "Tarvik.UI.Editors.h"

#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.Utils.Format.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace Tarvik {

namespace {

// Characters Qt reads as mask characters: as literals they need a backslash.
const QString QtMaskChars = QStringLiteral("AaNnXxLl9D0dHhBb#><!{}[]\\");

} // namespace

// Translates an edit mask of up to three fields, "mask;save literals;blank", into a Qt input mask.
// For example "!99/99/0000;1;_" becomes "00/00/9999;_". The second field has no Qt counterpart and
// is read by SalvaLiterais instead. An empty mask must stay empty, since that is how Qt switches
// masking off.
QString MascaraParaQt(const QString &AEditMask)
{
    if (AEditMask.isEmpty())
        return QString();
    const QStringList parts = AEditMask.split(QLatin1Char(';'));
    const QString mask = parts.value(0);
    // The blank is the first character of the third field, or an underscore when that field is
    // absent or empty.
    const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
    QString qt;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        // The two notations use 0 and 9 the opposite way round: here 0 is a required digit and 9
        // an optional one, in Qt 9 is required and 0 optional.
        case '0': qt += QLatin1Char('9'); break;
        case '9': qt += QLatin1Char('0'); break;
        case 'L': qt += QLatin1Char('A'); break;
        case 'l': qt += QLatin1Char('a'); break;
        case 'A': qt += QLatin1Char('N'); break;
        case 'a': qt += QLatin1Char('n'); break;
        case 'C': qt += QLatin1Char('X'); break;
        case 'c': qt += QLatin1Char('x'); break;
        case '#': qt += QLatin1Char('#'); break;
        case '>': qt += QLatin1Char('>'); break;
        case '<': qt += QLatin1Char('<'); break;
        // Dropped because Qt would read it as the end of case conversion.
        case '!': break;
        case '\\':
            // The character after a backslash is a literal and gets a backslash again only if Qt
            // would take it for a mask character: "\0" stays "\0", while "\-" becomes "-". A
            // backslash at the very end adds nothing.
            if (i + 1 < mask.size()) {
                ++i;
                if (QtMaskChars.contains(mask[i]))
                    qt += QLatin1Char('\\');
                qt += mask[i];
            }
            break;
        default:
            // Literals of this notation can be mask characters in Qt: a plain H comes out as "\H",
            // a slash unchanged.
            if (QtMaskChars.contains(c))
                qt += QLatin1Char('\\');
            qt += c;
        }
    }
    return qt + QLatin1Char(';') + blank;
}

TButtonEdit::TButtonEdit(QWidget *AParent) : QLineEdit(AParent)
{
    QAction *button = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    connect(button, &QAction::triggered, this, [this] { ClickButton(0); });
}

void TButtonEdit::ClickButton(int AButtonIndex)
{
    // Without a handler a click does nothing. The built-in action passes index 0.
    if (FOnButtonClick)
        FOnButtonClick(AButtonIndex);
}

TMaskEdit::TMaskEdit(QWidget *AParent) : QLineEdit(AParent) {}

void TMaskEdit::SetEditMask(const QString &AEditMask)
{
    FEditMask = AEditMask;
    FRegExpr = false;
    // A mask and a pattern exclude each other. A validator left from SetRegExpr would go on
    // judging the masked text, literals included.
    setValidator(nullptr);
    setInputMask(MascaraParaQt(AEditMask));
}

void TMaskEdit::SetRegExpr(const QString &APattern)
{
    // The same field holds either a mask or a pattern; FRegExpr tells the readers below which one
    // it is.
    FEditMask = APattern;
    FRegExpr = true;
    setInputMask(QString());
    setValidator(new QRegularExpressionValidator(QRegularExpression(APattern), this));
}

// True when a masked edit holds literals only, with no letter or digit. Without an input mask the
// answer is false, so the mouse handlers leave the cursor where the user clicked.
bool TMaskEdit::vazio() const
{
    if (inputMask().isEmpty())
        return false;
    const QString texto = text();
    return std::none_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

void TMaskEdit::mousePressEvent(QMouseEvent *AEvent)
{
    // The base class goes first because it moves the cursor to the click; the jump to the start
    // has to come after it.
    QLineEdit::mousePressEvent(AEvent);
    if (vazio())
        setCursorPosition(0);
}

void TMaskEdit::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QLineEdit::mouseReleaseEvent(AEvent);
    // A selection made by dragging is kept, as setting the cursor position would remove it.
    if (vazio() && !hasSelectedText())
        setCursorPosition(0);
}

bool TMaskEdit::SalvaLiterais() const
{
    if (FRegExpr || FEditMask.isEmpty())
        return true;
    // Only an explicit "0" in the second field turns literals off; a mask without that field keeps
    // them.
    return FEditMask.section(QLatin1Char(';'), 1, 1) != QLatin1String("0");
}

// Walks the mask and the shown text side by side and keeps what was typed. With "00000-000;0;_" a
// shown "12345-678" gives "12345678", and a half-filled "12345-6__" gives "123456".
QString TMaskEdit::TextoSemLiterais() const
{
    if (FRegExpr || FEditMask.isEmpty())
        return text();
    // One entry per position of the shown text: true where the mask takes a typed character.
    const QString mask = FEditMask.section(QLatin1Char(';'), 0, 0);
    const QString tipos = QStringLiteral("09#LlAaCc");
    QList<bool> digitavel;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // These codes occupy no position in the shown text. An entry for them would shift all
        // later positions by one.
        if (c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<'))
            continue;
        if (c == QLatin1Char('\\')) {
            // The backslash and its character show as one literal, hence one entry for two mask
            // characters.
            ++i;
            digitavel << false;
            continue;
        }
        digitavel << tipos.contains(c);
    }
    // displayText() still has the blanks in place, which text() strips, so its positions match the
    // list.
    const QString mostrado = displayText();
    const QString branco = MascaraParaQt(FEditMask).section(QLatin1Char(';'), -1);
    QString valor;
    for (int i = 0; i < mostrado.size() && i < digitavel.size(); ++i)
        if (digitavel[i] && (branco.isEmpty() || mostrado[i] != branco[0]) && mostrado[i] != QLatin1Char(' '))
            valor += mostrado[i];
    return valor;
}

TDateEdit::TDateEdit(QWidget *AParent) : TMaskEdit(AParent) { SetEditMask(MascaraData); }

QDate TDateEdit::Date() const
{
    QDate date;
    // Text that TryStrToDate refuses, such as a half-typed date, gives an invalid QDate; SetDate
    // takes one back as an empty edit.
    return TryStrToDate(text(), date) ? date : QDate();
}

void TDateEdit::SetDate(const QDate &ADate) { setText(ADate.isValid() ? ADate.toString(QStringLiteral("dd/MM/yyyy")) : QString()); }

TCurrencyEdit::TCurrencyEdit(QWidget *AParent) : QLineEdit(AParent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits, thousands dots, one decimal comma and a sign.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9.]*(,[0-9]*)?")), this));
}

void TCurrencyEdit::SetBounds(double AMin, double AMax)
{
    // Only stores the range. Typing outside it is not stopped; ValidarEditor compares the value
    // later.
    FMinValue = AMin;
    FMaxValue = AMax;
}

// Empty text counts as 0, here and in TryValue. TryValue is the one to call when the text may not
// be a number yet: the validator lets a lone minus sign through.
double TCurrencyEdit::Value() const { return text().trimmed().isEmpty() ? 0 : StrToFloat(text().trimmed()); }

std::optional<double> TCurrencyEdit::TryValue() const
{
    double valor = 0;
    if (text().trimmed().isEmpty())
        return 0.0;
    if (!TryStrToFloat(text().trimmed(), valor))
        return std::nullopt;
    return valor;
}

// The formatted text is the only store of the amount, so decimals this pattern drops are gone for
// Value() as well.
void TCurrencyEdit::SetValue(double AValue) { setText(FormatFloat(QStringLiteral("###,###,##0.00"), AValue)); }

void TCurrencyEdit::SetDisplayFormat(const QString &AFormat)
{
    // The first run of these characters is the number part; what stands before and after it
    // becomes prefix and suffix. "R$ #,##0.00" gives the prefix "R$ " and no suffix. A format
    // without such a run is all prefix. The number pattern itself is not kept.
    static const QRegularExpression numero(QStringLiteral("[#0,.]+"));
    const QRegularExpressionMatch m = numero.match(AFormat);
    FPrefixo = m.hasMatch() ? AFormat.left(m.capturedStart()) : AFormat;
    FSufixo = m.hasMatch() ? AFormat.mid(m.capturedEnd()) : QString();
    const QFontMetrics metricas(font());
    // Reserves room so that the typed text does not run under the prefix or suffix. The widths
    // come from the font in force at this call.
    setTextMargins(FPrefixo.isEmpty() ? 0 : metricas.horizontalAdvance(FPrefixo), 0,
                   FSufixo.isEmpty() ? 0 : metricas.horizontalAdvance(FSufixo), 0);
    update();
}

void TCurrencyEdit::paintEvent(QPaintEvent *AEvent)
{
    // The base class paints frame and text first, then the prefix and suffix go on top. They are
    // never part of text(), so parsing and the validator do not meet them.
    QLineEdit::paintEvent(AEvent);
    if (FPrefixo.isEmpty() && FSufixo.isEmpty())
        return;
    QStyleOptionFrame opcao;
    initStyleOption(&opcao);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &opcao, this);
    QPainter pintor(this);
    pintor.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // The text margins lie inside the contents: the prefix in the left one, the suffix in the right.
    const QMargins margens = textMargins();
    if (!FPrefixo.isEmpty())
        pintor.drawText(QRect(area.left(), area.top(), margens.left(), area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        FPrefixo);
    // QRect::right() is the last pixel inside, hence the + 1: an area from 0 to 99 with a margin
    // of 20 starts the suffix at 80.
    if (!FSufixo.isEmpty())
        pintor.drawText(QRect(area.right() + 1 - margens.right(), area.top(), margens.right(), area.height()),
                        Qt::AlignRight | Qt::AlignVCenter, FSufixo);
}

TRadioGroup::TRadioGroup(const QString &ATitle, QWidget *AParent) : QGroupBox(ATitle, AParent), FGroup(new QButtonGroup(this))
{
    // As tall as its items, like a designed group.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(2);
}

void TRadioGroup::SetItems(const QStringList &AItems)
{
    // buttons() returns a copy of the list, so deleting while looping is fine; a deleted button
    // leaves the group and the layout by itself.
    for (QAbstractButton *b : FGroup->buttons())
        delete b;
    for (int i = 0; i < AItems.size(); ++i) {
        auto *button = new QRadioButton(AItems[i], this);
        // The group id is the item's index, which lets ItemIndex and SetItemIndex use ids
        // directly. Nothing is checked after a refill, and ItemIndex is then -1.
        FGroup->addButton(button, i);
        layout()->addWidget(button);
    }
}

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int AIndex)
{
    // An index with no button, -1 included, falls through to clearing the choice.
    if (QAbstractButton *button = FGroup->button(AIndex)) {
        button->setChecked(true);
        return;
    }
    // No choice: the group must let go of its checked button for a moment.
    FGroup->setExclusive(false);
    for (QAbstractButton *b : FGroup->buttons())
        b->setChecked(false);
    FGroup->setExclusive(true);
}

TCheckListBox::TCheckListBox(QWidget *AParent) : QListWidget(AParent) {}

void TCheckListBox::AddItem(const QString &AText, bool AChecked)
{
    auto *item = new QListWidgetItem(AText, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Set for unchecked items too: an item without a check state shows no box.
    item->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

QStringList TCheckListBox::CheckedItems() const
{
    QStringList checked;
    for (int i = 0; i < count(); ++i)
        if (item(i)->checkState() == Qt::Checked)
            checked << item(i)->text();
    return checked;
}

void TCheckListBox::UncheckAll()
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(Qt::Unchecked);
}

void MaiusculasAoDigitar(QLineEdit *AEdit)
{
    // textEdited fires for the user's edits but not for setText, so the replacement below does not
    // call this handler again.
    QObject::connect(AEdit, &QLineEdit::textEdited, AEdit, [AEdit](const QString &ATexto) {
        const QString maiusculo = ATexto.toUpper();
        if (maiusculo == ATexto)
            return;
        // setText puts the cursor at the end. Typing b between A and C leaves it at 2, and it must
        // be there again after "AbC" has become "ABC".
        const int cursor = AEdit->cursorPosition();
        AEdit->setText(maiusculo);
        AEdit->setCursorPosition(cursor);
    });
}

bool EditorPreenchido(const QWidget *AEditor, bool *AKeepColors)
{
    // Set to true in one case only: a date edit that holds digits which do not form a date. The
    // answer is then false although something was typed.
    if (AKeepColors)
        *AKeepColors = false;
    // Must come before the general line edit test: the text of an untouched mask still contains
    // its literals, such as the slashes of a date, and would pass for content. Under an edit mask
    // a digit is required instead.
    if (auto *mask = qobject_cast<const TMaskEdit *>(AEditor)) {
        if (mask->IsRegExpr())
            return !mask->text().trimmed().isEmpty();
        if (!mask->EditMask().isEmpty()) {
            bool digit = false;
            for (const QChar c : mask->text())
                digit = digit || c.isDigit();
            if (!digit)
                return false;
            if (mask->EditMask() == MascaraData) {
                QDate date;
                if (!TryStrToDate(mask->text(), date)) {
                    if (AKeepColors)
                        *AKeepColors = true;
                    return false;
                }
            }
            return true;
        }
    }
    if (auto *e = qobject_cast<const QLineEdit *>(AEditor))
        return !e->text().trimmed().isEmpty();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(AEditor))
        return !e->toPlainText().trimmed().isEmpty();
    if (auto *e = qobject_cast<const QTextEdit *>(AEditor))
        return !e->toPlainText().trimmed().isEmpty();
    // An editable combo box may hold typed text that matches no item, so its index alone does not
    // decide.
    if (auto *e = qobject_cast<const QComboBox *>(AEditor))
        return e->currentIndex() >= 0 || (e->isEditable() && !e->currentText().trimmed().isEmpty());
    if (auto *e = qobject_cast<const TRadioGroup *>(AEditor))
        return e->ItemIndex() >= 0;
    if (auto *e = qobject_cast<const QListWidget *>(AEditor))
        return e->count() > 0;
    // Editors of other kinds, a check box for instance, count as filled.
    return true;
}

// Empties an editor according to its kind. The currency, mask and button edits are line edits and
// take the first branch. A check list loses its ticks but keeps its items; a plain list widget is
// left as it is.
void LimparEditor(QWidget *AEditor)
{
    if (auto *e = qobject_cast<QLineEdit *>(AEditor))
        e->clear();
    else if (auto *e = qobject_cast<QComboBox *>(AEditor)) {
        e->setCurrentIndex(-1);
        // Typed text can be there while the index is already -1, and setting the same index again
        // would not remove it.
        if (e->isEditable())
            e->clearEditText();
    } else if (auto *e = qobject_cast<TRadioGroup *>(AEditor))
        e->SetItemIndex(-1);
    else if (auto *e = qobject_cast<QCheckBox *>(AEditor))
        e->setChecked(false);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(AEditor))
        e->clear();
    else if (auto *e = qobject_cast<QTextEdit *>(AEditor))
        e->clear();
    else if (auto *e = qobject_cast<TCheckListBox *>(AEditor))
        e->UncheckAll();
}

void ValidarEditor(QWidget *AEditor)
{
    // A memo's maximum length is its dynamic property "MaxLength" (a line edit enforces its own).
    const int maxLength = AEditor->property("MaxLength").toInt();
    // An absent property converts to 0, which means no limit.
    if (maxLength > 0) {
        QString text;
        if (auto *e = qobject_cast<QPlainTextEdit *>(AEditor))
            text = e->toPlainText();
        else if (auto *e = qobject_cast<QTextEdit *>(AEditor))
            text = e->toPlainText();
        else if (auto *e = qobject_cast<QLineEdit *>(AEditor))
            text = e->text();
        if (text.size() > maxLength)
            throw EcxEditValidationError(
                QStringLiteral("O conteúdo desse campo não pode ter o seu tamanho maior que %1.").arg(maxLength));
    }
    if (auto *currency = qobject_cast<TCurrencyEdit *>(AEditor)) {
        // Held back until the form's own check has run. If that check throws, its exception goes
        // out in place of this message.
        QString erro;
        if (currency->HasBounds()) {
            const double value = currency->Value();
            // Both limits are allowed values. An empty edit is compared as 0, so with bounds 1 to
            // 10 it fails.
            if (value < currency->MinValue() || value > currency->MaxValue()) {
                const QString pattern = QStringLiteral("###,###,##0.00");
                erro = QStringLiteral("O valor deve estar entre %1 e %2.")
                           .arg(FormatFloat(pattern, currency->MinValue()), FormatFloat(pattern, currency->MaxValue()));
            }
        }
        // The form's own check runs after the kit's, also when the kit's failed.
        if (currency->OnValidate())
            currency->OnValidate()(*currency);
        if (!erro.isEmpty())
            throw EcxEditValidationError(erro);
    }
}

} // namespace Tarvik
