#pragma once
// The one place through which the main window and the work forms open other forms: a work form
// opens as a tab of the main window's MDI area; forms made elsewhere are adopted. The manager
// keeps the map of the forms it shows, follows their close and activation, and tells observers
// (the "Janela" menu) before a form shows, after it closed and when it becomes active: the
// entry's own callback first, then the observers in the order they attached. Main thread only.

#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.Base.Cadastro.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <QMdiArea>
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

// What a registry form opens with. An empty mode set opens it as a full registry window.
struct TFormCadastroEntry : TFormEntry {
    std::shared_ptr<IDAO<>> DAO;
    std::shared_ptr<TEntity> Entity;
    TModo Modo;
    QString PermissaoRadical;
};
// Fills the entry of a registry form about to open.
using TFormCadastroRegistryProc = std::function<void(TFormCadastroEntry &)>;

// Makes a form of one class (its parent given).
using TFormFactory = std::function<QWidget *(QWidget *AOwner)>;

// The name a form class goes by in messages: its registered name, else its C++ name without
// namespaces.
QString NomeDaClasseDeFormulario(std::type_index AClass);

class TFormManager : public QObject {
public:
    // The container's one manager (registered on first use).
    static std::shared_ptr<TFormManager> GetInstance();
    // A new plain form of the application: invisible, borderless, 0 × 0.
    static QWidget *GetFormInvisivel();

    // Form classes by name, so that menus open them by name. A registry form class is
    // registered with the entity class it lists (RegisterCadastroClass).
    static void RegisterFormClass(const QString &AClassName, TFormFactory AFactory);
    template <class F> static void RegisterFormClass(const QString &AClassName)
    {
        registerClass(AClassName, typeid(F), factoryOf<F>(), std::is_base_of_v<TFTarvikUIBaseCadastro, F>, std::nullopt);
    }
    template <class O, class F> static void RegisterCadastroClass(const QString &AClassName)
    {
        registerClass(AClassName, typeid(F), factoryOf<F>(), std::is_base_of_v<TFTarvikUIBaseCadastro, F>, typeid(O));
    }
    static bool FormClassRegistered(const QString &AClassName);
    // The registered registry form classes, by name.
    static QStringList CadastroClassNames();
    // A registered registry form made (not shown) over its entity class and checked against
    // AConnection's database (TFTarvikUIBaseCadastro::ColunasInexistentes) and for members bound
    // and also written by hand (MembrosEscritosAMao): one line per problem, an error of its
    // construction or of its listing among them ("TFCadX: ...").
    static QStringList VerificarCadastro(const QString &AClassName, const IDBConnectionPtr &AConnection);
    // A new form of the registered class, not shown (a dialog's opener shows it).
    static QWidget *CreateForm(const QString &AClassName, QWidget *AOwner);

    // The main window's tabbed area, where the forms open (and whose window owns them).
    void SetMdiArea(QMdiArea *AArea);
    QMdiArea *MdiArea() const { return FArea; }

    // Opens a work form of the registered class as a tab, with the entry's title and callbacks. A
    // plain opening (no title, no callbacks) of a class already open brings that tab to front.
    QWidget *ShowMDIChild(const QString &AClassName, const TFormEntry &AEntry = {});
    // Opens a registry form of the registered class (a tab, or modal), with its entry.
    QWidget *ShowMDIChild(const QString &AClassName, const TFormCadastroEntry &AEntry, bool AModal = false);

    // Opens the work form class F as a tab.
    template <class F>
    F *ShowMDIChild(std::function<void(const TBeforeShowArgs &)> ABeforeShow = {},
                    std::function<void(const TAfterCloseArgs &)> AAfterClose = {})
    {
        TFormEntry entry;
        entry.BeforeShowProc = std::move(ABeforeShow);
        entry.AfterCloseProc = std::move(AAfterClose);
        return static_cast<F *>(InternalShowMDIChild(NomeDaClasseDeFormulario(typeid(F)), factoryOf<F>(),
                                                     std::is_base_of_v<TFTarvikUIBaseCadastro, F>, entry, false));
    }

