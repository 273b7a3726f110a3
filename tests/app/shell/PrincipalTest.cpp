// The main window over the desktop database with ADMIN ("Administrador") logged in: its layout and
// status texts, the translation file, closing and Esc, Ctrl+Tab, the change of user, the adoption
// of tabs made elsewhere and report previews opened as tabs.

#include "SecurityTestSupport.h"

#include "DataService.Interfaces.h"
#include "Log.Manager.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ReportPreview.h"
#include "Tarvik.Utils.Format.h"
#include "UExcecoesManager.h"
#include "UFPrincipal.h"
#include "UFuncoes.h"
#include "uDMControles.h"
#include "uGlobalConfig.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// The main window with the login of a change of user and the end of the program played here.
class TFPrincipalTeste : public TFPrincipal {
public:
    // Stands for the login dialog of a change of user: false means it was given up, true that a
    // new user is logged in. Tests replace it before they call TrocarUsuario().
    std::function<bool()> Login = [] { return false; };
    int Permissoes = 0;
    int Terminou = 0;

protected:
    // Counts calls instead of applying permissions. A call from the base class's constructor could
    // not reach this override, so the 1 that the first test expects comes from after construction.
    void AplicarPermissoesMenu() override { ++Permissoes; }
    bool ExecutarLoginTroca() override { return Login(); }
    // Only counted, because really ending the application would take the test process with it.
    void TerminarAplicacao() override { ++Terminou; }
    // The automatic backup at show has tests of its own (BackupPrincipalTest).
    void IniciarBackupAutomatico() override {}
};

// A work form with a few editors.
class TFNotasTeste : public QWidget {
public:
    explicit TFNotasTeste(QWidget *AOwner) : QWidget(AOwner)
    {
        // The list of open windows shows this title and not the one in the TFormEntry: a form
        // opened as "Notas do dia" is listed as "Anotações".
        setWindowTitle(QStringLiteral("Anotações"));
        auto *layout = new QFormLayout(this);
        layout->addRow(QStringLiteral("Assunto"), new QLineEdit(QStringLiteral("Revisão do cadastro imobiliário"), this));
        layout->addRow(QStringLiteral("Texto"), new QPlainTextEdit(QStringLiteral("Conferir as inscrições do setor 3."), this));
    }
};

// A finished report of one page in A4 proportions, built by hand so that a preview needs no report
// run. Its title is what the tab is listed under.
std::shared_ptr<TPreparedReport> relatorio()
{
    auto report = std::make_shared<TPreparedReport>();
    report->Title = QStringLiteral("Contribuintes");
    report->Fonts.push_back(ReportFont(QStringLiteral("DejaVu Sans"), 14, true, false, false));
    TPreparedPage page;
    page.Size = QSizeF(210, 297);
    page.Items.push_back(TDrawFill{QRectF(10, 10, 190, 20), QColor(220, 230, 245)});
    page.Items.push_back(TDrawText{QPointF(15, 23), QStringLiteral("Relação de contribuintes"), 0, Qt::black, 0, QRectF()});
    report->Pages.push_back(std::move(page));
    return report;
}

// QIcon has no comparison, so icons are compared by their pixels; a common size and format keep
// differences of storage out of the result.
QImage imagem(const QIcon &AIcon) { return AIcon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

} // namespace

