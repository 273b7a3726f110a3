#include "Tarvik.UI.Base.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Tarvik {

bool EnterPertenceAoControle(const QWidget *AControl)
{
    for (const QWidget *w = AControl; w; w = w->parentWidget()) {
        // The viewport of a list or an editor has the focus in its place.
        if (qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
            qobject_cast<const QTextEdit *>(w))
            return true;
        if (w != AControl && w->isWindow())
            break;
    }
    return false;
}

TKeyPreview::TKeyPreview(QWidget *AForm, std::function<bool(QKeyEvent *)> AHandler)
    : QObject(AForm), FForm(AForm), FHandler(std::move(AHandler))
{
    qApp->installEventFilter(this);
}

TKeyPreview::~TKeyPreview() { qApp->removeEventFilter(this); }

bool TKeyPreview::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(AWatched);
    // Only keys on their way to this form's own controls (not to a dialog it opened).
    if (!widget || (widget != FForm && !FForm->isAncestorOf(widget)) || widget->window() != FForm->window())
        return false;
    // A key ignored by the focused control travels on to its parents: the form saw it already.
    if (QApplication::focusWidget() && widget != QApplication::focusWidget())
        return false;
    return FHandler(static_cast<QKeyEvent *>(AEvent));
}

TFTarvikUIBase::TFTarvikUIBase(QWidget *AParent) : QWidget(AParent)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    new TKeyPreview(this, [this](QKeyEvent *e) { return FormKeyDown(e) || FormKeyPress(e); });
}

bool TFTarvikUIBase::FormKeyDown(QKeyEvent *) { return false; }

bool TFTarvikUIBase::FormKeyPress(QKeyEvent *AEvent)
{
    if (AEvent->key() != Qt::Key_Return && AEvent->key() != Qt::Key_Enter)
        return false;
    QWidget *focused = QApplication::focusWidget();
    if (!focused || EnterPertenceAoControle(focused))
        return false;
    focusNextChild();
    return true;
}

} // namespace Tarvik
