#pragma once
// Small editor helpers of the taxpayer-area registry forms.

#include <QLineEdit>
#include <QPlainTextEdit>

// Letters typed into the editor become capitals as they are typed (the cursor stays put).
inline void MaiusculasAoDigitar(QLineEdit *AEditor)
{
    QObject::connect(AEditor, &QLineEdit::textEdited, AEditor, [AEditor](const QString &ATexto) {
        const QString maiusculas = ATexto.toUpper();
        if (maiusculas == ATexto)
            return;
        const int cursor = AEditor->cursorPosition();
        AEditor->setText(maiusculas);
        AEditor->setCursorPosition(cursor);
    });
}
