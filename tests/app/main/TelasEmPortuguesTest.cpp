// Qt's own dialogs and the engine's refusals as the user meets them in the real program, in
// Portuguese: the CNAE import's file dialog, and the delete of a district that other records use
// (the question, then the refusal that names what uses it; the engine's text only in the event
// log). Each is saved as a picture.

#include "KlvFixture.h"
#include "TestDatabaseCache.h"
#include "TestPictures.h"

#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.GridView.h"
#include "UMigrationSupport.h"
#include "uApplicationController.h"
#include "uPrograma.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Null when no visible top-level window bears the name. A hidden window counts as absent, so the
// steps below can wait both for a window to appear and for one to be gone.
QWidget *ptJanela(const char *ANome)
{
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (janela->isVisible() && janela->objectName() == QLatin1String(ANome))
            return janela;
    return nullptr;
}

// A missing label gives an empty string, not a crash, and still takes its place in the list that
// the test later reads by position.
QString ptTexto(QWidget *AJanela, const char *AFilho)
{
    const auto *rotulo = AJanela->findChild<QLabel *>(QString::fromLatin1(AFilho));
    return rotulo ? rotulo->text() : QString();
}

} // namespace

// Gives the test a home folder and a database copy of its own. SetUp replaces process-wide state
// (environment variable, core settings) after saving the old values, and TearDown puts them back.
// The folder outlives TearDown, because QTemporaryDir removes it only when the fixture object is
// destroyed.
class TelasEmPortuguesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        FHomeAnterior = qgetenv("TARVIK_HOME");
        qputenv("TARVIK_HOME", Home.path().toUtf8());
        FConfiguracaoAnterior = CoreSettings();
        TCoreSettings configuracao = FConfiguracaoAnterior;
        configuracao.PasswordIterations = 1000;
        configuracao.PrivateSalt = KlvFixtureSalt();
        SetCoreSettings(configuracao);
        QDir().mkpath(QDir(Home.path()).filePath(QStringLiteral("dados")));
        Banco = QDir(Home.path()).filePath(QStringLiteral("dados/klv.fdb"));
        CopyKlvFixture(Banco);
        const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(Banco);
        {
            // The adapter works on the bare pointer that conexao owns, so this block releases it
            // before the connection is closed.
            const IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
            for (const char *chave : {"TAB_BAI_MENU", "TAB_BAI_DEL"}) {
                // The ID is drawn before the insert because the hash is computed from it, the
                // group and the item, and the row must carry those same three values. GEN_ID
                // advances the generator by one and returns the new value: from 40, the two rows
                // would get 41 and 42.
                const int id = QueryScalar(adaptador, QStringLiteral("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE")).toInt();
                ExecuteSql(adaptador, QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (:ID, 'ADMIN', :I, :H)"),
                           {{"ID", id}, {"I", QLatin1String(chave)},
                            {"H", TSecurityHash::CalcularHashPermissao(id, QStringLiteral("ADMIN"), QLatin1String(chave))}});
            }
            // A backup just made: no automatic backup at show and no reminder on closing.
            ExecuteSql(adaptador, QStringLiteral("INSERT INTO LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, SUBTIPO, HISTORICO) "
                                                 "VALUES (999001, CURRENT_TIMESTAMP, 'admin', 'BACKUP', 'OK', 'feito')"));
        }
        conexao->Close();
    }
    void TearDown() override
    {
        SetCoreSettings(FConfiguracaoAnterior);
        qputenv("TARVIK_HOME", FHomeAnterior);
        // Etapas() hands out state that outlives the test, so it is reset to its empty value for
        // whichever test runs next.
        TApplicationController::Etapas() = {};
    }

    QTemporaryDir Home;
    QString Banco;

private:
    QByteArray FHomeAnterior;
    TCoreSettings FConfiguracaoAnterior;
};

