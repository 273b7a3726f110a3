// Registry forms through the form manager: refusals, the properties and default mode set they
// open with, the close chain of a tab in insertion and the release of a modal window.

#include "CadastroTestSupport.h"
#include "TestFormManagerWindow.h"

#include "Tarvik.UI.FormManager.h"

#include <QApplication>
#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

using TKind = TScriptedUserInteraction::TKind;

// Turns the outcome of an action into a text to compare: the message of an ETarvikCoreException,
// or (nada) when nothing is thrown. An action that is accepted by mistake thus shows up as a
// mismatch. Exceptions of other types pass through.
QString MensagemDe(const std::function<void()> &AAcao)
{
    try {
        AAcao();
    } catch (const ETarvikCoreException &e) {
        return e.Message();
    }
    return QStringLiteral("(nada)");
}

} // namespace

// The window fixture is a template over its base, so one object carries the tab area, the DAO and
// the scripted user that these tests need together.
class FormManagerCadastroTest : public TFormManagerWindowTestOf<CadastroTest> {
protected:
    void SetUp() override
    {
        TFormManagerWindowTestOf<CadastroTest>::SetUp();
        // Registering the class under its name lets ShowMDIChild find it from a string; the typed
        // overloads name the class themselves.
        TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaItbi>(QStringLiteral("TFCadNaturezaItbi"));
    }
    // Runs events for up to ten seconds until the form has stopped loading and its list is open.
    // Having stopped loading would not by itself say that the list opened. False means the time
    // ran out, so callers assert the result.
    static bool Carregado(TFCadNaturezaItbi *form)
    {
        return QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000);
    }
};

// Each row of the table calls the manager on a path that does not fit the form, or without its
// callback, and names the message expected. The empty Forms() at the end confirms that no refused
// call left a form behind.
TEST_F(FormManagerCadastroTest, EachKindOfFormIsRefusedOnTheOtherPathWithItsClassName)
{
    TFormManager &manager = *TFormManager::GetInstance();
    const QString naoSuportado = QStringLiteral(
        "Tipo TFTrabalhoTeste não suportado. Somente formulários descendentes de TFTarvikUIBaseCadastro são permitidos.");
    const struct {
        const char *caso;
        std::function<void()> acao;
        QString mensagem;
    } casos[] = {
        {"registry class by name", [&] { manager.ShowMDIChild(QStringLiteral("TFCadNaturezaItbi")); },
         QStringLiteral("Para o tipo TFCadNaturezaItbi você deverá usar o FormCadastroManager.")},
        {"registry class as work form", [&] { manager.ShowMDIChild<TFCadNaturezaItbi>(); },
         QStringLiteral("Para o tipo TFCadNaturezaItbi você deverá usar o FormCadastroManager.")},
        {"work class as registry form", [&] { manager.ShowMDIChild<TNaturezaItbi, TFTrabalhoTeste>(QStringLiteral("X")); },
         naoSuportado},
        {"work class by name as registry form",
         [&] { manager.ShowMDIChild(QStringLiteral("TFTrabalhoTeste"), TFormCadastroEntry{}); }, naoSuportado},
        {"no registry callback",
         [&] { manager.ShowMDIChild<TNaturezaItbi, TFCadNaturezaItbi>(TFormCadastroRegistryProc()); },
         QStringLiteral(
             "RegistryProc está nulo em TFormManager.ShowMDIChild<O, F>(RegistryProc: TFormCadastroRegistryProc): F;")},
        {"no registry callback, modal",
         [&] { manager.ShowModal<TNaturezaItbi, TFCadNaturezaItbi>(TFormCadastroRegistryProc()); },
         QStringLiteral("RegistryProc está nulo em TFormManager.ShowModal<O, F>(RegistryProc: TFormCadastroRegistryProc): F;")},
    };
    // The case name goes into the failure message, since the rows share this one check.
    for (const auto &caso : casos)
        EXPECT_EQ(MensagemDe(caso.acao), caso.mensagem) << caso.caso;
    EXPECT_TRUE(manager.Forms().empty());
}