class PrincipalTest : public SecurityDatabaseTest {
protected:
    // The order matters: the users must exist before the login, and the login precedes the window,
    // because the tests read the user's name from its status bar without a refresh. A failed
    // ASSERT here makes googletest skip the test body but still run TearDown().
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        TFormManager::RegisterFormClass(QStringLiteral("TFNotasTeste"), [](QWidget *AOwner) { return new TFNotasTeste(AOwner); });
        InsertGrupo(QStringLiteral("ADMIN"), QStringLiteral("S"));
        InsertUsuario(QStringLiteral("ADMIN"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        InsertUsuario(QStringLiteral("JOAO"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        Exec(QStringLiteral("UPDATE TB_ACESSO_USUARIOS SET NOME = 'Administrador' WHERE USUARIO = 'ADMIN'"));
        ASSERT_TRUE(UserManager()->RealizarLogin(QStringLiteral("ADMIN"), QStringLiteral("segredo")));
        UI = std::make_unique<TScriptedUserInteraction>();
        Janela = std::make_unique<TFPrincipalTeste>();
        Janela->show();
        // Qt reports a focus widget only while one of its windows is active, and Tecla() depends
        // on it.
        QApplication::setActiveWindow(Janela.get());
    }
    void TearDown() override
    {
        // Tests register a QThread from their own stack; after a test that ended early the pointer
        // would refer to a dead object while the window is being destroyed.
        GlobalConfig().SetBackupThread(nullptr);
        // The window goes first, since the scripted answers and the database have to outlast it.
        Janela.reset();
        UI.reset();
        SecurityDatabaseTest::TearDown();
    }
    // A missing part is recorded as a failure and returned as nullptr; googletest's ASSERT macros
    // cannot be used in a function that returns a value.
    template <class W = TPainelStatus> W *Parte(const char *AName) const
    {
        W *parte = Janela->findChild<W *>(QString::fromLatin1(AName));
        EXPECT_NE(parte, nullptr) << AName;
        return parte;
    }
    QString Texto(const char *AName) const { return Parte(AName)->Texto(); }
    // A key as the user types it: to the focused control, or to the window.
    void Tecla(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        // With nothing focused the key goes to the window itself, so the tests can press Esc with
        // no tab open.
        QWidget *alvo = QApplication::focusWidget() ? QApplication::focusWidget() : Janela.get();
        QTest::keyClick(alvo, AKey, AModifiers);
    }
    QWidget *AbrirNotas(const QString &ATitulo)
    {
        TFormEntry entry;
        entry.Titulo = ATitulo;
        return TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFNotasTeste"), entry);
    }
    QStringList EntradasJanela() const
    {
        QStringList entradas;
        // Window entries are recognised by the number in their data. An action without data
        // converts to 0 and is left out.
        for (QAction *item : Janela->MenuJanela()->actions())
            if (item->data().toInt() >= 5646)
                entradas << item->text();
        return entradas;
    }

    std::unique_ptr<TScriptedUserInteraction> UI;
    std::unique_ptr<TFPrincipalTeste> Janela;
};

TEST_F(PrincipalTest, TheWindowShowsItsPartsAndTheStatusTexts)
{
    EXPECT_EQ(Janela->windowTitle(), "KLV27R - Tributos Municipais");
    EXPECT_EQ(Janela->minimumSize(), QSize(800, 600));
    EXPECT_TRUE(Janela->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Janela->Permissoes, 1);
    EXPECT_EQ(Janela->MenuPrincipal()->objectName(), "MenuPrincipal");
    EXPECT_EQ(Janela->RzToolbar2()->objectName(), "RzToolbar2");
    EXPECT_EQ(Janela->RzToolbar2()->height(), 55);
    EXPECT_EQ(Janela->MenuJanela()->objectName(), "MenuJanela");
    EXPECT_EQ(Janela->MenuJanela()->actions().at(0)->text(), "Fechar todas");
    EXPECT_TRUE(Janela->MenuJanela()->actions().at(1)->isSeparator());
    EXPECT_FALSE(Janela->MenuJanela()->menuAction()->isVisible()); // no form listed
    // isVisible() is true only if the parents are shown as well, so the table relies on the show()
    // in SetUp().
    const struct {
        const char *parte;
        bool visivel;
    } partes[] = {{"PainelTelaPrincipal", true},      {"ImgBackgroundProd", true},   {"imgBackgroundTest", false},
                  {"StatusBarBackupAutomatico", false}, {"StatusBar2", true},          {"StatusBarPrincipal", true},
                  {"spIpExterno", false},              {"spAtualizacaoBarra", false}, {"spAtualizacaoTexto", false},
                  {"spStatusInternet", true},          {"spVersao", true},            {"RzSeparator1", true}};
    for (const auto &p : partes)
        if (QWidget *parte = Parte<QWidget>(p.parte))
            EXPECT_EQ(parte->isVisible(), p.visivel) << p.parte;

    EXPECT_EQ(Texto("spUsuario"), "Usuário: ADMIN (Administrador)");
    EXPECT_EQ(Texto("spVersao"), "Versão: 1.34.0  (55)   Build " + QString::number(TFuncoesVersao::getBuildNumber()));
    EXPECT_EQ(Texto("spStatusInternet"), "Internet");
    EXPECT_EQ(Parte("spStatusInternet")->IndiceIcone(), 4);
    EXPECT_EQ(Texto("spDataUltimoBackup"), "Último Backup: Nenhum");
    // The same function builds the expected text, so this shows only that the pane uses it with
    // the client's date; the fixed example further down checks the wording.
    EXPECT_EQ(Texto("spDataExtenso"), TTextosBarraStatus::DataExtenso(TFuncoes::getDataCliente()));
    EXPECT_TRUE(Texto("spVersaoBanco").startsWith("BD: ")) << Texto("spVersaoBanco").toStdString();
    EXPECT_TRUE(Texto("spVersaoBanco").endsWith("klv.fdb)")) << Texto("spVersaoBanco").toStdString();
    EXPECT_EQ(Texto("spIpLocal"), "IP Local: " + TFuncoesEstacao::getIP());
    EXPECT_TRUE(Texto("spResolucao").startsWith("Resolução da Tela: [")) << Texto("spResolucao").toStdString();

    // A backup row: the pane shows its date and time after a refresh.
    GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("OK"), QStringLiteral("feito"));
    // The time is read back from the logged row, because the test does not set it and a clock read
    // here could fall in another minute.
    const QDateTime feito = Value(QStringLiteral("SELECT MAX(DATA_HORA) FROM LOG_GERAL WHERE TIPO = 'BACKUP'")).toDateTime();
    Janela->AtualizarBarraStatus();
    // In the pattern "mm" is the month and "nn" the minutes, and the quoted h is literal: four
    // minutes past seven gives 07:04h.
    EXPECT_EQ(Texto("spDataUltimoBackup"), "Último Backup: " + FormatDateTime("dd/mm/yyyy HH:nn\"h\"", feito));

    // The empty window, to be looked at.
    Janela->showNormal();
    Janela->resize(1100, 700);
    QCoreApplication::processEvents();
    Janela->grab().save(QDir::temp().filePath(QStringLiteral("tarvik-FPrincipal-vazia.png")));

    // The texts of their own.
    EXPECT_EQ(TTextosBarraStatus::DataExtenso(QDate(2026, 12, 16)), "quarta-feira, 16 de dezembro de 2026");
    EXPECT_EQ(TTextosBarraStatus::UltimoBackup(QDateTime(QDate(2026, 3, 5), QTime(7, 4))), "Último Backup: 05/03/2026 07:04h");
    EXPECT_EQ(TTextosBarraStatus::Resolucao(1920, 1080), "Resolução da Tela: [1920x1080]");
    EXPECT_EQ(TTextosBarraStatus::VersaoBanco("3.0.10", "localhost/3050:/dados/klv.fdb"),
              "BD: 3.0.10 (localhost/3050:/dados/klv.fdb)");
}

TEST_F(PrincipalTest, PtbrIniOfTheInstallFolderTranslatesThePlatformTexts)
{
    EXPECT_FALSE(Janela->CarregarTraducao());
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), "&Undo");
    QFile arquivo(Home.FilePath(QStringLiteral("ptbr.ini")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // A section is the translation context and a key the source text with its ampersand, so
    // "&Undo" under [QLineEdit] answers translate("QLineEdit", "&Undo"). "&Redo" has no line here,
    // and the check below shows that an unlisted text comes back unchanged.
    arquivo.write("; textos do sistema\n[QLineEdit]\n&Undo=&Desfazer\nSelect All=Selecionar tudo\n");
    arquivo.close();
    EXPECT_TRUE(Janela->CarregarTraducao());
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), "&Desfazer");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), "Selecionar tudo");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Redo"), "&Redo");
    Janela.reset(); // the translation goes with the window
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), "&Undo");
}