// ExecutarPrograma blocks until the program ends, so a timer plays the user from inside its event
// loop. Each tick looks at etapa, acts only if the window that stage waits for is there, and
// otherwise leaves the work to a later tick. Texts are collected on the way and mostly compared
// after the program has returned.
TEST_F(TelasEmPortuguesTest, TheFileDialogAndARefusedDeleteSpeakPortuguese)
{
    // The stages stand in the order of the run. The timeout message prints the number: 3 means the
    // run stopped at Bairros.
    enum TEtapa { Login, Cnae, DialogoArquivo, Bairros, Pergunta, Recusa, Fim } etapa = Login;
    QStringList dialogo;          // the file dialog's labels and buttons
    QString pergunta, recusa;     // the delete's question and refusal
    QElapsedTimer tempo;
    tempo.start();
    QTimer condutor;
    QObject::connect(&condutor, &QTimer::timeout, [&] {
        // Visible dialogs are rejected first so that their modal loops can unwind; only then are
        // the windows closed and the event loop told to exit.
        if (tempo.elapsed() > 60000) {
            ADD_FAILURE() << "o programa não terminou na etapa " << etapa;
            for (QWidget *janela : QApplication::topLevelWidgets())
                if (auto *dialogo = qobject_cast<QDialog *>(janela); dialogo && dialogo->isVisible())
                    dialogo->reject();
            QApplication::closeAllWindows();
            QCoreApplication::exit(1);
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *principal = ptJanela("FPrincipal");
        switch (etapa) {
        case Login:
            // This branch may run on several ticks while the login stays visible. setText replaces
            // the content, so repeating it does not double the text; the stage moves on only once
            // the main window shows.
            if (QWidget *login = ptJanela("FLogin")) {
                login->findChild<QLineEdit *>(QStringLiteral("edUsuario"))->setText(QStringLiteral("admin"));
                login->findChild<QLineEdit *>(QStringLiteral("edSenha"))->setText(QStringLiteral("admin123"));
                QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("btEntrar")), Qt::LeftButton);
            } else if (principal) {
                // The stage changes before the action is queued, so the next tick cannot queue it
                // a second time.
                etapa = Cnae;
                // Tabelas > "Importar CNAE" opens its window modally: triggered from the event loop.
                QTimer::singleShot(0, principal, [principal] {
                    principal->findChild<QAction *>(QStringLiteral("ImportarCNAE1"))->trigger();
                });
            }
            break;
        case Cnae:
            // Being visible is not enough: the window must itself be the active modal one, with no
            // other dialog over it.
            if (QWidget *cnae = ptJanela("FImportaCNAE"); cnae && modal == cnae) {
                etapa = DialogoArquivo;
                // The version first (the window asks for it), then the file.
                QTest::keyClicks(cnae->findChild<QLineEdit *>(QStringLiteral("ed_versao")), QStringLiteral("2.3"));
                // Queued because the file dialog runs a modal loop. Qt does not fire a timer again
                // while its own slot is running, so a direct click here would leave nobody to
                // answer the dialog.
                QTimer::singleShot(0, cnae, [cnae] {
                    QTest::mouseClick(cnae->findChild<QPushButton *>(QStringLiteral("btnArquivo")), Qt::LeftButton);
                });
            }
            break;
        case DialogoArquivo:
            if (auto *arquivo = qobject_cast<QFileDialog *>(modal)) {
                // Processes events for a moment so the dialog can be laid out and painted before
                // the picture.
                QTest::qWait(200);
                EXPECT_TRUE(arquivo->grab().save(TestPicturePath(QStringLiteral("dialogo-arquivo-cnae.png"))));
                // These are the object names inside Qt's own widget dialog. The labels fill
                // positions 0 to 2, and the buttons follow, accepting one first, at 3 and 4.
                dialogo << ptTexto(arquivo, "lookInLabel") << ptTexto(arquivo, "fileNameLabel") << ptTexto(arquivo, "fileTypeLabel");
                for (QAbstractButton *botao : arquivo->findChild<QDialogButtonBox *>()->buttons())
                    dialogo << botao->text();
                arquivo->reject();
                etapa = Bairros;
                // The import window is closed from the event loop, not from inside this callback,
                // and is looked up again then: if it has already gone, the cast gives null and
                // nothing happens.
                QTimer::singleShot(0, [] {
                    if (auto *cnae = qobject_cast<QDialog *>(ptJanela("FImportaCNAE")))
                        cnae->reject();
                });
            }
            break;
        case Bairros:
            if (principal && !modal && !ptJanela("FImportaCNAE")) {
                principal->findChild<QAction *>(QStringLiteral("MenuTabelaBairros"))->trigger();
                auto *form = principal->findChild<TFTarvikUIBaseCadastro *>();
                // A failed ASSERT leaves only this callback, not the test. The stage is still
                // Bairros, so the next tick would try again until the time limit.
                ASSERT_NE(form, nullptr);
                // The list is ready only when loading has ended and it is open; before that the
                // grid may lack the row.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
                // The district "CENTRO", which the fixture's taxpayers and properties use, clicked.
                QTableView *tabela = form->grid->Table();
                QModelIndex centro;
                for (int linha = 0; linha < tabela->model()->rowCount() && !centro.isValid(); ++linha)
                    for (int coluna = 0; coluna < tabela->model()->columnCount(); ++coluna)
                        if (tabela->model()->index(linha, coluna).data().toString() == QLatin1String("CENTRO"))
                            centro = tabela->model()->index(linha, coluna);
                ASSERT_TRUE(centro.isValid());
                // visualRect is in viewport coordinates, so the click goes to the viewport and not
                // to the table.
                QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, tabela->visualRect(centro).center());
                etapa = Pergunta;
                QTimer::singleShot(0, form, [form] { QTest::mouseClick(form->btDeletar, Qt::LeftButton); });
            }
            break;
        case Pergunta:
            if (auto *caixa = qobject_cast<QMessageBox *>(modal)) {
                pergunta = caixa->text();
                // Set before the click, so the next message box to become modal is read as the
                // refusal.
                etapa = Recusa;
                caixa->button(QMessageBox::Yes)->click();
            }
            break;
        case Recusa:
            if (auto *caixa = qobject_cast<QMessageBox *>(modal)) {
                QTest::qWait(100);
                EXPECT_TRUE(caixa->grab().save(TestPicturePath(QStringLiteral("exclusao-recusada.png"))));
                recusa = caixa->text();
                caixa->buttons().value(0)->click();
                etapa = Fim;
                // Queued so this callback returns first; the closing question then opens while the
                // timer can fire and answer it.
                QMetaObject::invokeMethod(principal, &QWidget::close, Qt::QueuedConnection);
            }
            break;
        case Fim:
            // "Deseja fechar o sistema?": yes.
            if (auto *caixa = qobject_cast<QMessageBox *>(modal); caixa && caixa->button(QMessageBox::Yes))
                caixa->button(QMessageBox::Yes)->click();
            break;
        }
    });
    condutor.start(50);
    EXPECT_EQ(ExecutarPrograma(), 0);
    // Fim is reached only after the refusal was read, so an early end of the program fails here.
    EXPECT_EQ(etapa, Fim);

    // Qt's own texts, no longer in English.
    ASSERT_EQ(dialogo.size(), 5) << dialogo.join('|').toStdString();
    // contains compares whole entries, so the mnemonic ampersands must be written as the widgets
    // hold them.
    for (const char *ingles : {"Look in:", "File &name:", "Files of type:", "&Open", "Cancel"})
        EXPECT_FALSE(dialogo.contains(QString::fromLatin1(ingles))) << ingles << ": " << dialogo.join('|').toStdString();
    EXPECT_EQ(dialogo.value(4), QStringLiteral("Cancelar"));

    EXPECT_EQ(pergunta, QStringLiteral("Deletar o registro atual?"));
    // Only the start and end are fixed; the part between them names the records that use the
    // district.
    EXPECT_TRUE(recusa.startsWith(QStringLiteral("Este registro não pode ser excluído nem ter seu código alterado: existem ")))
        << recusa.toStdString();
    EXPECT_TRUE(recusa.endsWith(QStringLiteral(" que o utilizam."))) << recusa.toStdString();
    EXPECT_FALSE(recusa.contains(QStringLiteral("FOREIGN"))) << recusa.toStdString();
    // The engine's own text in the event log, and the district still there.
    const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(Banco);
    {
        const IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
        const QString historico =
            QueryScalar(adaptador, QStringLiteral("SELECT FIRST 1 HISTORICO FROM LOG_GERAL WHERE TIPO = 'BANCO_DADOS' AND SUBTIPO = 'RECUSA'"))
                .toString();
        EXPECT_TRUE(historico.contains(QStringLiteral("violation of FOREIGN KEY constraint"))) << historico.toStdString();
        EXPECT_EQ(QueryScalar(adaptador, QStringLiteral("SELECT COUNT(*) FROM TB_BAIRRO WHERE DESCRICAO = 'CENTRO'")).toInt(), 1);
    }
    conexao->Close();
}
