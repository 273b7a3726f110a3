/*
 * Fixes the process's default locale and takes over tooltip timing. ApplyProcessSettings installs
 * a proxy style that answers for the delay before a hint, and an application-wide event filter
 * that shows the hint itself with its own duration.
 */
#include "uProcessSettings.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace {

class THintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintPause;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Shows a widget's own hint for a fixed time (Qt's varies with the text's length).
class THintTimer : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *widget = qobject_cast<QWidget *>(watched);
            // A widget without a hint of its own falls through to Qt's normal handling.
            if (widget && !widget->toolTip().isEmpty()) {
                const auto *help = static_cast<QHelpEvent *>(event);
                QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), HintHidePause);
                return true;
            }
        }
        return false;
    }
};

} // namespace

void ApplyProcessSettings()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The locale is set even without a QApplication. Finding THintStyle already in place ends a
    // repeated call, so a second filter is never installed.
    if (!application || dynamic_cast<THintStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new THintStyle);
    application->installEventFilter(new THintTimer(application));
}
