/*
 * Keeps editors in upper case through a validator, and builds a one-letter combo box on top of it.
 * The combo collects the first letter of each item; that one string limits what can be typed or
 * set and turns a chosen item into its letter.
 */
#include "UEditoresLetras.h"

#include <QLineEdit>

TValidadorMaiusculas::TValidadorMaiusculas(const QString &APermitidas, QObject *AParent)
    : QValidator(AParent), FPermitidas(APermitidas.toUpper())
{
}

QValidator::State TValidadorMaiusculas::validate(QString &AInput, int &) const
{
    // QLineEdit takes over the changed text, so lower-case typing appears in upper case at once
    // instead of being refused.
    AInput = AInput.toUpper();
    if (!FPermitidas.isEmpty())
        for (const QChar c : AInput)
            if (!FPermitidas.contains(c))
                return Invalid;
    return Acceptable;
}

void TValidadorMaiusculas::fixup(QString &AInput) const { AInput = AInput.toUpper(); }

void DigitarEmMaiusculas(QLineEdit *AEdit) { AEdit->setValidator(new TValidadorMaiusculas({}, AEdit)); }

TComboLetras::TComboLetras(const QStringList &AItens, QWidget *AParent) : QComboBox(AParent)
{
    // FLetras must keep one letter per item, in item order: the activated handler uses the item's
    // index as a position in it.
    for (const QString &item : AItens)
        FLetras += item.left(1).toUpper();
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // No completion: it would write the item's whole text into the one-letter editor.
    setCompleter(nullptr);
    addItems(AItens);
    lineEdit()->setMaxLength(1);
    lineEdit()->setValidator(new TValidadorMaiusculas(FLetras, this));
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int AIndice) { setEditText(FLetras.mid(AIndice, 1)); });
    setEditText(QString());
}

QString TComboLetras::Letra() const { return currentText().trimmed().toUpper(); }

void TComboLetras::SetLetra(const QString &ALetra)
{
    const QString letra = ALetra.trimmed().toUpper();
    setEditText(letra.size() == 1 && FLetras.contains(letra) ? letra : QString());
}