    // Opens the registry form class F over the entity class O; the arguments left out take
    // their defaults (no DAO, no entity, not modal, no callbacks, empty prefix, empty mode set,
    // empty title).
    template <class O, class F>
    F *ShowMDIChild(std::shared_ptr<IDAO<>> ADAO, std::shared_ptr<TEntity> AEntity = nullptr, bool AModal = false,
                    std::function<void(const TAfterCloseArgs &)> AAfterClose = {},
                    std::function<void(const TBeforeShowArgs &)> ABeforeShow = {}, const QString &APermissaoRadical = {},
                    TModo AModo = {}, const QString &ATitulo = {})
    {
        TFormCadastroEntry entry;
        entry.DAO = std::move(ADAO);
        entry.Entity = std::move(AEntity);
        entry.AfterCloseProc = std::move(AAfterClose);
        entry.BeforeShowProc = std::move(ABeforeShow);
        entry.PermissaoRadical = APermissaoRadical;
        entry.Modo = AModo;
        entry.Titulo = ATitulo;
        return showCadastro<O, F>(entry, AModal);
    }
    template <class O, class F>
    F *ShowMDIChild(const QString &APermissaoRadical, TModo AModo = {}, const QString &ATitulo = {})
    {
        return ShowMDIChild<O, F>(std::shared_ptr<IDAO<>>(), nullptr, false, {}, {}, APermissaoRadical, AModo, ATitulo);
    }
    template <class O, class F> F *ShowMDIChild() { return ShowMDIChild<O, F>(QString()); }
    template <class O, class F> F *ShowMDIChild(const TFormCadastroRegistryProc &ARegistryProc)
    {
        if (!ARegistryProc)
            throw ETarvikCoreException(QStringLiteral(
                "RegistryProc está nulo em TFormManager.ShowMDIChild<O, F>(RegistryProc: TFormCadastroRegistryProc): F;"));
        TFormCadastroEntry entry;
        ARegistryProc(entry);
        return showCadastro<O, F>(entry, false);
    }
    // The same, shown modally: the form is released once its loop ended (read it before the
    // event loop runs again).
    template <class O, class F> F *ShowModal(const TFormCadastroRegistryProc &ARegistryProc)
    {
        if (!ARegistryProc)
            throw ETarvikCoreException(QStringLiteral(
                "RegistryProc está nulo em TFormManager.ShowModal<O, F>(RegistryProc: TFormCadastroRegistryProc): F;"));
        TFormCadastroEntry entry;
        ARegistryProc(entry);
        return showCadastro<O, F>(entry, true);
    }
    // Adopts a form made elsewhere: its caption becomes its title.
    void RegisterForm(QWidget *AForm);
    bool IsAttached(QWidget *AForm) const;
    TFormEvents &Eventos() { return FEventos; }
    // The forms in the map, in the order they came.
    std::vector<QWidget *> Forms() const;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    template <class F> static TFormFactory factoryOf()
    {
        return [](QWidget *AOwner) -> QWidget * {
            if constexpr (std::is_constructible_v<F, QWidget *>)
                return new F(AOwner);
            else {
                auto *form = new F;
                form->setParent(AOwner, form->windowFlags());
                return form;
            }
        };
    }
    template <class O, class F> F *showCadastro(const TFormCadastroEntry &AEntry, bool AModal)
    {
        return static_cast<F *>(InternalShowCadastro(NomeDaClasseDeFormulario(typeid(F)), factoryOf<F>(),
                                                     std::is_base_of_v<TFTarvikUIBaseCadastro, F>, typeid(O), AEntry,
                                                     AModal));
    }
    static void registerClass(const QString &AClassName, std::type_index AClass, TFormFactory AFactory, bool ACadastro,
                              std::optional<std::type_index> AEntityClass);

    QWidget *InternalShowMDIChild(const QString &AClassName, const TFormFactory &AFactory, bool ACadastro,
                                  const TFormEntry &AEntry, bool AModal);
    QWidget *InternalShowCadastro(const QString &AClassName, const TFormFactory &AFactory, bool ACadastro,
                                  std::type_index AEntityClass, const TFormCadastroEntry &AEntry, bool AModal);
    // Creates a form with the main window as owner and refuses a form designed as MDI child or visible.
    QWidget *criar(const QString &AClassName, const TFormFactory &AFactory);
    void mostrarComoAba(QWidget *AForm);
    // The open tab a plain opening of the class goes back to (brought to front), or nullptr.
    QWidget *abertoParaReusar(const QString &AClassName, const TFormEntry &AEntry, const TFormCadastroEntry *ACadastro);
    void trazerParaFrente(QWidget *AForm);

    struct TInternalEntry {
        TFormEntry Entry;
        QString FormClass;
        bool ShowModal = false;
        // Opened with nothing but its class (and a registry form's mode and prefix): the same
        // opening brings this tab to front instead of a second copy.
        bool Simples = false;
        int Ordem = 0;
        // The tab that was active when this one opened: in front again when this one closes.
        QPointer<QWidget> Abridor;
    };
    void attach(QWidget *AForm, TInternalEntry AEntry);
    void beforeShow(QWidget *AForm, const TFormEntry &AEntry);
    void afterClose(QWidget *AForm);
    void activated(QMdiSubWindow *AWindow);
    // Brings the tab of AForm to front, when it still is one.
    void ativarAba(QWidget *AForm);

    QPointer<QMdiArea> FArea;
    TFormEvents FEventos;
    std::map<QWidget *, TInternalEntry> FForms;
    int FOrdem = 0;
};

} // namespace Tarvik
