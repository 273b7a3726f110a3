#pragma once
// Keeps the main window's "Janela" menu in step with the forms the form manager shows: one entry
// per open form ("%d. %s", numbered by the count of items when it was made, never renumbered),
// the active form's entry checked, a click bringing the form to front, the menu hidden while it
// lists no form. Main thread only.

#include <QPointer>

#include <map>
#include <memory>

class QMdiArea;
class QMenu;
class QWidget;

namespace Tarvik {

class TFormManager;

class TMainMenuController {
public:
    static constexpr int PrimeiraTag = 5646;

    // The container's one controller (registered on first use).
    static std::shared_ptr<TMainMenuController> GetInstance();

    TMainMenuController() = default;
    // Leaves the form manager's events.
    ~TMainMenuController();
    TMainMenuController(const TMainMenuController &) = delete;
    TMainMenuController &operator=(const TMainMenuController &) = delete;

    // The "Janela" menu, whose first two items are "Fechar todas" and a separator; follows the
    // form manager's events from now on.
    void RegisterMenuJanela(QMenu *AMenuJanela);
    // "Fechar todas": closes the area's windows from the last to the first (a form that refuses
    // stays open).
    static void FecharTodas(QMdiArea *AArea);

private:
    void adicionar(QWidget *AForm);
    void remover(QWidget *AForm);
    void marcar(QWidget *AForm);
    void atualizarVisibilidade();
    void sairDosEventos();
    int tagDe(QWidget *AForm) const;

    QPointer<QMenu> FMenuJanela;
    std::map<int, QPointer<QWidget>> FTags;
    int FTagAcumulator = 0;
    std::weak_ptr<TFormManager> FGerenciador;
    int FInscricoes[3] = {0, 0, 0};
};

} // namespace Tarvik
