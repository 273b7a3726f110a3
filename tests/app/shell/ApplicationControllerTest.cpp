/*
 * Tests three start-up pieces of the desktop program: the default mapping explorer, the
 * application-wide Alt+P filter and the making of a first local database. The explorer and the
 * logging rules are process-wide state, so a guard saves and restores them around the test that
 * changes them. The filter is a child of the application object and stays installed after its
 * test. The database test passes its cases through the saved connection file.
 */
#include "ShellTestSupport.h"

#include "Entidades.Klv.h"
#include "UArquivoINI.h"
#include "Entidades.Security.h"
#include "UAtalhos.h"
#include "uApplicationController.h"
#include "uDatabaseUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Puts the process's default mapping back after a test made its own.
class DefaultExplorerGuard {
public:
    DefaultExplorerGuard()
    {
        // When Default() throws, FSaved stays empty and the destructor then leaves the current
        // default alone.
        try {
            FSaved = TMappingExplorer::Default();
        } catch (const std::exception &) {
        }
    }
    ~DefaultExplorerGuard()
    {
        if (FSaved)
            TMappingExplorer::SetDefault(FSaved);
        // Clears the rule that turned on the SQL category, even when no explorer had been saved.
        QLoggingCategory::setFilterRules(QString());
    }

private:
    std::shared_ptr<TMappingExplorer> FSaved;
};

// Counts the key presses that get as far as the widget; one swallowed by a filter on the
// application leaves the count unchanged.
class KeyCounter : public QWidget {
public:
    int Presses = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++Presses; }
};

} // namespace

TEST(ApplicationControllerTest, DefaultExplorerIsMadeOnceWithTheModelsAndTheTwoLooseClasses)
{
    // Declared first so that it saves the default before the controllers replace it, and is
    // destroyed last, after both controllers.
    DefaultExplorerGuard guard;
    TApplicationController controller;
    EXPECT_EQ(controller.GetApplicationType(), TApplicationType::atDesktopApplication);
    controller.CreateDefaultExplorer();
    const std::shared_ptr<TMappingExplorer> first = controller.Explorer();
    ASSERT_TRUE(first);
    EXPECT_EQ(TMappingExplorer::Default(), first);
    EXPECT_NE(first->Find(typeid(TUsuarioProxyLogin)), nullptr);
    EXPECT_NE(first->Find(typeid(TParametroLogomarca)), nullptr);
    EXPECT_NE(first->Find(typeid(TCidade)), nullptr);
    // Without the SQL category turned on nobody listens to the commands.
    EXPECT_FALSE(first->Events().SqlExecuting.HasSubscribers());

    // A second call must keep the explorer already made, both in the controller and as the process
    // default.
    controller.CreateDefaultExplorer();
    EXPECT_EQ(controller.Explorer(), first);
    EXPECT_EQ(TMappingExplorer::Default(), first);

    // The category has to be on before CreateDefaultExplorer() runs. A new controller is needed as
    // well, since the first keeps the explorer it made without subscribers.
    QLoggingCategory::setFilterRules(QStringLiteral("klv.sql.debug=true"));
    TApplicationController traced;
    traced.CreateDefaultExplorer();
    EXPECT_TRUE(traced.Explorer()->Events().SqlExecuting.HasSubscribers());
}

TEST(ApplicationControllerTest, AltPIsSwallowedWithoutShiftOrCtrl)
{
    // Alt with P is what counts. The keypad modifier does not matter, while Shift or Ctrl lets the
    // key through, as does P without Alt or Alt with another key.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool swallowed;
    } cases[] = {
        {Qt::Key_P, Qt::AltModifier, true},
        {Qt::Key_P, Qt::AltModifier | Qt::KeypadModifier, true},
        {Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier, false},
        {Qt::Key_P, Qt::AltModifier | Qt::ControlModifier, false},
        {Qt::Key_P, Qt::NoModifier, false},
        {Qt::Key_O, Qt::AltModifier, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TAtalhos::OnShortCut(c.key, c.modifiers), c.swallowed) << c.key << " " << int(c.modifiers);

    // Once installed, no widget of the program sees Alt+P.
    TAtalhos::Instalar();
    // Installing twice must not add a second filter, hence the count of one direct child below.
    TAtalhos::Instalar();
    EXPECT_EQ(QCoreApplication::instance()->findChildren<TAtalhos *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    KeyCounter widget;
    QKeyEvent altP(QEvent::KeyPress, Qt::Key_P, Qt::AltModifier, QStringLiteral("p"));
    // sendEvent() runs the application's event filters before the widget's handler, so a swallowed
    // press leaves Presses at 0. The Alt+Shift+P that follows proves the widget does receive other
    // keys.
    QCoreApplication::sendEvent(&widget, &altP);
    EXPECT_EQ(widget.Presses, 0);
    QKeyEvent altShiftP(QEvent::KeyPress, Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("P"));
    QCoreApplication::sendEvent(&widget, &altShiftP);
    EXPECT_EQ(widget.Presses, 1);
}

// A first database is made only for the local default folder; elsewhere a missing file is left to
// the login's refusal.
TEST_F(InstallFolderTest, FirstDatabaseOnlyForTheLocalDefaultFolder)
{
    // Each case breaks one of the two conditions: a remote host with the default folder, or a
    // local host with another folder. Either is enough for the answer false and no file.
    const struct {
        const char *host;
        bool defaultFolder;
    } cases[] = {{"servidor.prefeitura", true}, {"localhost", false}, {"127.0.0.1", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        TArquivoINI ini;
        ini.HostName = QString::fromLatin1(c.host);
        // The folder must end in a slash, because the file name is appended to it directly.
        ini.Folder = c.defaultFolder ? TArquivoINI::PastaPadrao() : Home.FilePath(QStringLiteral("outra/"));
        ini.salvar();
        EXPECT_FALSE(TDatabaseUtils::CriarBancoLocalPadraoSeAusente());
        EXPECT_FALSE(QFileInfo::exists(ini.Folder + QStringLiteral("klv.fdb")));
    }
    // An existing file is left as it is.
    TArquivoINI ini;
    // Host and folder now both fit, so the file already there is the one thing that stops the
    // creation.
    ini.HostName = QStringLiteral("localhost");
    ini.Folder = TArquivoINI::PastaPadrao();
    ini.salvar();
    QDir().mkpath(ini.Folder);
    QFile file(ini.Folder + QStringLiteral("klv.fdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A single byte serves as a marker: a size of 1 afterwards shows that the file was neither
    // replaced nor extended.
    file.write("x");
    file.close();
    EXPECT_FALSE(TDatabaseUtils::CriarBancoLocalPadraoSeAusente());
    EXPECT_EQ(QFileInfo(file.fileName()).size(), 1);
}
