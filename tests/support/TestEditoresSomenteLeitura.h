#pragma once
// Whether a screen shown for reading takes input: every visible editor of a widget is typed into
// as its user would (a character, the down arrow, the space bar) and the ones whose value moved
// are named.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <QStringList>

// The names of the editors under ARaiz that took the keys (unnamed ones by class).
inline QStringList EditoresQueAceitamEntrada(QWidget *ARaiz)
{
    QStringList aceitaram;
    const auto nome = [](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    for (QWidget *w : ARaiz->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(ARaiz))
            continue;
        bool mudou = false;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // The line edit of an editable combo or a spin box is typed into through its owner.
            if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                continue;
            const QString antes = e->text();
            QTest::keyClick(e, Qt::Key_End);
            QTest::keyClicks(e, QStringLiteral("7"));
            mudou = e->text() != antes;
        } else if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
            const QString antes = e->toPlainText();
            QTest::keyClicks(e, QStringLiteral("7"));
            mudou = e->toPlainText() != antes;
        } else if (auto *e = qobject_cast<QTextEdit *>(w)) {
            const QString antes = e->toPlainText();
            QTest::keyClicks(e, QStringLiteral("7"));
            mudou = e->toPlainText() != antes;
        } else if (auto *e = qobject_cast<QComboBox *>(w)) {
            const int indice = e->currentIndex();
            const QString texto = e->currentText();
            QTest::keyClick(e, e->currentIndex() + 1 < e->count() ? Qt::Key_Down : Qt::Key_Up);
            if (e->isEditable())
                QTest::keyClicks(e, QStringLiteral("7"));
            mudou = e->currentIndex() != indice || e->currentText() != texto;
        } else if (auto *e = qobject_cast<QAbstractSpinBox *>(w)) {
            const QString antes = e->text();
            QTest::keyClick(e, Qt::Key_Up);
            mudou = e->text() != antes;
        } else if (auto *e = qobject_cast<QAbstractButton *>(w); e && e->isCheckable()) {
            const bool antes = e->isChecked();
            QTest::keyClick(e, Qt::Key_Space);
            mudou = e->isChecked() != antes;
        }
        if (mudou)
            aceitaram << nome(w);
    }
    return aceitaram;
}
