/*
 * Keeps the window menu in step with the open forms. RegisterMenuJanela subscribes to three events
 * of the form manager: showing a form adds a checked entry, closing it removes the entry, and
 * activating it moves the check mark. FTags links an entry's number to its form, so a click finds
 * the form and an event finds the entry. The numbering and visibility rules count on two fixed
 * actions at the top of the menu.
 */
#include "Tarvik.UI.MainMenuController.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.UI.FormManager.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QWidget>

namespace Tarvik {

std::shared_ptr<TMainMenuController> TMainMenuController::GetInstance()
{
    // Registered on first use; the Singleton lifetime makes later calls return the same object.
    if (!GlobalContainer().HasRegistration<TMainMenuController>())
        GlobalContainer().RegisterFactory<TMainMenuController>([] { return std::make_shared<TMainMenuController>(); },
                                                               TLifetime::Singleton);
    return GlobalContainer().Resolve<TMainMenuController>();
}

TMainMenuController::~TMainMenuController() { sairDosEventos(); }

void TMainMenuController::sairDosEventos()
{
    // The handlers capture this object, so they must be detached before it goes. When the manager
    // no longer exists there is nothing to detach from, and the reset below makes a repeated call
    // do nothing.
    const std::shared_ptr<TFormManager> gerenciador = FGerenciador.lock();
    if (!gerenciador)
        return;
    TFormEvents &eventos = gerenciador->Eventos();
    eventos.OnBeforeShow.Detach(FInscricoes[0]);
    eventos.OnAfterClose.Detach(FInscricoes[1]);
    eventos.OnActivate.Detach(FInscricoes[2]);
    FGerenciador.reset();
}

void TMainMenuController::RegisterMenuJanela(QMenu *AMenuJanela)
{
    // A new main window (a test makes several in one process) replaces the earlier menu.
    sairDosEventos();
    FTags.clear();
    FMenuJanela = AMenuJanela;
    const std::shared_ptr<TFormManager> gerenciador = TFormManager::GetInstance();
    FGerenciador = gerenciador;
    TFormEvents &eventos = gerenciador->Eventos();
    FInscricoes[0] = eventos.OnBeforeShow.Attach([this](const TBeforeShowArgs &AArgs) { adicionar(AArgs.Form); });
    FInscricoes[1] = eventos.OnAfterClose.Attach([this](const TAfterCloseArgs &AArgs) { remover(AArgs.Form); });
    FInscricoes[2] = eventos.OnActivate.Attach([this](const TActivateArgs &AArgs) { marcar(AArgs.Form); });
    atualizarVisibilidade();
}

void TMainMenuController::FecharTodas(QMdiArea *AArea)
{
    // The list is a copy, so windows leaving the area do not disturb the loop, which closes the
    // newest first.
    const QList<QMdiSubWindow *> janelas = AArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = janelas.rbegin(); it != janelas.rend(); ++it)
        (*it)->close();
}

void TMainMenuController::adicionar(QWidget *AForm)
{
    if (!FMenuJanela)
        return;
    for (QAction *item : FMenuJanela->actions())
        item->setChecked(false);
    const int tag = PrimeiraTag + FTagAcumulator++;
    // With the two fixed actions present, the first form gets 2 - 1 = 1 and the second 3 - 1 = 2.
    auto *entrada = new QAction(
        QStringLiteral("%1. %2").arg(FMenuJanela->actions().size() - 1).arg(AForm->windowTitle()), FMenuJanela);
    entrada->setData(tag);
    entrada->setCheckable(true);
    entrada->setChecked(true);
    // Captures the tag, not the form, so a click finds nothing once the form has left FTags.
    QObject::connect(entrada, &QAction::triggered, entrada, [this, tag] {
        const auto found = FTags.find(tag);
        if (found == FTags.end() || !found->second)
            return;
        QWidget *form = found->second;
        // A form inside the MDI area is activated through its sub-window; any other is just raised
        // and activated.
        if (auto *janela = qobject_cast<QMdiSubWindow *>(form->parentWidget()); janela && janela->mdiArea())
            janela->mdiArea()->setActiveSubWindow(janela);
        form->raise();
        form->activateWindow();
    });
    FMenuJanela->addAction(entrada);
    FTags[tag] = AForm;
    atualizarVisibilidade();
}

int TMainMenuController::tagDe(QWidget *AForm) const
{
    for (const auto &[tag, form] : FTags)
        if (form == AForm)
            return tag;
    return 0;
}

void TMainMenuController::remover(QWidget *AForm)
{
    if (const int tag = tagDe(AForm); tag != 0 && FMenuJanela) {
        for (QAction *item : FMenuJanela->actions())
            if (item->data().toInt() == tag) {
                FMenuJanela->removeAction(item);
                // removeAction does not delete the action, which would otherwise live as long as
                // the menu, its parent.
                delete item;
                break;
            }
        FTags.erase(tag);
    }
    atualizarVisibilidade();
}

void TMainMenuController::marcar(QWidget *AForm)
{
    if (!FMenuJanela)
        return;
    const int tag = tagDe(AForm);
    // An action without data reads as 0, which is also tagDe's answer for an unlisted form; the
    // first test keeps such actions from being checked.
    for (QAction *item : FMenuJanela->actions())
        item->setChecked(tag != 0 && item->data().toInt() == tag);
}

void TMainMenuController::atualizarVisibilidade()
{
    if (!FMenuJanela)
        return;
    const QList<QAction *> itens = FMenuJanela->actions();
    // Two actions or fewer mean that no form is listed, so the menu is hidden; a third brings back
    // the menu and its second action.
    FMenuJanela->menuAction()->setVisible(itens.size() > 2);
    if (itens.size() > 1)
        itens[1]->setVisible(itens.size() > 2);
}

} // namespace Tarvik
