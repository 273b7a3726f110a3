// The twelve registry forms of addresses, property tables and collection tables as their users
// meet them: the real program on a copy of the shared fixture, logged in as "admin" and as
// "caixa" (both holding the tables' keys, neither of them the system user), each form opened
// from its item of the main menu and rendered in browse and insert states.

#include "KlvFixture.h"
#include "TestPictures.h"

#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "TestDatabaseCache.h"
#include "UFCadLogradouros.h"
#include "UMenuPrincipal.h"
#include "UMigrationSupport.h"
#include "uApplicationController.h"
#include "uPrograma.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// One row feeds three places: SetUp builds permission keys from Prefixo, Olhar triggers Item and
// looks for a visible form of class Classe, and the test compares Titulo with the caption it
// found. A new row needs all four values, with an empty string, not null, for a missing prefix,
// since the code reads its first character.
struct TMenuCadastroItem {
    const char *Item;   // the main menu's item
    const char *Classe; // the form it opens
    const char *Titulo; // the form's caption
    const char *Prefixo; // its permission prefix; none for the internal tables
};

// Nine rows carry a prefix and four leave it empty. The empty ones get no keys in SetUp and are
// expected to open as search lists, so the prefix decides both the setup and the expected result.
const TMenuCadastroItem MenuCadastroItens[] = {
    {"abeladeCidades1", "TFCadTICidade", "Cadastro de Cidades", ""},
    {"MenuTipoLogradouro", "TFCadTipoLogradouros", "Cadastro de Tipo de Logradouros", "TAB_TP_LOGR"},
    {"MenuTabelaLogradouros", "TFCadLogradouros", "Cadastro de Logradouros", "TAB_LOGR"},
    {"MenuTabelaBairros", "TFCadBairros", "Tabela de Bairros", "TAB_BAI"},
    {"MenuTabelaLocalizacao", "TFCadFatorLocalizacao", "Cadastro de Fator de Localização", "TAB_LOC"},
    {"MenuIsencoes", "TFCadIsencao", "Cadastro de Isenções", "TAB_ISENCAO"},
    {"MenuMotivoCancelamento", "TFCadMotivoCancelamento", "Cadastro de Motivos de Cancelamento", "TAB_CAN"},
    {"MenuConvenios", "TFCadConvenios", "Tabela de Convênios", "TAB_CONV"},
    {"MenuReceitas", "TFCadReceitas", "Receitas Tributárias", "TAB_REC"},
    {"MenuTabelaBancos", "TFCadBancos", "Tabela de Bancos", "TAB_BANC"},
    {"abelaInternadeSegmentos1", "TFCadTISegmentos", "Tabela de Segmentos", ""},
    {"Valores1", "TFCadTIValores", "Tabela de Valores", ""},
    {"iposdeDAM1", "TFCadTIDAMTipo", "Tipos de DAM", ""},
};

// Looks up a visible top-level window by object name. Null means it is not on screen yet, and the
// driver in Percorrer simply asks again on its next tick.
QWidget *menuCadJanela(const char *nome)
{
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (janela->isVisible() && janela->objectName() == QLatin1String(nome))
            return janela;
    return nullptr;
}

// Climbs from the item through its Pai links and needs every action on the way to be visible. An
// action's own flag says nothing of a hidden menu above it, so checking the item alone would not
// show that a user can reach it.
bool menuCadVisivel(QWidget *principal, const QString &item)
{
    // The climb ends when Item() returns null for the parent's name, which is past the top entry.
    // A name with no definition skips the loop and gives true, so Olhar checks first that the
    // action exists.
    for (const TMenuItemDef *def = TMenuPrincipal::Item(item); def; def = TMenuPrincipal::Item(def->Pai)) {
        const QAction *acao = principal->findChild<QAction *>(def->Nome);
        if (!acao || !acao->isVisible())
            return false;
    }
    return true;
}

