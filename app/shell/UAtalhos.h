#pragma once
// The application-wide shortcut hook: Alt+P (without Shift or Ctrl) is reserved and swallowed
// everywhere in the program; every other key passes.

#include <QObject>

class TAtalhos : public QObject {
    Q_OBJECT
public:
    // True when the key is swallowed: the letter P with Alt and neither Shift nor Ctrl.
    static bool OnShortCut(int AKey, Qt::KeyboardModifiers AModificadores);
    // Puts the hook on the application object (once).
    static void Instalar();

protected:
    bool eventFilter(QObject *AObservado, QEvent *AEvento) override;
};
