/*
 * Opens, tracks and closes the application's forms: as tabs of the MDI area, as windows over a
 * modal dialog, or as modal registry forms. Classes are registered by name in process-wide tables;
 * an opening takes the factory from there, creates and prepares the form, runs the before-show
 * callbacks, attaches the form to FForms and only then shows it. Once attached, its close event
 * passes through eventFilter, and afterClose removes it from FForms and tells the observers.
 * Reusing a tab, listing the forms and returning to the opener all rely on FForms.
 */
#include "Tarvik.UI.FormManager.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Utils.Helpers.h"

#include <QApplication>

#include <QCloseEvent>

#include <algorithm>
#include <cxxabi.h>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace Tarvik {

namespace {

// What is known of a registered class. Opening or verifying a form as a cadastro needs
// EntityClass, which is absent for a class registered by name alone.
struct TFormClass {
    TFormFactory Factory;
    bool Cadastro = false;
    std::optional<std::type_index> EntityClass;
};

// A function-local static is created on first use, so classes can be registered from static
// initializers of other source files, whatever order those run in.
QHash<QString, TFormClass> &formClasses()
{
    static QHash<QString, TFormClass> classes;
    return classes;
}

// Maps the C++ type back to the name it was registered under. Only registerClass fills it, as
// RegisterFormClass has no type to record.
std::map<std::type_index, QString> &classNames()
{
    static std::map<std::type_index, QString> names;
    return names;
}

// Throws for an unknown name instead of returning null. The reference points into the hash, so it
// must not be kept across another registration, which may move the entries.
const TFormClass &registeredClass(const QString &AClassName)
{
    const auto found = formClasses().constFind(AClassName);
    if (found == formClasses().constEnd())
        throw ETarvikCoreException(QStringLiteral("Formulário %1 não registrado.").arg(AClassName));
    return *found;
}

// An opening that asks nothing of the form beyond its class: the menu's.
bool aberturaSimples(const TFormEntry &AEntry)
{
    return !AEntry.BeforeShowProc && !AEntry.AfterCloseProc && AEntry.Titulo.isEmpty();
}

} // namespace

// The registered name wins. Otherwise the type's name is demangled and cut to what follows the
// last "::", so "Tarvik::TFormManager" gives "TFormManager". If demangling fails, the raw type
// name goes through the same cut.
QString NomeDaClasseDeFormulario(std::type_index AClass)
{
    const auto found = classNames().find(AClass);
    if (found != classNames().end())
        return found->second;
    int status = 0;
    char *demangled = abi::__cxa_demangle(AClass.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : AClass.name());
    // __cxa_demangle allocates its result with malloc, so it is released with free, which also
    // accepts the null of a failed call.
    std::free(demangled);
    return name.section(QStringLiteral("::"), -1);
}

// Registers the singleton factory on first use, unless the container already has a registration
// for the manager, which is then respected.
std::shared_ptr<TFormManager> TFormManager::GetInstance()
{
    if (!GlobalContainer().HasRegistration<TFormManager>())
        GlobalContainer().RegisterFactory<TFormManager>([] { return std::make_shared<TFormManager>(); }, TLifetime::Singleton);
    return GlobalContainer().Resolve<TFormManager>();
}

// Each call creates a new zero-sized, parentless window. WA_DontShowOnScreen lets Qt treat it as
// shown without it appearing on the screen.
QWidget *TFormManager::GetFormInvisivel()
{
    auto *form = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    form->setObjectName(QStringLiteral("FormInvisivel"));
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->resize(0, 0);
    // Owned by the application object: gone when it goes.
    QObject::connect(qApp, &QObject::destroyed, form, [form] { delete form; });
    return form;
}

// Registers a form by name alone, never as a cadastro. Registering a name again replaces its
// earlier entry.
void TFormManager::RegisterFormClass(const QString &AClassName, TFormFactory AFactory)
{
    formClasses().insert(AClassName, TFormClass{std::move(AFactory), false, std::nullopt});
}