// One tab is opened, refuses to close while the user answers no, and closes when the answer is
// yes. A second tab, opened by name in between, shows that a mode set given by the caller is kept.
TEST_F(FormManagerCadastroTest, ATabOpensWithItsPropertiesAndDefaultModesAndAsksBeforeDroppingAnInsertion)
{
    TFormManager &manager = *TFormManager::GetInstance();
    int fechados = 0;
    const int observador = manager.Eventos().OnAfterClose.Attach([&](const TAfterCloseArgs &) { ++fechados; });
    // The mode is passed as a default-constructed TModo(), and the form ends up with
    // ModoPadraoCadastro.
    auto *form = manager.ShowMDIChild<TNaturezaItbi, TFCadNaturezaItbi>(DAO, nullptr, false, {}, {},
                                                                        QStringLiteral("TAB_NAT_ITBI"), TModo(),
                                                                        QStringLiteral("Naturezas"));
    ASSERT_TRUE(Carregado(form));
    EXPECT_EQ(form->Modo(), ModoPadraoCadastro);
    EXPECT_EQ(form->PermissaoRadical(), "TAB_NAT_ITBI");
    EXPECT_EQ(form->Clazz(), std::type_index(typeid(TNaturezaItbi)));
    EXPECT_EQ(form->DAO(), DAO);
    EXPECT_EQ(form->windowTitle(), "Naturezas");
    EXPECT_TRUE(form->PanelGrid->isVisible() && form->PanelBotoes->isVisible());
    EXPECT_TRUE(form->btNovo->isVisible() && form->btNovo->isEnabled());
    ASSERT_EQ(Area->subWindowList().size(), 1);

    // By name, with a mode set given: the set stays.
    TFormCadastroEntry entry;
    entry.DAO = DAO;
    entry.Modo = ModoPadraoBusca;
    // The overload by name knows nothing of the concrete type, so the cast relies on the name
    // being registered for this class in SetUp.
    auto *busca = static_cast<TFCadNaturezaItbi *>(manager.ShowMDIChild(QStringLiteral("TFCadNaturezaItbi"), entry));
    EXPECT_EQ(busca->Modo(), ModoPadraoBusca);
    ASSERT_TRUE(Carregado(busca));
    busca->parentWidget()->close();
    EXPECT_EQ(fechados, 1);
    // Starts the count again so that the checks below concern the tab in insertion alone.
    fechados = 0;

    // Puts the form into insertion, the state in which closing asks the user first.
    form->Logica().btNovoClick();
    // The answer is set before the close because the question is asked and answered within the
    // close() call.
    UI->AnswerQuestion(false);
    form->parentWidget()->close();
    EXPECT_EQ(UI->Shown(TKind::Question).back().Text, "Cancelar a inserção de dados?");
    EXPECT_TRUE(manager.IsAttached(form));
    EXPECT_EQ(Area->subWindowList().size(), 1);
    EXPECT_EQ(fechados, 0);

    QPointer<QWidget> vigia(form);
    UI->AnswerQuestion(true);
    form->parentWidget()->close();
    // Deletion is deferred, so the pending requests are delivered here by hand; without this the
    // guarded pointer could still hold the form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigia.isNull());
    EXPECT_EQ(fechados, 1);
    EXPECT_TRUE(Area->subWindowList().isEmpty());
    // The manager outlives the test and the observer captured the local counter by reference, so
    // it has to be detached.
    manager.Eventos().OnAfterClose.Detach(observador);
}

// ShowModal comes back after the window's loop has ended, so the form it returns is already
// detached and waits for its deferred deletion.
TEST_F(FormManagerCadastroTest, AModalFormIsReleasedAfterItsLoopAndItsAfterCloseCallbackRuns)
{
    TFormManager &manager = *TFormManager::GetInstance();
    QStringList ouvido;
    const int observador =
        manager.Eventos().OnAfterClose.Attach([&](const TAfterCloseArgs &) { ouvido << QStringLiteral("observador"); });
    // Keeps the test from hanging if the list does not load: after eight seconds it ends the
    // dialog that is modal at that moment, and does nothing if there is none.
    QTimer::singleShot(8000, [] {
        if (auto *dialogo = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialogo->done(0);
    });
    auto *form = manager.ShowModal<TNaturezaItbi, TFCadNaturezaItbi>([&](TFormCadastroEntry &AEntry) {
        AEntry.DAO = DAO;
        AEntry.Modo = ModoPadraoBusca;
        AEntry.Titulo = QStringLiteral("Escolha a natureza");
        AEntry.AfterCloseProc = [&](const TAfterCloseArgs &) { ouvido << QStringLiteral("entrada"); };
        // The user leaves the window once its list is there.
        AEntry.BeforeShowProc = [](const TBeforeShowArgs &AArgs) {
            // BeforeShowProc runs before the window is up, so the leaving is queued for the modal
            // loop. The form pointer is copied into the callback because AArgs is gone by then.
            QTimer::singleShot(0, AArgs.Form, [form = static_cast<TFCadNaturezaItbi *>(AArgs.Form)] {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000));
                auto *dialogo = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dialogo, nullptr);
                // The manager places the form inside a QDialog, so the dialog is what gets
                // rejected and the form is found among its children.
                EXPECT_EQ(dialogo->findChild<TFCadNaturezaItbi *>(), form);
                dialogo->reject();
            });
        };
    });
    // The entry's own callback runs before the manager's observers.
    EXPECT_EQ(ouvido, QStringList({"entrada", "observador"}));
    EXPECT_FALSE(manager.IsAttached(form));
    QPointer<QWidget> vigia(form);
    EXPECT_EQ(form->windowTitle(), "Escolha a natureza"); // still readable until the loop runs again
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigia.isNull());
    manager.Eventos().OnAfterClose.Detach(observador);
}
