#include "Tarvik.UI.FormManager.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Utils.Helpers.h"

#include <QApplication>

#include <algorithm>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace Tarvik {

namespace {

QHash<QString, TFormFactory> &formClasses()
{
    static QHash<QString, TFormFactory> classes;
    return classes;
}

const TFormFactory &factoryOf(const QString &AClassName)
{
    const auto factory = formClasses().constFind(AClassName);
    if (factory == formClasses().constEnd())
        throw ETarvikCoreException(QStringLiteral("Formulário %1 não registrado.").arg(AClassName));
    return *factory;
}

} // namespace

std::shared_ptr<TFormManager> TFormManager::GetInstance()
{
    if (!GlobalContainer().HasRegistration<TFormManager>())
        GlobalContainer().RegisterFactory<TFormManager>([] { return std::make_shared<TFormManager>(); }, TLifetime::Singleton);
    return GlobalContainer().Resolve<TFormManager>();
}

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

void TFormManager::RegisterFormClass(const QString &AClassName, TFormFactory AFactory)
{
    formClasses().insert(AClassName, std::move(AFactory));
}

bool TFormManager::FormClassRegistered(const QString &AClassName) { return formClasses().contains(AClassName); }

QWidget *TFormManager::CreateForm(const QString &AClassName, QWidget *AOwner) { return factoryOf(AClassName)(AOwner); }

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
    const TFormFactory &factory = factoryOf(AClassName);
    if (!FArea)
        throw ETarvikCoreException(QStringLiteral("A janela principal ainda não foi criada."));
    TMemoryUtils::Clean();
    QWidget *form = factory(FArea->window());
    if (qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        throw ETarvikCoreException(QStringLiteral("Formulário %1 é fsMDIChild. Mude para fsNormal.").arg(AClassName));
    if (form->isVisible())
        throw ETarvikCoreException(
            QStringLiteral("Formulário %1 está com a propriedade Visible = True. Mude para False.").arg(AClassName));
    TInternalEntry entry;
    entry.Entry = AEntry;
    entry.FormClass = AClassName;
    beforeShow(form, AEntry);
    if (!AEntry.Titulo.isEmpty())
        form->setWindowTitle(AEntry.Titulo);
    attach(form, std::move(entry));
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *window = FArea->addSubWindow(form, Qt::SubWindow | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return form;
}

void TFormManager::RegisterForm(QWidget *AForm)
{
    TInternalEntry entry;
    entry.Entry.Titulo = AForm->windowTitle();
    entry.FormClass = QString::fromLatin1(AForm->metaObject()->className());
    FEventos.OnBeforeShow.Notify(TBeforeShowArgs(AForm));
    attach(AForm, std::move(entry));
}

bool TFormManager::IsAttached(QWidget *AForm) const { return FForms.count(AForm) > 0; }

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

void TFormManager::attach(QWidget *AForm, TInternalEntry AEntry)
{
    AEntry.Ordem = ++FOrdem;
    FForms[AForm] = std::move(AEntry);
    AForm->installEventFilter(this);
    // A form deleted without a close leaves the map too (and tells nobody it closed).
    connect(AForm, &QObject::destroyed, this, [this, AForm] { FForms.erase(AForm); });
}

void TFormManager::beforeShow(QWidget *AForm, const TFormEntry &AEntry)
{
    const TBeforeShowArgs args(AForm);
    if (AEntry.BeforeShowProc)
        AEntry.BeforeShowProc(args);
    FEventos.OnBeforeShow.Notify(args);
}

void TFormManager::afterClose(QWidget *AForm)
{
    const auto found = FForms.find(AForm);
    if (found == FForms.end())
        return;
    const TInternalEntry entry = found->second;
    FForms.erase(found);
    AForm->removeEventFilter(this);
    const TAfterCloseArgs args(AForm);
    if (entry.Entry.AfterCloseProc)
        entry.Entry.AfterCloseProc(args);
    FEventos.OnAfterClose.Notify(args);
}

void TFormManager::activated(QMdiSubWindow *AWindow)
{
    QWidget *form = AWindow ? AWindow->widget() : nullptr;
    if (!form || !IsAttached(form))
        return;
    FEventos.OnActivate.Notify(TActivateArgs(form));
}

bool TFormManager::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    auto *form = qobject_cast<QWidget *>(AWatched);
    if (AEvent->type() != QEvent::Close || !form || !IsAttached(form))
        return QObject::eventFilter(AWatched, AEvent);
    // The form's own close handler decides first; one that refuses keeps the form open and in
    // the map. Otherwise the form is freed once the observers have heard of it.
    form->removeEventFilter(this);
    QCoreApplication::sendEvent(form, AEvent);
    if (!AEvent->isAccepted()) {
        form->installEventFilter(this);
        return true;
    }
    form->setAttribute(Qt::WA_DeleteOnClose);
    afterClose(form);
    return true; // accepted: the close goes on (hidden, then deleted)
}

} // namespace Tarvik
