#pragma once
// The editor kit of the registry forms: one Qt widget per kind of editor the forms place, and the
// rules that depend on the kind (how a mandatory editor is found empty, how its value is bounded).
// Marks go in each widget's dynamic property "Tag" (1 mandatory, -1 always disabled).
//
// Kinds: text (QLineEdit), button edit (TButtonEdit), combo (QComboBox), mask edit (TMaskEdit, the
// edit masks of the forms translated to Qt input masks, or a regular expression), date (TDateEdit),
// currency (TCurrencyEdit), memo (QPlainTextEdit), rich text (QTextEdit), check box (QCheckBox),
// radio group (TRadioGroup), group box (QGroupBox) and check list (TCheckListBox).

#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>

#include <functional>
#include <optional>

class QButtonGroup;

namespace Tarvik {

// The date mask of the forms: its text must also read as a date.
inline const QString MascaraData = QStringLiteral("!99/99/9999;1;_");

// A form's edit mask ("!99/99/9999;1;_": mask; keep literals; blank) as a Qt input mask
// ("99/99/9999;_"). Delphi's "0" (digit required) is Qt's "9" and its "9" (optional) Qt's "0";
// "A"/"a" (letter or digit) are "N"/"n"; "C"/"c" (any) are "X"/"x"; "!" is dropped; other
// characters are literals, escaped where Qt would read them as mask characters.
QString MascaraParaQt(const QString &AEditMask);

// A line edit with a trailing button; a click (or the lookup key) runs its handler.
class TButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget *AParent = nullptr);
    void SetOnButtonClick(std::function<void(int AButtonIndex)> AHandler) { FOnButtonClick = std::move(AHandler); }
    const std::function<void(int AButtonIndex)> &OnButtonClick() const { return FOnButtonClick; }
    bool HasButtonHandler() const { return bool(FOnButtonClick); }
    // Runs the handler of the button (none: nothing).
    void ClickButton(int AButtonIndex = 0);

private:
    std::function<void(int)> FOnButtonClick;
};

// A line edit under an edit mask: a standard mask (translated to Qt's) or a regular expression.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget *AParent = nullptr);
    // The form's mask ("!99/99/9999;1;_", "00000-000;1;_"); empty: none.
    void SetEditMask(const QString &AEditMask);
    const QString &EditMask() const { return FEditMask; }
    // A regular-expression mask instead of a standard one.
    void SetRegExpr(const QString &APattern);
    bool IsRegExpr() const { return FRegExpr; }
    // A standard mask whose second part is "0" ("9999.99.99;0;_") keeps its literals out of the
    // value: TextoSemLiterais is what was typed, without the mask's literals and blanks.
    bool SalvaLiterais() const;
    QString TextoSemLiterais() const;

protected:
    // A click into an empty masked editor puts the cursor at its first blank, not where the mouse
    // fell: what is typed then fills the mask from its start.
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    bool vazio() const;
    QString FEditMask;
    bool FRegExpr = false;
};

// A date typed as dd/mm/yyyy under the date mask.
class TDateEdit : public TMaskEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *AParent = nullptr);
    // The date typed, or a null date when the text is not one.
    QDate Date() const;
    void SetDate(const QDate &ADate);
};

// An amount in the Brazilian format ("1.234,56"), optionally bounded; the bounds 0 and 0 mean none.
class TCurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCurrencyEdit(QWidget *AParent = nullptr);
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    void SetBounds(double AMin, double AMax);
    bool HasBounds() const { return FMinValue != 0 || FMaxValue != 0; }
    // The value typed; 0 for an empty text. Raises EConvertError for a text that is no number.
    double Value() const;
    // The same without raising: nothing while the text is not (yet) a number, such as "9." on the
    // way to "9.999,75".
    std::optional<double> TryValue() const;
    void SetValue(double AValue);
    // The display format of the amount ("R$ ,0.00", ",0.00 %"): the text around the number is
    // drawn beside the editor's text, never part of it.
    void SetDisplayFormat(const QString &AFormat);
    const QString &Prefixo() const { return FPrefixo; }
    const QString &Sufixo() const { return FSufixo; }
    // The form's own check of the value, run after the kit's (see ValidarEditor).
    void SetOnValidate(std::function<void(TCurrencyEdit &)> AHandler) { FOnValidate = std::move(AHandler); }
    const std::function<void(TCurrencyEdit &)> &OnValidate() const { return FOnValidate; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    double FMinValue = 0;
    double FMaxValue = 0;
    QString FPrefixo, FSufixo;
    std::function<void(TCurrencyEdit &)> FOnValidate;
};

// Radio buttons in a group box, one per item; ItemIndex -1 when none is chosen.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *AParent = nullptr) : TRadioGroup(QString(), AParent) {}
    TRadioGroup(const QString &ATitle, QWidget *AParent);
    void SetItems(const QStringList &AItems);
    int ItemIndex() const;
    void SetItemIndex(int AIndex);

private:
    QButtonGroup *FGroup;
};

// A list whose items carry check boxes.
class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget *AParent = nullptr);
    void AddItem(const QString &AText, bool AChecked = false);
    QStringList CheckedItems() const;
    void UncheckAll();
};

// What is typed in the editor turns upper case, the cursor where it was.
void MaiusculasAoDigitar(QLineEdit *AEdit);

// Whether a mandatory editor holds what its kind needs: a text not empty after trimming, a
// selected combo item or radio item, a standard mask with at least one digit (the date mask: a
// real date), a regular-expression mask with a text, a check list with an item. AKeepColors is
// set for a failure that must not be recoloured (a date that does not read).
bool EditorPreenchido(const QWidget *AEditor, bool *AKeepColors = nullptr);

// Empties an editor of any kind of the kit.
void LimparEditor(QWidget *AEditor);

// The kit's own checks of an editor's value, the ones Qt's editors do not make: a text longer
// than its maximum length ("O conteúdo desse campo não pode ter o seu tamanho maior que N."), a
// currency out of its bounds ("O valor deve estar entre A e B.", both as "###,###,##0.00"),
// another value out of bounds ("O valor X está fora dos limites permitidos."). Raises
// EcxEditValidationError, which the exception handler shows as information; then a currency
// edit's own check runs.
void ValidarEditor(QWidget *AEditor);

} // namespace Tarvik