void TFormManager::registerClass(const QString &AClassName, std::type_index AClass, TFormFactory AFactory, bool ACadastro,
                                 std::optional<std::type_index> AEntityClass)
{
    formClasses().insert(AClassName, TFormClass{std::move(AFactory), ACadastro, AEntityClass});
    classNames().insert_or_assign(AClass, AClassName);
}

bool TFormManager::FormClassRegistered(const QString &AClassName) { return formClasses().contains(AClassName); }

// Lists only the cadastros that have an entity class. The names are sorted because a QHash
// iterates in no dependable order.
QStringList TFormManager::CadastroClassNames()
{
    QStringList names;
    for (auto it = formClasses().cbegin(); it != formClasses().cend(); ++it)
        if (it->Cadastro && it->EntityClass)
            names << it.key();
    names.sort();
    return names;
}

// Builds a real form without a parent, checks it against the connection and frees it on return. An
// empty list means nothing was found. An exception during the check becomes an entry of the list,
// but an unregistered name still throws, as the lookup is outside the try.
QStringList TFormManager::VerificarCadastro(const QString &AClassName, const IDBConnectionPtr &AConnection)
{
    const TFormClass &formClass = registeredClass(AClassName);
    try {
        std::unique_ptr<QWidget> widget(formClass.Factory(nullptr));
        auto *form = qobject_cast<TFTarvikUIBaseCadastro *>(widget.get());
        if (!form || !formClass.EntityClass)
            return {AClassName + QStringLiteral(": não é um formulário de cadastro registrado com sua classe")};
        form->SetClazz(*formClass.EntityClass);
        QStringList faltas;
        for (const QString &falta : form->ColunasInexistentes(AConnection))
            faltas << AClassName + QStringLiteral(": ") + falta;
        for (const QString &membro : form->MembrosEscritosAMao(AConnection))
            faltas << AClassName + QStringLiteral(": o membro %1 está vinculado a um editor e também é escrito à mão").arg(membro);
        return faltas;
    } catch (const std::exception &e) {
        return {AClassName + QStringLiteral(": ") + QString::fromUtf8(e.what())};
    }
}

QWidget *TFormManager::CreateForm(const QString &AClassName, QWidget *AOwner)
{
    return registeredClass(AClassName).Factory(AOwner);
}

// The old area is disconnected first, so that its activations no longer reach the observers. A
// null area is accepted; opening tabs then throws until another one is set.
void TFormManager::SetMdiArea(QMdiArea *AArea)
{
    if (FArea)
        disconnect(FArea, nullptr, this, nullptr);
    FArea = AArea;
    if (FArea)
        connect(FArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *AWindow) { activated(AWindow); });
}

QWidget *TFormManager::ShowMDIChild(const QString &AClassName, const TFormEntry &AEntry)
{
    const TFormClass &formClass = registeredClass(AClassName);
    return InternalShowMDIChild(AClassName, formClass.Factory, formClass.Cadastro, AEntry, false);
}

QWidget *TFormManager::ShowMDIChild(const QString &AClassName, const TFormCadastroEntry &AEntry, bool AModal)
{
    const TFormClass &formClass = registeredClass(AClassName);
    if (!formClass.Cadastro || !formClass.EntityClass)
        throw ETarvikCoreException(
            QStringLiteral("Tipo %1 não suportado. Somente formulários descendentes de TFTarvikUIBaseCadastro são permitidos.")
                .arg(AClassName));
    return InternalShowCadastro(AClassName, formClass.Factory, true, *formClass.EntityClass, AEntry, AModal);
}

