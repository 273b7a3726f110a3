#pragma once
// Editors whose text is typed in upper case, and the small combo boxes of the print dialogs whose
// value is one letter picked from a fixed list ("S - Sim", "N - Não"): the list shows what each
// letter means, the editor holds the letter alone and takes no other.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QValidator>

class QLineEdit;

// Turns what is typed into upper case; with letters given, refuses any other character.
class TValidadorMaiusculas : public QValidator {
    Q_OBJECT
public:
    explicit TValidadorMaiusculas(const QString &APermitidas = {}, QObject *AParent = nullptr);
    State validate(QString &AInput, int &APos) const override;
    void fixup(QString &AInput) const override;

private:
    QString FPermitidas;
};

// The edit's typing in upper case (its validator).
void DigitarEmMaiusculas(QLineEdit *AEdit);

// An upper-case combo box over items "<letter> - <meaning>": the editor holds one of the letters
// or nothing; choosing an item puts its letter there.
class TComboLetras : public QComboBox {
    Q_OBJECT
public:
    explicit TComboLetras(const QStringList &AItens, QWidget *AParent = nullptr);

    QString Letra() const;
    // A text that is not one of the letters empties the editor.
    void SetLetra(const QString &ALetra);
    // The letters the combo takes, in item order.
    const QString &Letras() const { return FLetras; }

private:
    QString FLetras;
};