TEST_F(PrincipalTest, ClosingAsksFirstAndEscClosesOnlyWithoutTabs)
{
    // Counts accepted closes: the signal must stay silent when a question is answered "Não" or a
    // backup holds the window open.
    QSignalSpy fechada(Janela.get(), &TFPrincipal::Fechada);
    // A backup just made: no reminder on closing (BackupPrincipalTest).
    GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("OK"), QStringLiteral("feito"));
    // Esc without tabs asks; "Não" keeps the window.
    UI->AnswerQuestion(false);
    Tecla(Qt::Key_Escape);
    ASSERT_EQ(UI->Shown(TKind::Question).size(), 1u);
    EXPECT_EQ(UI->Shown(TKind::Question)[0].Title, "Confirmação");
    EXPECT_EQ(UI->Shown(TKind::Question)[0].Text, "Deseja fechar o sistema?");
    EXPECT_EQ(UI->Shown(TKind::Question)[0].Default, bYes);
    EXPECT_TRUE(Janela->isVisible());

    // With a tab open, Esc is the tab's.
    QWidget *notas = AbrirNotas(QStringLiteral("Notas"));
    notas->findChild<QLineEdit *>()->setFocus();
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(UI->Shown(TKind::Question).size(), 1u);
    // The form's parent is the QMdiSubWindow, so this closes the tab; the later Esc needs an area
    // without tabs to reach the question.
    notas->parentWidget()->close();
    QCoreApplication::processEvents();

    // A running backup refuses the close.
    QThread backup;
    // The thread is never started; being registered is enough to count as a running backup.
    GlobalConfig().SetBackupThread(&backup);
    UI->AnswerQuestion(true);
    // The question comes first and the backup check after it: the "yes" prepared above is used up
    // here, which is why the final count of questions is three and not two.
    EXPECT_FALSE(Janela->close());
    EXPECT_EQ(UI->Messages().back(), "Foi detectado um backup de dados em andamento. Favor aguardar o término do mesmo "
                                     "antes de fechar o sistema.");
    EXPECT_EQ(fechada.count(), 0);
    GlobalConfig().SetBackupThread(nullptr);

    UI->AnswerQuestion(true);
    Janela->activateWindow();
    Tecla(Qt::Key_Escape);
    EXPECT_FALSE(Janela->isVisible());
    EXPECT_EQ(fechada.count(), 1);
    EXPECT_EQ(UI->Shown(TKind::Question).size(), 3u);

    // The program's orderly end (a signal) closes it without a question nobody would answer.
    Janela->show();
    TTratamentoExcecoes::DefinirTerminando(true);
    // The flag is global, so the result is kept in a variable and the flag reset before anything
    // is checked; left set, it would silence the closing question in later tests.
    const bool fechou = Janela->close();
    TTratamentoExcecoes::DefinirTerminando(false);
    EXPECT_TRUE(fechou);
    EXPECT_EQ(UI->Shown(TKind::Question).size(), 3u);
    EXPECT_EQ(fechada.count(), 2);
}