// What one run saw of one form.
struct TMenuCadastroVisto {
    // These defaults stand for "not reached": Olhar returns early when an item is missing,
    // disabled, hidden or opens nothing, and the later fields keep them. Linhas starts at -1 so
    // that an unread list differs from an empty one, which gives 0.
    bool Habilitado = false;
    bool Visivel = false;
    bool Aberto = false;
    QString Titulo;
    bool SomenteBusca = false; // no insertion, edition or deletion reachable
    int Linhas = -1;
    QStringList Cidades;       // the streets' CIDADE column
    QString CidadeProposta;    // the streets' new record: IBGE code and the name beside it
};

} // namespace

// Gives the test its own home directory with a database copy, and puts the process-wide settings
// and the environment variable back afterwards.
class CadastrosMenuTest : public ::testing::Test {
protected:
    // The order matters: the home and the core settings come first, then the database copy, then
    // the rows written into it. The permission hashes are thus computed under the same settings
    // the program later runs with.
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        FHomeAnterior = qgetenv("TARVIK_HOME");
        qputenv("TARVIK_HOME", Home.path().toUtf8());
        FConfiguracaoAnterior = CoreSettings();
        // Starts from the current settings so that only the iterations and the salt differ from
        // them.
        TCoreSettings configuracao = FConfiguracaoAnterior;
        configuracao.PasswordIterations = 1000;
        configuracao.PrivateSalt = KlvFixtureSalt();
        SetCoreSettings(configuracao);
        // The folder must exist before the fixture is copied into it.
        QDir().mkpath(QDir(Home.path()).filePath(QStringLiteral("dados")));
        const QString banco = QDir(Home.path()).filePath(QStringLiteral("dados/klv.fdb"));
        CopyKlvFixture(banco);
        const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(banco);
        {
            // The adapter is built on a raw pointer to the connection. The inner block ends its
            // life before the connection is closed and destroyed.
            const IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
            // Both groups hold the keys of the nine tables that have them.
            for (const char *grupo : {"ADMIN", "CAIXA"})
                for (const TMenuCadastroItem &item : MenuCadastroItens)
                    for (const char *acao : {"_MENU", "_INS", "_EDI", "_DEL"})
                        if (*item.Prefixo) {
                            // The id is drawn from the generator before the insert because the
                            // row's hash is computed over id, group and key together.
                            const int id = QueryScalar(adaptador, QStringLiteral("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE")).toInt();
                            // Prefix and action are joined: "TAB_BAI" and "_INS" give
                            // "TAB_BAI_INS". Two groups, nine prefixed tables and four actions
                            // make 72 rows.
                            const QString chave = QLatin1String(item.Prefixo) + QLatin1String(acao);
                            ExecuteSql(adaptador, QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (:ID, :G, :I, :H)"),
                                       {{"ID", id}, {"G", QLatin1String(grupo)}, {"I", chave},
                                        {"H", TSecurityHash::CalcularHashPermissao(id, QLatin1String(grupo), chave)}});
                        }
            // A street of another city, which the municipality's list leaves out.
            ExecuteSql(adaptador, QStringLiteral("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF, CEP) "
                                                 "VALUES (2, '2910800', 'FEIRA DE SANTANA', 'BA', '44000')"));
            // Points to city 2, inserted just above, so the two statements must stay in this
            // order.
            ExecuteSql(adaptador, QStringLiteral("INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, "
                                                 "ID_CIDADE) VALUES (3, 'GETÚLIO VARGAS', 2, 2)"));
            // A backup just made: no automatic backup at show and no reminder on closing.
            ExecuteSql(adaptador, QStringLiteral("INSERT INTO LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, SUBTIPO, HISTORICO) "
                                                 "VALUES (999001, CURRENT_TIMESTAMP, 'admin', 'BACKUP', 'OK', 'feito')"));
        }
        // Closed here so that the setup's connection is gone before the program works on the same
        // file.
        conexao->Close();
    }
    void TearDown() override
    {
        SetCoreSettings(FConfiguracaoAnterior);
        qputenv("TARVIK_HOME", FHomeAnterior);
        // Etapas() gives access to state that lives outside the fixture, so it is emptied here for
        // the next test.
        TApplicationController::Etapas() = {};
    }

    // The program run as the user: each form opened from its menu item, looked at, closed.
    std::map<QString, TMenuCadastroVisto> Percorrer(const QString &usuario, const QString &senha)
    {
        // Created before the program starts, and passed on to Olhar, which scripts the answer to
        // the question asked on cancelling.
        TScriptedUserInteraction interacao;
        std::map<QString, TMenuCadastroVisto> vistos;
        // logado and feito make the login and the tour happen once each. ocupado marks a tour
        // under way, because Olhar runs the event loop itself while it waits for a form.
        bool logado = false, feito = false, ocupado = false;
        QTimer condutor;
        QElapsedTimer tempo;
        tempo.start();
        // ExecutarPrograma does not return until the program ends, so the test acts from this
        // timer, inside the program's own event loop. A tick that finds neither window ready does
        // nothing.
        QObject::connect(&condutor, &QTimer::timeout, [&] {
            if (ocupado)
                return;
            // Two minutes without an end counts as a hang. The test is then failed and the loop
            // left with code 1, instead of blocking the whole test run.
            if (tempo.elapsed() > 120000) {
                ADD_FAILURE() << "o programa não terminou";
                QApplication::closeAllWindows();
                QCoreApplication::exit(1);
                return;
            }
            if (QWidget *login = menuCadJanela("FLogin"); login && !logado) {
                // Set before the click, since the login window may still be visible on the next
                // tick and must not be filled in twice.
                logado = true;
                login->findChild<QLineEdit *>(QStringLiteral("edUsuario"))->setText(usuario);
                login->findChild<QLineEdit *>(QStringLiteral("edSenha"))->setText(senha);
                QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("btEntrar")), Qt::LeftButton);
            } else if (QWidget *principal = menuCadJanela("FPrincipal"); principal && !feito) {
                ocupado = feito = true;
                for (const TMenuCadastroItem &item : MenuCadastroItens)
                    vistos[QLatin1String(item.Classe)] = Olhar(principal, item, usuario, interacao);
                ocupado = false;
                // Queued, so the main window closes after this handler has returned and not in the
                // middle of it.
                QMetaObject::invokeMethod(principal, &QWidget::close, Qt::QueuedConnection);
            }
        });
        condutor.start(50);
        EXPECT_EQ(ExecutarPrograma(), 0);
        // An exit code of 0 alone would also fit a program that ended before its main window was
        // seen.
        EXPECT_TRUE(feito);
        return vistos;
    }

    // Opens one form, records what it shows and closes it again, so that the next item starts from
    // the bare main window. It returns a value, so failures use EXPECT: the ASSERT macros compile
    // only in functions returning void.
    static TMenuCadastroVisto Olhar(QWidget *principal, const TMenuCadastroItem &item, const QString &usuario,
                                   TScriptedUserInteraction &interacao)
    {
        TMenuCadastroVisto visto;
        QAction *acao = principal->findChild<QAction *>(QLatin1String(item.Item));
        if (!acao)
            return visto;
        visto.Habilitado = acao->isEnabled();
        visto.Visivel = menuCadVisivel(principal, QLatin1String(item.Item));
        // Triggering a disabled action does nothing, so there would be no form to look for.
        if (!visto.Habilitado || !visto.Visivel)
            return visto;
        acao->trigger();
        TFTarvikUIBaseCadastro *form = nullptr;
        // Compares the exact class name, because the table holds names and not types. The
        // visibility check passes over a form that was closed but still exists.
        for (auto *candidato : principal->findChildren<TFTarvikUIBaseCadastro *>())
            if (QLatin1String(candidato->metaObject()->className()) == QLatin1String(item.Classe) && candidato->isVisible())
                form = candidato;
        if (!form)
            return visto;
        visto.Aberto = true;
        // The list is loaded after the form appears, so the row count and the picture have to wait
        // for it, at most 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000))
            << item.Classe;
        visto.Titulo = form->Titulo();
        visto.Linhas = form->grid->Model()->rowCount();
        // Both pictures share this stem: "admin-TFCadBairros" gives "admin-TFCadBairros-lista.png"
        // and "admin-TFCadBairros-novo.png".
        const QString base = usuario + QLatin1Char('-') + QLatin1String(item.Classe);
        EXPECT_TRUE(form->grab().save(TestPicturePath(base + QStringLiteral("-lista.png"))));
        // True when each of the three buttons is hidden or disabled; one usable button is enough
        // to make it false. It is read in browse state, before btNovo is clicked below.
        visto.SomenteBusca = !(form->btNovo->isVisible() && form->btNovo->isEnabled()) &&
                             !(form->btEditar->isVisible() && form->btEditar->isEnabled()) &&
                             !(form->btDeletar->isVisible() && form->btDeletar->isEnabled());
        if (auto *ruas = qobject_cast<TFCadLogradouros *>(form)) {
            const int coluna = ruas->view->ColumnByName(QStringLiteral("viewCIDADE"));
            for (int linha = 0; linha < ruas->grid->Model()->rowCount(); ++linha)
                visto.Cidades << ruas->grid->Model()->index(linha, coluna).data().toString();
        }
        // A search list offers no insertion, so it has neither a second picture nor anything to
        // cancel.
        if (!visto.SomenteBusca) {
            form->btNovo->click();
            if (auto *ruas = qobject_cast<TFCadLogradouros *>(form))
                visto.CidadeProposta = ruas->ed_cidade->text() + QLatin1Char(' ') + ruas->lb_cidade->text();
            EXPECT_TRUE(form->grab().save(TestPicturePath(base + QStringLiteral("-novo.png"))));
            // The answer has to be scripted before the click, because the question comes up while
            // the click is being handled.
            interacao.AnswerQuestion(true);
            form->btCancelar->click();
        }
        // The form sits inside an MDI subwindow, so the frame is closed and not just its content.
        if (auto *janela = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
            janela->close();
        QCoreApplication::processEvents();
        return visto;
    }

    QTemporaryDir Home;

private:
    QByteArray FHomeAnterior;
    TCoreSettings FConfiguracaoAnterior;
};

