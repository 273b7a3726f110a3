#pragma once
// The plain base form of the desktop's work forms and dialogs: Tahoma 11 px, and Enter moves the
// focus to the next control, except in grids and multi-line editors (key preview: the form sees
// the keys of all its controls first).

#include <QWidget>

#include <functional>

class QKeyEvent;

namespace Tarvik {

// True when Enter belongs to the control itself: a grid (its rows) or a multi-line editor.
bool EnterPertenceAoControle(const QWidget *AControl);

// The key preview of a form: hands the key presses meant for the form or any control on it to
// the handler first; a true answer swallows the key.
class TKeyPreview : public QObject {
    Q_OBJECT
public:
    TKeyPreview(QWidget *AForm, std::function<bool(QKeyEvent *)> AHandler);
    ~TKeyPreview() override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QWidget *FForm;
    std::function<bool(QKeyEvent *)> FHandler;
};

class TFTarvikUIBase : public QWidget {
    Q_OBJECT
public:
    explicit TFTarvikUIBase(QWidget *AParent = nullptr);

protected:
    // Empty: descendants call it as their inherited handler. True swallows the key.
    virtual bool FormKeyDown(QKeyEvent *AEvent);
    // Enter: to the next control in tab order, unless it belongs to the focused control.
    virtual bool FormKeyPress(QKeyEvent *AEvent);
};

} // namespace Tarvik
