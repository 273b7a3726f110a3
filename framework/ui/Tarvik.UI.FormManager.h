#pragma once
// The one place through which the main window and the work forms open other forms: a work form
// opens as a tab of the main window's MDI area; forms made elsewhere are adopted. The manager
// keeps the map of the forms it shows, follows their close and activation, and tells observers
// (the "Janela" menu) before a form shows, after it closed and when it becomes active: the
// entry's own callback first, then the observers in the order they attached. Main thread only.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace Tarvik {

struct TFormArgs {
    explicit TFormArgs(QWidget *AForm) : Form(AForm) {}
    QWidget *Form;
};
struct TBeforeShowArgs : TFormArgs {
    using TFormArgs::TFormArgs;
};
struct TAfterCloseArgs : TFormArgs {
    using TFormArgs::TFormArgs;
};
struct TActivateArgs : TFormArgs {
    using TFormArgs::TFormArgs;
};

// Callbacks notified in the order they attached.
template <class A> class TFormObservable {
public:
    using TCallback = std::function<void(const A &)>;
    int Attach(TCallback ACallback)
    {
        FCallbacks.emplace_back(++FUltimo, std::move(ACallback));
        return FUltimo;
    }
    void Detach(int AId)
    {
        std::erase_if(FCallbacks, [AId](const auto &entry) { return entry.first == AId; });
    }
    void Notify(const A &AArgs) const
    {
        const auto callbacks = FCallbacks; // a callback may attach or detach
        for (const auto &entry : callbacks)
            entry.second(AArgs);
    }

private:
    std::vector<std::pair<int, TCallback>> FCallbacks;
    int FUltimo = 0;
};

struct TFormEvents {
    TFormObservable<TBeforeShowArgs> OnBeforeShow;
    TFormObservable<TAfterCloseArgs> OnAfterClose;
    TFormObservable<TActivateArgs> OnActivate;
};

struct TFormEntry {
    QString Titulo;
    std::function<void(const TBeforeShowArgs &)> BeforeShowProc;
    std::function<void(const TAfterCloseArgs &)> AfterCloseProc;
};

// Makes a form of one class (its parent given).
using TFormFactory = std::function<QWidget *(QWidget *AOwner)>;

class TFormManager : public QObject {
public:
    // The container's one manager (registered on first use).
    static std::shared_ptr<TFormManager> GetInstance();
    // A new plain form of the application: invisible, borderless, 0 × 0.
    static QWidget *GetFormInvisivel();

    // Form classes by name, so that menus open them by name.
    static void RegisterFormClass(const QString &AClassName, TFormFactory AFactory);
    static bool FormClassRegistered(const QString &AClassName);
    // A new form of the registered class, not shown (a dialog's opener shows it).
    static QWidget *CreateForm(const QString &AClassName, QWidget *AOwner);

    // The main window's tabbed area, where the forms open (and whose window owns them).
    void SetMdiArea(QMdiArea *AArea);
    QMdiArea *MdiArea() const { return FArea; }

    // Opens a work form of the registered class as a tab, with the entry's title and callbacks.
    QWidget *ShowMDIChild(const QString &AClassName, const TFormEntry &AEntry = {});
    // Adopts a form made elsewhere: its caption becomes its title.
    void RegisterForm(QWidget *AForm);
    bool IsAttached(QWidget *AForm) const;
    TFormEvents &Eventos() { return FEventos; }
    // The forms in the map, in the order they came.
    std::vector<QWidget *> Forms() const;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    struct TInternalEntry {
        TFormEntry Entry;
        QString FormClass;
        bool ShowModal = false;
        int Ordem = 0;
    };
    void attach(QWidget *AForm, TInternalEntry AEntry);
    void beforeShow(QWidget *AForm, const TFormEntry &AEntry);
    void afterClose(QWidget *AForm);
    void activated(QMdiSubWindow *AWindow);

    QPointer<QMdiArea> FArea;
    TFormEvents FEventos;
    std::map<QWidget *, TInternalEntry> FForms;
    int FOrdem = 0;
};

} // namespace Tarvik