// Creates the form under the main window, when there is an area, and refuses one that its factory
// has already put in a subwindow or shown, because placing and showing it is the manager's part.
// The factory must not return null.
QWidget *TFormManager::criar(const QString &AClassName, const TFormFactory &AFactory)
{
    QWidget *form = AFactory(FArea ? FArea->window() : nullptr);
    if (qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        throw ETarvikCoreException(QStringLiteral("Formulário %1 é fsMDIChild. Mude para fsNormal.").arg(AClassName));
    if (form->isVisible())
        throw ETarvikCoreException(
            QStringLiteral("Formulário %1 está com a propriedade Visible = True. Mude para False.").arg(AClassName));
    return form;
}

// Needs FArea, which both callers check beforehand, and a form that is already attached, since the
// opener is stored in its FForms entry.
void TFormManager::mostrarComoAba(QWidget *AForm)
{
    // Read before the new subwindow is added, while the active tab is still the one the form was
    // opened from.
    if (QMdiSubWindow *ativa = FArea->activeSubWindow(); ativa && FForms.count(AForm))
        FForms[AForm].Abridor = ativa->widget();
    AForm->setAttribute(Qt::WA_DeleteOnClose);
    // Asked from a modal dialog, a tab would open behind it: the form shows in front of the
    // dialog instead, as a window modal to it.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        AForm->setParent(modal, Qt::Window);
        AForm->setWindowModality(Qt::WindowModal);
        // expandedTo takes the larger value of each dimension: an area of 1200 x 500 gives a
        // window of 1200 x 600.
        if (FArea)
            AForm->resize(FArea->size().expandedTo(QSize(900, 600)));
        AForm->show();
        AForm->raise();
        AForm->activateWindow();
        return;
    }
    QMdiSubWindow *window = FArea->addSubWindow(AForm, Qt::SubWindow | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
}

QWidget *TFormManager::InternalShowMDIChild(const QString &AClassName, const TFormFactory &AFactory, bool ACadastro,
                                            const TFormEntry &AEntry, bool AModal)
{
    if (ACadastro)
        throw ETarvikCoreException(QStringLiteral("Para o tipo %1 você deverá usar o FormCadastroManager.").arg(AClassName));
    if (!FArea)
        throw ETarvikCoreException(QStringLiteral("A janela principal ainda não foi criada."));
    // While a modal dialog is up no open tab is reused, because it would come forward behind the
    // dialog where the user cannot reach it.
    if (QWidget *aberto = QApplication::activeModalWidget() ? nullptr : abertoParaReusar(AClassName, AEntry, nullptr))
        return aberto;
    TMemoryUtils::Clean();
    QWidget *form = criar(AClassName, AFactory);
    TInternalEntry entry;
    entry.Entry = AEntry;
    entry.FormClass = AClassName;
    entry.ShowModal = AModal; // recorded only: a work form always opens as a tab
    entry.Simples = aberturaSimples(AEntry);
    // The callback runs before the title is set, so a title in the entry overrides one the
    // callback gave the form. The form is not in FForms yet at this point.
    beforeShow(form, AEntry);
    if (!AEntry.Titulo.isEmpty())
        form->setWindowTitle(AEntry.Titulo);
    attach(form, std::move(entry));
    mostrarComoAba(form);
    return form;
}

// Opens a cadastro form as a tab or, with AModal, in a modal loop that returns once the form is
// closed. Only the modal way works without an MDI area.
QWidget *TFormManager::InternalShowCadastro(const QString &AClassName, const TFormFactory &AFactory, bool ACadastro,
                                            std::type_index AEntityClass, const TFormCadastroEntry &AEntry, bool AModal)
{
    TMemoryUtils::Clean();
    if (!ACadastro)
        throw ETarvikCoreException(
            QStringLiteral("Tipo %1 não suportado. Somente formulários descendentes de TFTarvikUIBaseCadastro são permitidos.")
                .arg(AClassName));
    if (!AModal && !FArea)
        throw ETarvikCoreException(QStringLiteral("A janela principal ainda não foi criada."));
    // An entry that brings its own DAO or entity always gets a new form, as an open tab is working
    // on other data.
    if (!AModal && !AEntry.DAO && !AEntry.Entity && !QApplication::activeModalWidget())
        if (QWidget *aberto = abertoParaReusar(AClassName, AEntry, &AEntry))
            return aberto;
    // The cast is unchecked: it relies on the class having been registered as a cadastro, which
    // the ACadastro test above stands for.
    auto *form = static_cast<TFTarvikUIBaseCadastro *>(criar(AClassName, AFactory));
    TInternalEntry entry;
    entry.Entry = AEntry;
    entry.FormClass = AClassName;
    entry.ShowModal = AModal;
    entry.Simples = aberturaSimples(AEntry) && !AEntry.DAO && !AEntry.Entity;
    form->SetDAO(AEntry.DAO);
    form->SetObjeto(AEntry.Entity);
    form->SetModo(AEntry.Modo);
    form->SetPermissaoRadical(AEntry.PermissaoRadical);
    form->SetClazz(AEntityClass);
    form->SetTitulo(AEntry.Titulo);
    // An entry without a mode gets the default one. abertoParaReusar makes the same substitution,
    // so that both compare the same value.
    if (AEntry.Modo == TModo())
        form->SetModo(ModoPadraoCadastro);
    beforeShow(form, AEntry);
    attach(form, std::move(entry));
    if (!AModal) {
        mostrarComoAba(form);
        return form;
    }
    form->ShowModal(FArea ? FArea->window() : nullptr);
    // The loop ended: the form is closed. Released, so that the caller still reads it now.
    afterClose(form);
    // Deletion is deferred, so the caller may read the returned form right away but must not keep
    // the pointer once control is back in the event loop.
    form->deleteLater();
    TMemoryUtils::Clean();
    return form;
}

QWidget *TFormManager::abertoParaReusar(const QString &AClassName, const TFormEntry &AEntry,
                                        const TFormCadastroEntry *ACadastro)
{
    // Only a plain opening (the menu's) finds the open tab: an opener with callbacks or a title
    // prepares a form of its own.
    if (!aberturaSimples(AEntry))
        return nullptr;
    // Forms opened modally or with anything special about them are passed over, since their state
    // belongs to whoever opened them.
    for (const auto &[form, entry] : FForms) {
        if (entry.FormClass != AClassName || entry.ShowModal || !entry.Simples)
            continue;
        // A cadastro tab must also match in mode and radical permission; otherwise a request for
        // one mode could bring forward a tab opened in another.
        if (ACadastro) {
            auto *cadastro = qobject_cast<TFTarvikUIBaseCadastro *>(form);
            const TModo modo = ACadastro->Modo == TModo() ? ModoPadraoCadastro : ACadastro->Modo;
            if (!cadastro || cadastro->Modo() != modo || cadastro->PermissaoRadical() != ACadastro->PermissaoRadical)
                continue;
        }
        trazerParaFrente(form);
        return form;
    }
    return nullptr;
}

// Needs FArea to be set. Nothing happens when no subwindow of the area holds the form.
void TFormManager::trazerParaFrente(QWidget *AForm)
{
    for (QMdiSubWindow *window : FArea->subWindowList())
        if (window->widget() == AForm) {
            FArea->setActiveSubWindow(window);
            return;
        }
}

// Takes over a form created elsewhere. It announces the form to the before-show observers and
// attaches it, but does not show it; class name and title are read from the form itself.
void TFormManager::RegisterForm(QWidget *AForm)
{
    TInternalEntry entry;
    entry.Entry.Titulo = AForm->windowTitle();
    entry.FormClass = QString::fromLatin1(AForm->metaObject()->className());
    FEventos.OnBeforeShow.Notify(TBeforeShowArgs(AForm));
    attach(AForm, std::move(entry));
}

bool TFormManager::IsAttached(QWidget *AForm) const { return FForms.count(AForm) > 0; }

// Returns the forms in the order they were attached. Ordem comes from a counter that attach
// increments, so sorting the pairs is decided by it and not by the pointers.
std::vector<QWidget *> TFormManager::Forms() const
{
    std::vector<std::pair<int, QWidget *>> ordered;
    for (const auto &[form, entry] : FForms)
        ordered.emplace_back(entry.Ordem, form);
    std::sort(ordered.begin(), ordered.end());
    std::vector<QWidget *> forms;
    for (const auto &item : ordered)
        forms.push_back(item.second);
    return forms;
}

// Starts the tracking of a form: the event filter catches its close, and the destroyed signal
// covers deletion without one. That handler uses the pointer only as a key, since the widget part
// no longer exists by then.
void TFormManager::attach(QWidget *AForm, TInternalEntry AEntry)
{
    AEntry.Ordem = ++FOrdem;
    FForms[AForm] = std::move(AEntry);
    AForm->installEventFilter(this);
    // A form deleted without a close leaves the map too (and tells nobody it closed).
    connect(AForm, &QObject::destroyed, this, [this, AForm] { FForms.erase(AForm); });
}

// The opener's own callback goes first, so the general observers see the form as the opener
// prepared it.
void TFormManager::beforeShow(QWidget *AForm, const TFormEntry &AEntry)
{
    const TBeforeShowArgs args(AForm);
    if (AEntry.BeforeShowProc)
        AEntry.BeforeShowProc(args);
    FEventos.OnBeforeShow.Notify(args);
}

// Does nothing for a form no longer in FForms, so a modal form whose close event was already
// handled is not announced twice when InternalShowCadastro calls this after the loop.
void TFormManager::afterClose(QWidget *AForm)
{
    const auto found = FForms.find(AForm);
    if (found == FForms.end())
        return;
    // Copied before the erase, because the callback is still needed afterwards. Erasing first
    // means callbacks already find the form detached and may open others without disturbing this
    // entry.
    const TInternalEntry entry = found->second;
    FForms.erase(found);
    AForm->removeEventFilter(this);
    const TAfterCloseArgs args(AForm);
    if (entry.Entry.AfterCloseProc)
        entry.Entry.AfterCloseProc(args);
    FEventos.OnAfterClose.Notify(args);
}

// Qt sends a null window when no subwindow is active any more; that and forms the manager does not
// track are ignored.
void TFormManager::activated(QMdiSubWindow *AWindow)
{
    QWidget *form = AWindow ? AWindow->widget() : nullptr;
    if (!form || !IsAttached(form))
        return;
    FEventos.OnActivate.Notify(TActivateArgs(form));
}

// Runs queued after a tab closed, so the opener may have been closed or deleted meanwhile; either
// case ends here without effect.
void TFormManager::ativarAba(QWidget *AForm)
{
    if (!FArea || !AForm || !IsAttached(AForm))
        return;
    for (QMdiSubWindow *aba : FArea->subWindowList())
        if (aba->widget() == AForm) {
            FArea->setActiveSubWindow(aba);
            return;
        }
}

bool TFormManager::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    auto *form = qobject_cast<QWidget *>(AWatched);
    if (AEvent->type() != QEvent::Close || !form || !IsAttached(form))
        return QObject::eventFilter(AWatched, AEvent);
    // The form's own close handler decides first; one that refuses keeps the form open and in
    // the map. Otherwise the form is freed once the observers have heard of it.
    form->removeEventFilter(this);
    // The event is delivered by hand to learn the form's answer before going on. With the filter
    // still installed, this call would come back into eventFilter without end.
    QCoreApplication::sendEvent(form, AEvent);
    // Returning true with the event ignored tells Qt that the close was refused. The filter goes
    // back in so that the next attempt is seen too.
    if (!AEvent->isAccepted()) {
        form->installEventFilter(this);
        return true;
    }
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The tab in front when it closes gives way to the one it was opened from, once the area
    // has let it go (the area by itself brings forward the first tab).
    QMdiSubWindow *aba = FArea ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
    // Must be read before afterClose erases the entry. The QPointer turns null if the opener is
    // deleted before the queued call runs.
    const QPointer<QWidget> abridor = FForms[form].Abridor;
    // If tab A opened B, closing B while it is in front brings A back; closing B while C is in
    // front leaves C there.
    if (aba && abridor && aba == FArea->activeSubWindow())
        QMetaObject::invokeMethod(this, [this, abridor] { ativarAba(abridor); }, Qt::QueuedConnection);
    afterClose(form);
    return true; // accepted: the close goes on (hidden, then deleted)
}

} // namespace Tarvik
