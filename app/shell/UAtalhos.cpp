#include "UAtalhos.h"

#include <QCoreApplication>
#include <QKeyEvent>

bool TAtalhos::OnShortCut(int AKey, Qt::KeyboardModifiers AModificadores)
{
    if (AKey != Qt::Key_P || !(AModificadores & Qt::AltModifier)
        || (AModificadores & (Qt::ShiftModifier | Qt::ControlModifier)))
        return false;
    // Alt+P does nothing yet: the combination is only reserved.
    return true;
}

void TAtalhos::Instalar()
{
    QCoreApplication *aplicacao = QCoreApplication::instance();
    if (!aplicacao || aplicacao->findChild<TAtalhos *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *gancho = new TAtalhos;
    gancho->setParent(aplicacao);
    aplicacao->installEventFilter(gancho);
}

bool TAtalhos::eventFilter(QObject *AObservado, QEvent *AEvento)
{
    if (AEvento->type() == QEvent::ShortcutOverride || AEvento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(AEvento);
        if (OnShortCut(tecla->key(), tecla->modifiers())) {
            AEvento->accept();
            return true;
        }
    }
    return QObject::eventFilter(AObservado, AEvento);
}