TEST_F(PrincipalTest, CtrlTabNeverReachesAWindow)
{
    QWidget *primeira = AbrirNotas(QStringLiteral("Primeira"));
    QWidget *segunda = AbrirNotas(QStringLiteral("Segunda"));
    QLineEdit *editor = segunda->findChild<QLineEdit *>();
    editor->setFocus();
    ASSERT_EQ(Janela->AreaMDI()->activeSubWindow()->widget(), segunda);
    // As typed: Ctrl down, Tab, Ctrl up (the tabs would switch when Ctrl goes up).
    QTest::keyPress(editor, Qt::Key_Control, Qt::ControlModifier);
    Tecla(Qt::Key_Tab, Qt::ControlModifier);
    // Qt delivers Shift+Tab as Key_Backtab, so this is Ctrl+Shift+Tab, the way back through the
    // tabs.
    Tecla(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // Sent to whatever has the focus by now, as a real release would be; a switch of tabs held
    // back until then would show in the next two checks.
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    EXPECT_EQ(Janela->AreaMDI()->activeSubWindow()->widget(), segunda);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // A plain Tab still walks the editors.
    Tecla(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), editor);
    EXPECT_NE(primeira, nullptr);
}

TEST_F(PrincipalTest, ChangeOfUserIsRefusedWhileBusyAndEndsTheProgramWithoutALogin)
{
    // Shows that a refusal comes before the login: the counter is still 0 after both refused
    // attempts.
    int logins = 0;
    Janela->Login = [&] {
        ++logins;
        return false;
    };
    QThread backup;
    // The backup is reported with no tab open and the tab with no backup running, so each message
    // has one cause.
    GlobalConfig().SetBackupThread(&backup);
    Janela->TrocarUsuario();
    GlobalConfig().SetBackupThread(nullptr);
    QWidget *notas = AbrirNotas(QStringLiteral("Notas"));
    Janela->TrocarUsuario();
    EXPECT_EQ(UI->Messages(), QStringList({"Foi detectado um backup de dados em andamento. Favor aguardar o término do "
                                           "mesmo antes de trocar de usuário.",
                                           "Feche todas as abas para poder trocar de usuário!"}));
    EXPECT_EQ(logins, 0);
    notas->parentWidget()->close();
    QCoreApplication::processEvents();

    // Nothing stands in the way now: the login runs once, returns false, and TerminarAplicacao()
    // is called once.
    Janela->TrocarUsuario();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(Janela->Terminou, 1);

    // A login that succeeds applies the new user's permissions and shows the new user.
    Janela->Login = [&] { return UserManager()->RealizarLogin(QStringLiteral("JOAO"), QStringLiteral("segredo")); };
    const int permissoes = Janela->Permissoes;
    Janela->TrocarUsuario();
    EXPECT_EQ(Janela->Terminou, 1);
    EXPECT_EQ(Janela->Permissoes, permissoes + 1);
    EXPECT_EQ(Texto("spUsuario"), "Usuário: JOAO (Nome de JOAO)");
}

