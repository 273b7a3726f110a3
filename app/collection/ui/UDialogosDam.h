#pragma once
// Pieces the DAM dialogs share: the fixed-width font of their dotted labels, and how an empty
// date editor is told from a date that does not read.

#include "Tarvik.UI.Editors.h"

#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>

namespace DialogosDam {

// The labels line up by their dots.
inline QFont FonteRotulos()
{
    QFont fonte = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fonte.setPointSize(10);
    return fonte;
}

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