// SetUp runs once, so both users work on the same database copy, one after the other. The second
// run finds the first one's data, which is why Olhar cancels each insertion it starts.
TEST_F(CadastrosMenuTest, EachTableOpensFromItsMenuItemForAdminAndCaixa)
{
    for (const auto &[usuario, senha] : {std::pair{"admin", "admin123"}, std::pair{"caixa", "caixa123"}}) {
        SCOPED_TRACE(usuario);
        const std::map<QString, TMenuCadastroVisto> vistos = Percorrer(QLatin1String(usuario), QLatin1String(senha));
        for (const TMenuCadastroItem &item : MenuCadastroItens) {
            SCOPED_TRACE(item.Classe);
            const auto encontrado = vistos.find(QLatin1String(item.Classe));
            // Stops here if the tour never took place; the empty map would otherwise be
            // dereferenced at its end.
            ASSERT_NE(encontrado, vistos.end());
            const TMenuCadastroVisto &visto = encontrado->second;
            EXPECT_TRUE(visto.Habilitado);
            EXPECT_TRUE(visto.Visivel);
            // Without an open form the fields below hold only their defaults, and comparing them
            // would add noise.
            ASSERT_TRUE(visto.Aberto);
            // Read as UTF-8 because captions such as "Cadastro de Isenções" have accents; the
            // Latin-1 conversion used for the plain ASCII names would garble them.
            EXPECT_EQ(visto.Titulo, QString::fromUtf8(item.Titulo));
            EXPECT_GT(visto.Linhas, 0);
            // Neither user is the system user: the internal tables are search lists.
            EXPECT_EQ(visto.SomenteBusca, !*item.Prefixo);
        }
        const TMenuCadastroVisto &ruas = vistos.at(QStringLiteral("TFCadLogradouros"));
        // The street of FEIRA DE SANTANA added in SetUp must be absent, which leaves the two of
        // SALVADOR.
        EXPECT_EQ(ruas.Cidades, (QStringList{"SALVADOR", "SALVADOR"}));
        EXPECT_EQ(ruas.CidadeProposta, QStringLiteral("2927408 SALVADOR"));
    }
}