TEST_F(PrincipalTest, TabsMadeElsewhereAreAdoptedAndPreviewsOpenAsTabs)
{
    // A form put into the area by other code: adopted, listed, with the icon of other forms.
    auto *avulso = new QLabel(QStringLiteral("Consulta"));
    avulso->setWindowTitle(QStringLiteral("Consulta avulsa"));
    // Added straight to the QMdiArea without a call to TFormManager, so being attached afterwards
    // comes from the adoption alone.
    QMdiSubWindow *janela = Janela->AreaMDI()->addSubWindow(avulso);
    janela->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TFormManager::GetInstance()->IsAttached(avulso));
    EXPECT_EQ(EntradasJanela(), QStringList({"1. Consulta avulsa"}));
    EXPECT_EQ(imagem(janela->windowIcon()), imagem(dmControles().FormIcon(TdmControles::fiOther)));

    // A report preview: a tab with the preview icon.
    TReportPreview *preview = TReportPreview::Show(relatorio());
    QCoreApplication::processEvents();
    // Without a parent the preview would be a window of its own and the cast below would have
    // nothing to work on.
    ASSERT_NE(preview->parentWidget(), nullptr);
    auto *aba = qobject_cast<QMdiSubWindow *>(preview->parentWidget());
    ASSERT_NE(aba, nullptr);
    EXPECT_EQ(aba->mdiArea(), Janela->AreaMDI());
    EXPECT_TRUE(TFormManager::GetInstance()->IsAttached(preview));
    EXPECT_EQ(imagem(aba->windowIcon()), imagem(dmControles().FormIcon(TdmControles::fiPrintPreview)));

    // A form of the form manager keeps its one entry.
    AbrirNotas(QStringLiteral("Notas do dia"));
    QCoreApplication::processEvents();
    // Three forms, three entries: the one opened through the form manager lands in the same area
    // but must not be listed a second time by the adoption.
    EXPECT_EQ(EntradasJanela().size(), 3);
    EXPECT_TRUE(Janela->MenuJanela()->menuAction()->isVisible());

    // The window with two tabs, to be looked at.
    janela->close();
    QCoreApplication::processEvents();
    // The first entry leaves a gap: the others keep the numbers 2 and 3 they were given on opening
    // and are not renumbered.
    EXPECT_EQ(EntradasJanela(), QStringList({"2. Contribuintes", "3. Anotações"}));
    Janela->showNormal();
    Janela->resize(1100, 700);
    QCoreApplication::processEvents();
    Janela->grab().save(QDir::temp().filePath(QStringLiteral("tarvik-FPrincipal.png")));
}
