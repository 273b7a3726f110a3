// The update client and its dialog against a loopback update server: the version list and its
// "changelog.ini", the check's answers, the updater download verified by SHA-256 with its notices,
// and the dialog's pages. Also the main window's update hooks and download panes.

#include "SecurityTestSupport.h"
#include "TestHttpServer.h"

#include "DataService.Interfaces.Log.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UAtualizacao.h"
#include "UFAtualizacao.h"
#include "UFPrincipal.h"
#include "UMenuPrincipalWidgets.h"
#include "uGlobalConfig.h"
#include "uShellFormsRegistrar.h"
#include "uShellRegistrar.h"
#include "uUserManager.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// The same path goes into the list's download line and into the server's route, so the two cannot
// drift apart.
const QString atualizacaoCaminhoUpdater = QStringLiteral("/downloads/atualizador-1.36.0.exe");

// Makes the same 200,000 bytes on each call, beginning 7, 38, 69, so that the hash in the list and
// the served body agree without a file on disk. The size leaves room for a transfer in several
// parts.
QByteArray atualizacaoCorpoUpdater()
{
    QByteArray corpo;
    for (int i = 0; i < 200000; ++i)
        corpo.append(static_cast<char>((i * 31 + 7) % 251));
    return corpo;
}

// Lower-case hex, the form in which the list's sha256 line carries the hash.
QString atualizacaoHash(const QByteArray &ACorpo)
{
    return QString::fromLatin1(QCryptographicHash::hash(ACorpo, QCryptographicHash::Sha256).toHex());
}

TTestHttpAnswer atualizacaoTexto(const QByteArray &ACorpo)
{
    TTestHttpAnswer resposta;
    resposta.Body = ACorpo;
    resposta.ContentType = "text/plain; charset=utf-8";
    return resposta;
}

struct TAtualizacaoAviso {
    AMessage Tipo;
    int Percentual;
    QString Texto;
    bool ArquivoExistia;
};

// Records every notice and whether the updater was there when it came.
class TAtualizacaoGravador : public IAtualizadorObserver {
public:
    explicit TAtualizacaoGravador(QString AArquivo) : FArquivo(std::move(AArquivo)) {}
    void Notify(AMessage AKind, int APercent, const QString &AText, double) override
    {
        // The disk is looked at inside the callback; once the wait is over the file would be there
        // and nothing could be said about earlier notices.
        Avisos.push_back({AKind, APercent, AText, QFile::exists(FArquivo)});
    }
    // Looks at the last notice alone. Clearing Avisos makes it false again, which lets one
    // recorder wait for a second download.
    bool Terminou() const { return !Avisos.empty() && (Avisos.back().Tipo == taEnd || Avisos.back().Tipo == taError); }
    std::vector<TAtualizacaoAviso> Avisos;

private:
    QString FArquivo;
};

// The dialog with the start of the updater and the end of the program played here.
class TFAtualizacaoTeste : public TFAtualizacao {
public:
    using TFAtualizacao::TFAtualizacao;
    QStringList Iniciados;
    int Terminou = 0;

protected:
    // Records the path and answers true, as a successful start would, so that the dialog goes on
    // to end the program without a process being launched.
    bool IniciarAtualizador(const QString &AArquivo) override
    {
        Iniciados << AArquivo;
        return true;
    }
    void TerminarAplicacao() override { ++Terminou; }
};

class AtualizacaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Pasta.isValid());
        // The client fetches from the loopback server and keeps its changelog and updater in the
        // temporary folder.
        Cliente = std::make_unique<TAtualizacao>(Servidor.Url(), Pasta.path());
    }

    // The list with the newest updater's address and hash.
    QByteArray ListaComUpdater(const QString &AHash) const
    {
        // Newest version first, with notes divided by '|'. The program in use is 1.34.0, so the
        // two sections above it are new, and the newest alone carries an address and a hash.
        return QStringLiteral("[1.36.0]\ndata=10/12/2026\nnovidades=Nova emissão de DAM|Correção no cálculo\n"
                              "download=%1\nsha256=%2\n\n[1.35.0]\ndata=01/11/2026\nnovidades=Ajustes\n\n"
                              "[1.34.0]\ndata=01/10/2026\nnovidades=Antiga\n")
            .arg(Servidor.Url(atualizacaoCaminhoUpdater), AHash)
            .toUtf8();
    }
    void ServirLista(const QByteArray &ALista)
    {
        // Setting the answer again replaces the earlier one, which lets a test change the list
        // halfway.
        Servidor.ResponderCaminho(TAtualizacao::CaminhoLista, atualizacaoTexto(ALista));
    }
    // The parts and the pause stretch the transfer, about 300 ms with 8 parts 40 ms apart, so that
    // progress can be seen. ASemTamanho leaves out Content-Length, and with it the total needed
    // for a percentage.
    void ServirUpdater(const QByteArray &ACorpo, int APartes = 8, int AIntervaloMs = 40, bool ASemTamanho = false)
    {
        TTestHttpAnswer resposta = atualizacaoTexto(ACorpo);
        resposta.ContentType = "application/octet-stream";
        resposta.Partes = APartes;
        resposta.IntervaloPartesMs = AIntervaloMs;
        resposta.SemContentLength = ASemTamanho;
        Servidor.ResponderCaminho(atualizacaoCaminhoUpdater, resposta);
    }
    // Method and path must both match, which tells a HEAD for the updater from its download.
    int Pedidos(const QString &AMetodo, const QString &ACaminho) const
    {
        int total = 0;
        for (const TTestHttpRequest &pedido : Servidor.Requisicoes())
            total += pedido.Method == AMetodo && pedido.Path == ACaminho ? 1 : 0;
        return total;
    }
    // Runs a check and waits for its answer.
    struct TResultado {
        // Tells "no answer yet" from an answer whose other flags are all false.
        bool Respondeu = false;
        bool Nova = false;
        bool Erro = false;
        bool ComLista = false;
    };
    TResultado Verificar()
    {
        TResultado resultado;
        // The list pointer is tested for null here and not kept; tests that need the versions ask
        // the client for them.
        Cliente->VerifyNewVersion([&](bool ANova, const QList<RVersion> *ALista, bool AErro) {
            resultado = {true, ANova, AErro, ALista != nullptr};
        });
        // The answer comes asynchronously, and qWaitFor() runs the event loop that delivers it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return resultado.Respondeu; }, 10000));
        return resultado;
    }
    // Sorted by name, so a test can compare the whole folder and notice a leftover partial file.
    QStringList ArquivosDaPasta() const { return QDir(Pasta.path()).entryList(QDir::Files, QDir::Name); }

    // Members are destroyed in reverse order: the client goes first, while the folder and the
    // server it uses still exist.
    TTestHttpServer Servidor;
    QTemporaryDir Pasta;
    std::unique_ptr<TAtualizacao> Cliente;
};

TEST_F(AtualizacaoTest, ListaQueComecaPelaVersaoEmUsoNaoTrazNovidadeEGuardaOChangelogComoVeio)
{
    // The CRLF line ends are deliberate: the changelog must be saved byte for byte, without
    // converting them.
    const QByteArray lista = "[1.34.0]\r\ndata=01/10/2026\r\nnovidades=Atual\r\n\r\n[1.33.0]\r\ndata=01/09/2026\r\n";
    ServirLista(lista);
    QFile antigo(Cliente->ArquivoChangelog());
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    // The old file is longer than parts of the new list and has other content, so text surviving
    // from it would break the comparison below.
    antigo.write("[9.9.9]\ndata=velho\nnovidades=um texto bem mais longo que a lista nova\n");
    antigo.close();

    const TResultado resultado = Verificar();
    EXPECT_FALSE(resultado.Nova);
    EXPECT_FALSE(resultado.Erro);
    EXPECT_TRUE(resultado.ComLista);
    // With nothing new, LastVersions() still has one entry, version 0.0.0 without a date. A
    // non-empty list therefore does not mean that there is an update.
    ASSERT_EQ(Cliente->LastVersions().size(), 1);
    EXPECT_EQ(Cliente->LastVersion().versao, QStringLiteral("0.0.0"));
    EXPECT_TRUE(Cliente->LastVersion().data.isEmpty());

    QFile changelog(Cliente->ArquivoChangelog());
    ASSERT_TRUE(changelog.open(QIODevice::ReadOnly));
    EXPECT_EQ(changelog.readAll(), lista);
    const auto pedidos = Servidor.Requisicoes();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.at(0).Method, QStringLiteral("GET"));
    EXPECT_EQ(pedidos.at(0).Path, QStringLiteral("/atualizacoes/klv27r.txt"));
    // The header asks caches on the way not to hand out an old list.
    EXPECT_EQ(pedidos.at(0).Headers.value(QStringLiteral("cache-control")), QStringLiteral("no-cache"));

    // Without IniciarComNovaVersao the dialog makes its own check when shown, so its page has to
    // be waited for.
    TFAtualizacao dialogo(nullptr, Cliente.get());
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo.PaginaAtual() == QStringLiteral("concluido"); }, 10000));
    EXPECT_EQ(dialogo.lb_texto_concluido->text(), QStringLiteral("O KLV está atualizado."));
    EXPECT_EQ(dialogo.lb_texto_concluido2->text(), QStringLiteral("Versão 1.34.0 é a mais recente disponível."));
    EXPECT_FALSE(dialogo.bt_instalar->isVisibleTo(&dialogo));
    EXPECT_EQ(dialogo.bt_continuar->text(), QStringLiteral("Cancelar o download [ESC]"));
}

TEST_F(AtualizacaoTest, DuasVersoesNovasSemAVersaoEmUsoMostramAsNotasDeAmbasNaOrdemDoArquivo)
{
    ServirLista(QStringLiteral("[1.36.0]\ndata=10/12/2026\nnovidades=a|b\ndownload=https://exemplo/a.exe\n\n"
                               "[1.35.0]\ndata=01/11/2026\nnovidades=Correção de cálculo| Emissão em lote|"
                               "Relatório\n")
                    .toUtf8());
    // The version in use is not in the list, so reading runs to the end and both sections count as
    // new. The first one is what LastVersion() answers.
    const TResultado resultado = Verificar();
    EXPECT_TRUE(resultado.Nova);
    EXPECT_FALSE(resultado.Erro);
    ASSERT_EQ(Cliente->LastVersions().size(), 2);
    EXPECT_EQ(Cliente->LastVersion().versao, QStringLiteral("1.36.0"));
    EXPECT_EQ(Cliente->LastVersion().link_download, QStringLiteral("https://exemplo/a.exe"));

    TFAtualizacao dialogo(nullptr, Cliente.get());
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo.PaginaAtual() == QStringLiteral("nova_versao"); }, 10000));
    EXPECT_EQ(dialogo.lb_nova_versao1->text(),
              QStringLiteral("O KLV 1.36.0 está agora disponível (você tem a versão 1.34.0)."));
    // Each note gets three spaces in front and ';' behind, the last one '.'. Spaces around '|' are
    // dropped: "| Emissão em lote|" becomes "   Emissão em lote;".
    EXPECT_EQ(dialogo.memo_notas->toPlainText(),
              QStringLiteral("Versão 1.36.0 lançada em 10/12/2026:\n   a;\n   b.\n"
                             "Versão 1.35.0 lançada em 01/11/2026:\n   Correção de cálculo;\n   Emissão em lote;\n"
                             "   Relatório."));
    EXPECT_TRUE(dialogo.memo_notas->isReadOnly());
}

TEST_F(AtualizacaoTest, UpdaterQueConfereChegaComProgressoESoApareceAoFim)
{
    const QByteArray corpo = atualizacaoCorpoUpdater();
    ServirLista(ListaComUpdater(atualizacaoHash(corpo)));
    ServirUpdater(corpo);
    TAtualizacaoGravador gravador(Cliente->ArquivoAtualizador());
    Cliente->AddObserver(&gravador);
    Cliente->AddObserver(&gravador); // once only

    Cliente->DownloadNewVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gravador.Terminou(); }, 15000));

    // At least a begin, one progress notice and an end.
    ASSERT_GE(gravador.Avisos.size(), 3u);
    EXPECT_EQ(gravador.Avisos.front().Tipo, taBegin);
    EXPECT_EQ(gravador.Avisos.front().Percentual, 0);
    EXPECT_EQ(gravador.Avisos.back().Tipo, taEnd);
    EXPECT_EQ(gravador.Avisos.back().Percentual, 100);
    EXPECT_TRUE(gravador.Avisos.back().ArquivoExistia);
    int anterior = 0;
    bool parcial = false;
    // Leaves out the first and last notices. Between them the percentage may not go back, and the
    // updater may not yet exist under its final name, so an unfinished transfer cannot be taken
    // for a complete updater.
    for (size_t i = 1; i + 1 < gravador.Avisos.size(); ++i) {
        const TAtualizacaoAviso &aviso = gravador.Avisos.at(i);
        EXPECT_EQ(aviso.Tipo, taDownloading);
        EXPECT_GE(aviso.Percentual, anterior);
        EXPECT_FALSE(aviso.ArquivoExistia) << "the updater is there before the transfer ends";
        parcial = parcial || (aviso.Percentual > 0 && aviso.Percentual < 100);
        anterior = aviso.Percentual;
    }
    // Some notice must lie strictly between 0 and 100; a jump from 0 straight to 100 would fail.
    // This relies on the body being served in parts with pauses.
    EXPECT_TRUE(parcial);
    EXPECT_EQ(Cliente->FileSize(), corpo.size());
    EXPECT_FALSE(Cliente->Downloading());
    EXPECT_FALSE(Cliente->Error());
    EXPECT_EQ(atualizacaoHash([&] {
                  QFile f(Cliente->ArquivoAtualizador());
                  f.open(QIODevice::ReadOnly);
                  return f.readAll();
              }()),
              atualizacaoHash(corpo));
    EXPECT_TRUE(Cliente->AtualizadorVerificado());
    // The exact list of files shows that nothing temporary is left beside the updater and the
    // changelog.
    EXPECT_EQ(ArquivosDaPasta(), (QStringList{QStringLiteral("atualizador.exe"), QStringLiteral("changelog.ini")}));
    EXPECT_EQ(Pedidos(QStringLiteral("HEAD"), atualizacaoCaminhoUpdater), 1);
    EXPECT_EQ(Pedidos(QStringLiteral("GET"), atualizacaoCaminhoUpdater), 1);
}

TEST_F(AtualizacaoTest, UpdaterAlteradoOuSemHashERecusadoSemDeixarArquivo)
{
    const QByteArray corpo = atualizacaoCorpoUpdater();
    QByteArray alterado = corpo;
    // Flips one bit of byte 1000. The size stays the same, so the hash is what has to find the
    // change.
    alterado[1000] = static_cast<char>(alterado.at(1000) ^ 0x01);
    struct TCaso {
        const char *Nome;
        QByteArray Lista;
    };
    // The first list carries the hash of the unchanged body while the server sends the changed
    // one. The second has no hash at all, which must lead to refusal and not to skipping the
    // check.
    const TCaso casos[] = {
        {"one byte changed", ListaComUpdater(atualizacaoHash(corpo))},
        {"no sha256", QStringLiteral("[1.36.0]\ndata=x\nnovidades=a\ndownload=%1\n").arg(Servidor.Url(atualizacaoCaminhoUpdater)).toUtf8()},
    };
    ServirUpdater(alterado, 2, 0);
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(caso.Nome);
        ServirLista(caso.Lista);
        TAtualizacaoGravador gravador(Cliente->ArquivoAtualizador());
        Cliente->AddObserver(&gravador);
        Cliente->DownloadNewVersion();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gravador.Terminou(); }, 15000));
        // The client keeps a pointer to the observer and outlives this pass of the loop; without
        // the removal the next download would notify a destroyed recorder.
        Cliente->RemoveObserver(&gravador);
        EXPECT_EQ(gravador.Avisos.back().Tipo, taError);
        EXPECT_EQ(gravador.Avisos.back().Texto, QStringLiteral("Atualização recusada: o arquivo baixado não confere."));
        EXPECT_TRUE(Cliente->Error());
        EXPECT_EQ(Cliente->ErrorText(), TAtualizacao::MsgArquivoRecusado);
        EXPECT_FALSE(Cliente->Downloading());
        // The changelog remains because the list itself was read; the refused download is gone.
        EXPECT_EQ(ArquivosDaPasta(), QStringList{QStringLiteral("changelog.ini")});
    }

    // Through the dialog: the error page, no install button.
    ServirLista(ListaComUpdater(atualizacaoHash(corpo)));
    ASSERT_TRUE(Verificar().Nova);
    TFAtualizacao dialogo(nullptr, Cliente.get());
    // The flag makes the dialog open on the result the client already has. That is why a check is
    // run first, and why the page can be tested right after show() without waiting.
    dialogo.IniciarComNovaVersao = true;
    dialogo.show();
    EXPECT_EQ(dialogo.PaginaAtual(), QStringLiteral("nova_versao"));
    dialogo.btDownload->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo.PaginaAtual() == QStringLiteral("erro"); }, 15000));
    EXPECT_EQ(dialogo.lb_texto_erro2->text(), TAtualizacao::MsgArquivoRecusado);
    EXPECT_FALSE(dialogo.bt_instalar->isVisibleTo(&dialogo));
}

TEST_F(AtualizacaoTest, UpdaterJaPresenteQueConfereNaoEBaixadoDeNovo)
{
    const QByteArray corpo = atualizacaoCorpoUpdater();
    ServirLista(ListaComUpdater(atualizacaoHash(corpo)));
    ServirUpdater(corpo);
    QFile presente(Cliente->ArquivoAtualizador());
    ASSERT_TRUE(presente.open(QIODevice::WriteOnly));
    presente.write(corpo);
    presente.close();

    TAtualizacaoGravador gravador(Cliente->ArquivoAtualizador());
    Cliente->AddObserver(&gravador);
    Cliente->DownloadNewVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gravador.Terminou(); }, 15000));
    // A file whose hash matches brings a single end notice, with no begin and no request to the
    // server, not even a HEAD.
    ASSERT_EQ(gravador.Avisos.size(), 1u);
    EXPECT_EQ(gravador.Avisos.at(0).Tipo, taEnd);
    EXPECT_EQ(gravador.Avisos.at(0).Percentual, 100);
    EXPECT_EQ(Pedidos(QStringLiteral("GET"), atualizacaoCaminhoUpdater), 0);
    EXPECT_EQ(Pedidos(QStringLiteral("HEAD"), atualizacaoCaminhoUpdater), 0);

    // One of the same size but another content is fetched again.
    QByteArray outro = corpo;
    // The size is unchanged, so a comparison of sizes alone would wrongly keep this file.
    outro[0] = static_cast<char>(outro.at(0) ^ 0x01);
    ASSERT_TRUE(presente.open(QIODevice::WriteOnly));
    presente.write(outro);
    presente.close();
    // Without clearing, Terminou() would be true at once because of the first download's end
    // notice.
    gravador.Avisos.clear();
    Cliente->DownloadNewVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gravador.Terminou(); }, 15000));
    EXPECT_EQ(gravador.Avisos.back().Tipo, taEnd);
    // The count was 0 after the first call, so this GET belongs to the second.
    EXPECT_EQ(Pedidos(QStringLiteral("GET"), atualizacaoCaminhoUpdater), 1);
    EXPECT_TRUE(Cliente->AtualizadorVerificado());
}

TEST_F(AtualizacaoTest, TamanhoNaoAnunciadoMostraZeroAteOFim)
{
    const QByteArray corpo = atualizacaoCorpoUpdater();
    ServirLista(ListaComUpdater(atualizacaoHash(corpo)));
    // Six parts 30 ms apart and no announced size: there is no total to divide by, so the
    // percentage stays at 0 until the end.
    ServirUpdater(corpo, 6, 30, true);
    TAtualizacaoGravador gravador(Cliente->ArquivoAtualizador());
    Cliente->AddObserver(&gravador);
    Cliente->DownloadNewVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gravador.Terminou(); }, 15000));
    ASSERT_EQ(gravador.Avisos.back().Tipo, taEnd);
    // The last notice is left out; it is the end, already checked above.
    for (size_t i = 0; i + 1 < gravador.Avisos.size(); ++i)
        EXPECT_EQ(gravador.Avisos.at(i).Percentual, 0);
    EXPECT_TRUE(Cliente->AtualizadorVerificado());
}

TEST_F(AtualizacaoTest, ServidorQueNaoRespondeOuCaiNaTransferencia)
{
    int portaFechada = 0;
    {
        // Starting a server and letting it go gives a port on which nothing should be listening,
        // so the connection is refused instead of reaching some other service.
        TTestHttpServer desligado;
        portaFechada = desligado.Port();
    }
    TAtualizacao semServidor(QStringLiteral("http://127.0.0.1:%1").arg(portaFechada), Pasta.path());
    TResultado resultado;
    semServidor.VerifyNewVersion([&](bool ANova, const QList<RVersion> *ALista, bool AErro) {
        resultado = {true, ANova, AErro, ALista != nullptr};
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultado.Respondeu; }, 10000));
    EXPECT_TRUE(resultado.Erro);
    EXPECT_FALSE(resultado.Nova);
    // On failure the callback gets a null list, so a caller has to look at AErro or the pointer
    // before using it.
    EXPECT_FALSE(resultado.ComLista);
    EXPECT_TRUE(semServidor.Error());
    EXPECT_EQ(semServidor.ErrorText(), QStringLiteral("Erro ao estabelecer conexão com o servidor de atualizações."));

    TFAtualizacao dialogo(nullptr, &semServidor);
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo.PaginaAtual() == QStringLiteral("erro"); }, 10000));
    EXPECT_EQ(dialogo.lb_texto_erro2->text(), QStringLiteral("Erro ao estabelecer conexão com o servidor de atualizações."));
    // "Tentar novamente" against a server that now answers.
    ServirLista("[1.34.0]\n");
    TAtualizacao comServidor(Servidor.Url(), Pasta.path());
    TFAtualizacao dialogo2(nullptr, &comServidor);
    dialogo2.show();
    // The bare section of the version in use is enough for this page; no date or notes are needed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo2.PaginaAtual() == QStringLiteral("concluido"); }, 10000));

    // The updater's connection dropped: the download's failure text, no file.
    ServirLista(ListaComUpdater(atualizacaoHash(atualizacaoCorpoUpdater())));
    TTestHttpAnswer caiu;
    caiu.DropConnection = true;
    Servidor.ResponderCaminho(atualizacaoCaminhoUpdater, caiu);
    TAtualizacaoGravador gravador(Cliente->ArquivoAtualizador());
    Cliente->AddObserver(&gravador);
    Cliente->DownloadNewVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gravador.Terminou(); }, 15000));
    EXPECT_EQ(gravador.Avisos.back().Tipo, taError);
    // A failed transfer has its own text, different from the one for a version check that cannot
    // connect.
    EXPECT_EQ(gravador.Avisos.back().Texto, QStringLiteral("Sem comunicação com o servidor de atualização."));
    EXPECT_FALSE(QFile::exists(Cliente->ArquivoAtualizador()));
}

TEST_F(AtualizacaoTest, EnderecosAceitosEServidorNaoConfigurado)
{
    // HTTPS is accepted for the remote host, plain HTTP for the loopback names with or without a
    // port. Other schemes are refused even on loopback, as is an empty address. The HTTP exception
    // is what lets these tests use a local server.
    const struct {
        const char *Endereco;
        bool Aceito;
    } casos[] = {
        {"https://atualiza.exemplo.com.br/atualizacoes/klv27r.txt", true},
        {"http://atualiza.exemplo.com.br/atualizacoes/klv27r.txt", false},
        {"http://127.0.0.1:8080/a", true},
        {"http://localhost/a", true},
        {"ftp://127.0.0.1/a", false},
        {"file:///tmp/a", false},
        {"", false},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(TAtualizacao::EnderecoAceito(QUrl(QString::fromLatin1(caso.Endereco))), caso.Aceito) << caso.Endereco;

    TAtualizacao semEndereco(QString(), Pasta.path());
    EXPECT_FALSE(semEndereco.Configurado());
    TFAtualizacao dialogo(nullptr, &semEndereco);
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo.PaginaAtual() == QStringLiteral("erro"); }, 10000));
    EXPECT_EQ(dialogo.lb_texto_erro2->text(), TAtualizacao::MsgSemServidor);

    TAtualizacao inseguro(QStringLiteral("http://atualiza.exemplo.com.br"), Pasta.path());
    TResultado resultado;
    // A refused address is still reported through the callback, so a waiting dialog gets its
    // answer.
    inseguro.VerifyNewVersion([&](bool, const QList<RVersion> *, bool AErro) { resultado.Respondeu = true; resultado.Erro = AErro; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultado.Respondeu; }, 10000));
    EXPECT_TRUE(resultado.Erro);
    EXPECT_EQ(inseguro.ErrorText(), TAtualizacao::MsgEnderecoInseguro);
    // Neither client got as far as saving a list, so the folder has no changelog.
    EXPECT_TRUE(ArquivosDaPasta().isEmpty());
}

TEST_F(AtualizacaoTest, InstalacaoPerguntaConfereDeNovoEIniciaOAtualizador)
{
    const QByteArray corpo = atualizacaoCorpoUpdater();
    ServirLista(ListaComUpdater(atualizacaoHash(corpo)));
    ServirUpdater(corpo, 2, 0);
    // Takes the place of the message boxes. Each click on the install button asks a question, so
    // its answer has to be queued beforehand.
    TScriptedUserInteraction ui;
    ASSERT_TRUE(Verificar().Nova);
    TFAtualizacaoTeste dialogo(nullptr, Cliente.get());
    dialogo.IniciarComNovaVersao = true;
    dialogo.show();
    dialogo.btDownload->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo.PaginaAtual() == QStringLiteral("concluido"); }, 15000));
    EXPECT_EQ(dialogo.lb_texto_concluido->text(), QStringLiteral("Download concluído!"));
    EXPECT_TRUE(dialogo.lb_texto_concluido2->text().isEmpty());
    ASSERT_TRUE(dialogo.bt_instalar->isVisible());

    // Answering no leaves the updater unstarted.
    ui.AnswerQuestion(false);
    dialogo.bt_instalar->click();
    EXPECT_TRUE(dialogo.Iniciados.isEmpty());

    // Changed after it was received: refused.
    QFile arquivo(Cliente->ArquivoAtualizador());
    ASSERT_TRUE(arquivo.open(QIODevice::Append));
    arquivo.write("x");
    arquivo.close();
    ui.AnswerQuestion(true);
    dialogo.bt_instalar->click();
    EXPECT_TRUE(dialogo.Iniciados.isEmpty());
    // The download had already been verified, yet the file is checked again at the click: the byte
    // added meanwhile changes the hash.
    EXPECT_EQ(ui.Messages().last(), TAtualizacao::MsgArquivoRecusado);

    QFile::remove(Cliente->ArquivoAtualizador());
    ui.AnswerQuestion(true);
    dialogo.bt_instalar->click();
    // A missing file has its own message, apart from the one for a file that does not match.
    EXPECT_EQ(ui.Messages().last(), QStringLiteral("Atualizador não localizado!"));

    // WriteOnly creates the removed file anew, and with the original content the check passes
    // again.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(corpo);
    arquivo.close();
    ui.AnswerQuestion(true);
    dialogo.bt_instalar->click();
    // Exactly one path, so the three earlier clicks started nothing.
    EXPECT_EQ(dialogo.Iniciados, QStringList{Cliente->ArquivoAtualizador()});
    EXPECT_EQ(dialogo.Terminou, 1);
    const auto perguntas = ui.Shown(TScriptedUserInteraction::TKind::Question);
    ASSERT_FALSE(perguntas.empty());
    EXPECT_EQ(perguntas.back().Title, QStringLiteral("Confirmação"));
    EXPECT_EQ(perguntas.back().Text,
              QStringLiteral("Para realizar a atualização, o sistema será fechado.\nDeseja realizar a atualização agora?"));
    EXPECT_EQ(perguntas.back().Default, bYes);
}

TEST_F(AtualizacaoTest, RespostaParaDialogoJaFechadoNaoChegaANinguem)
{
    TTestHttpAnswer lenta = atualizacaoTexto("[1.36.0]\ndata=x\nnovidades=a\n");
    // The delay leaves time to close and delete the dialog while the request is still under way.
    lenta.DelayMs = 300;
    Servidor.ResponderCaminho(TAtualizacao::CaminhoLista, lenta);
    auto *dialogo = new TFAtualizacao(nullptr, Cliente.get());
    dialogo->show();
    EXPECT_EQ(dialogo->PaginaAtual(), QStringLiteral("carregando"));
    dialogo->reject();
    delete dialogo;
    // The client outlives the dialog and still takes in the list, which proves that the answer
    // came after the deletion.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cliente->LastVersion().versao == QStringLiteral("1.36.0"); }, 10000));
    // Gives the event loop a little longer, so that a late call to the deleted dialog would happen
    // within this test.
    QTest::qWait(50);
}

TEST_F(AtualizacaoTest, PaginasDoDialogoEmPng)
{
    const QString destino = qEnvironmentVariable("KLV_TELAS_PNG");
    // Makes pictures for a person to look at and compares nothing, so it is skipped unless a
    // folder is named.
    if (destino.isEmpty())
        GTEST_SKIP() << "KLV_TELAS_PNG names the folder for the pictures";
    ServirLista(QStringLiteral("[1.36.0]\ndata=10/12/2026\nnovidades=Emissão de DAM em lote|Correção no cálculo "
                               "de juros|Novo relatório de arrecadação\n\n[1.35.0]\ndata=01/11/2026\nnovidades=Ajustes\n")
                    .toUtf8());
    ASSERT_TRUE(Verificar().Nova);
    TFAtualizacao dialogo(nullptr, Cliente.get());
    dialogo.IniciarComNovaVersao = true;
    dialogo.show();
    QTest::qWait(50);
    dialogo.grab().save(destino + QStringLiteral("/nova_versao.png"));
    // The notices are sent by hand to bring up the later pages without a transfer.
    dialogo.Notify(taBegin, 0, QString(), 0);
    dialogo.Notify(taDownloading, 42, QString(), 1234.6);
    QTest::qWait(50);
    dialogo.grab().save(destino + QStringLiteral("/baixando.png"));
    dialogo.Notify(taEnd, 100, QString(), 0);
    // Shown by hand, since no updater was downloaded here.
    dialogo.bt_instalar->show();
    QTest::qWait(50);
    dialogo.grab().save(destino + QStringLiteral("/concluido.png"));
    dialogo.Notify(taError, 0, TAtualizacao::MsgErroDownload, 0);
    dialogo.grab().save(destino + QStringLiteral("/erro.png"));
    dialogo.Notebook->setCurrentIndex(0);
    dialogo.grab().save(destino + QStringLiteral("/carregando.png"));
}

TEST(AtualizacaoTextosTest, VelocidadeENotas)
{
    EXPECT_EQ(TTextosAtualizacao::Velocidade(0), QStringLiteral("0 KB/s"));
    // Rounded to a whole number and grouped with a point: 1234.6 becomes 1235 and then "1.235".
    EXPECT_EQ(TTextosAtualizacao::Velocidade(1234.6), QStringLiteral("1.235 KB/s"));
    RVersion v;
    v.versao = QStringLiteral("1.35.0");
    v.data = QStringLiteral("01/11/2026");
    // A text without '|' is a single note and, being the last, ends with a full stop.
    v.changelog = QStringLiteral("único");
    EXPECT_EQ(TTextosAtualizacao::NotasLancamento({v}),
              (QStringList{QStringLiteral("Versão 1.35.0 lançada em 01/11/2026:"), QStringLiteral("   único.")}));
}

// The main window with the end of the program played here, and no automatic backup: a run left
// going when the test ends would outlive the process's last moments.
class TFPrincipalAtualizacaoTeste : public TFPrincipal {
protected:
    void TerminarAplicacao() override {}
    void IniciarBackupAutomatico() override {}
};

} // namespace

class AtualizacaoPrincipalTest : public SecurityDatabaseTest {
protected:
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        InsertGrupo(QStringLiteral("ADMIN"), QStringLiteral("S"));
        InsertUsuario(QStringLiteral("ADMIN"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        // The window is built after the login, so it starts with an administrator as the logged
        // user.
        ASSERT_TRUE(UserManager()->RealizarLogin(QStringLiteral("ADMIN"), QStringLiteral("segredo")));
        ASSERT_TRUE(Pasta.isValid());
        // Made before the window, so that questions asked while it is built or shown already go to
        // the script.
        UI = std::make_unique<TScriptedUserInteraction>();
        Janela = std::make_unique<TFPrincipalAtualizacaoTeste>();
        Janela->show();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window goes first, while the interaction and the database it
        // may use are still there.
        Janela.reset();
        UI.reset();
        SecurityDatabaseTest::TearDown();
    }
    // Runs AAcao and answers the page of the update dialog it opened modally ("" when none).
    QString PaginaDoDialogoAberto(const std::function<void()> &AAcao, const std::function<bool()> &AFim)
    {
        QString pagina;
        // A modal dialog holds AAcao() until it is closed. The timer still ticks in the dialog's
        // own event loop, so it can read the page and close it from there.
        QTimer vigia;
        vigia.setInterval(20);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto *dialogo = qobject_cast<TFAtualizacao *>(QApplication::activeModalWidget())) {
                // The check is still running; a later tick looks again.
                if (dialogo->PaginaAtual() == QStringLiteral("carregando"))
                    return;
                pagina = dialogo->PaginaAtual();
                // KLV_TELAS_PNG names a folder for a picture of the dialog as opened.
                if (const QString destino = qEnvironmentVariable("KLV_TELAS_PNG"); !destino.isEmpty())
                    dialogo->grab().save(destino + QStringLiteral("/aberto_") + pagina + QStringLiteral(".png"));
                // Ends the modal loop, which lets the caller carry on.
                dialogo->reject();
            }
        });
        vigia.start();
        AAcao();
        // A silent check returns before its answer comes, so AFim tells when that answer, or at
        // least the request, has been seen.
        EXPECT_TRUE(QTest::qWaitFor(AFim, 10000));
        // The dialog may open just after AFim holds; 100 ms leaves several 20 ms ticks to notice
        // it.
        QTest::qWait(100);
        return pagina;
    }

    TTestHttpServer Servidor;
    QTemporaryDir Pasta;
    std::unique_ptr<TScriptedUserInteraction> UI;
    std::unique_ptr<TFPrincipalAtualizacaoTeste> Janela;
};

TEST_F(AtualizacaoPrincipalTest, VerificacaoSilenciosaSoAbreODialogoComVersaoNova)
{
    auto *menu = Janela->findChild<QAction *>(QStringLiteral("MenuAtualizacao"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    auto *botao = Janela->RzToolbar2()->findChild<QObject *>(QStringLiteral("btAtualizacao"));
    ASSERT_NE(botao, nullptr);
    EXPECT_TRUE(botao->property("enabled").toBool());

    int portaFechada = 0;
    {
        TTestHttpServer desligado;
        portaFechada = desligado.Port();
    }
    TAtualizacao semServidor(QStringLiteral("http://127.0.0.1:%1").arg(portaFechada), Pasta.path());
    Janela->SetAtualizacao(&semServidor);
    // A silent check that fails opens nothing, so the page comes back empty.
    EXPECT_EQ(PaginaDoDialogoAberto([&] { Janela->Atualizar(true); }, [&] { return semServidor.Error(); }), QString());
    // The manual check shows the failure.
    EXPECT_EQ(PaginaDoDialogoAberto([&] { menu->trigger(); }, [] { return true; }), QStringLiteral("erro"));

    Servidor.ResponderCaminho(TAtualizacao::CaminhoLista, atualizacaoTexto("[1.34.0]\ndata=x\n"));
    TAtualizacao atual(Servidor.Url(), Pasta.path());
    Janela->SetAtualizacao(&atual);
    EXPECT_EQ(PaginaDoDialogoAberto([&] { Janela->Atualizar(true); }, [&] { return Servidor.QtdRequisicoes() == 1; }),
              QString());

    Servidor.ResponderCaminho(TAtualizacao::CaminhoLista, atualizacaoTexto("[1.35.0]\ndata=x\nnovidades=a\n"));
    // The server's count runs on from the previous check, hence 2. It also shows that the same
    // client asks again and does not reuse its first answer.
    EXPECT_EQ(PaginaDoDialogoAberto([&] { Janela->Atualizar(true); }, [&] { return Servidor.QtdRequisicoes() == 2; }),
              QStringLiteral("nova_versao"));
    // The window lives until TearDown, longer than the local clients, so it must let go of the
    // pointer here.
    Janela->SetAtualizacao(nullptr);
}

TEST_F(AtualizacaoPrincipalTest, PaineisDeDownloadDoInicioAoFim)
{
    auto *imagem = Janela->findChild<TPainelStatus *>(QStringLiteral("spAtualizacaoImagem"));
    auto *texto = Janela->findChild<TPainelStatus *>(QStringLiteral("spAtualizacaoTexto"));
    auto *barra = Janela->findChild<QProgressBar *>(QStringLiteral("spAtualizacaoBarra"));
    auto *velocidade = Janela->findChild<TPainelStatus *>(QStringLiteral("spAtualizacaoVelocidade"));
    ASSERT_TRUE(imagem && texto && barra && velocidade);
    // The panes are driven through the observer directly, with no server or download involved.
    IAtualizadorObserver *observador = Janela->ObservadorAtualizacao();
    ASSERT_NE(observador, nullptr);
    EXPECT_FALSE(barra->isVisible());

    // Success and failure must both hide the panes. The second pass also shows that a new begin
    // resets them: the bar goes from 42 back to 0 and the speed to "0 KB/s".
    for (AMessage fim : {taEnd, taError}) {
        observador->Notify(taBegin, 0, QString(), 0);
        for (QWidget *painel : std::initializer_list<QWidget *>{imagem, texto, barra, velocidade})
            EXPECT_TRUE(painel->isVisible());
        EXPECT_EQ(texto->Texto(), QStringLiteral("Baixando atualização:"));
        EXPECT_EQ(velocidade->Texto(), QStringLiteral("0 KB/s"));
        EXPECT_EQ(barra->value(), 0);
        observador->Notify(taDownloading, 42, QString(), 1234.6);
        EXPECT_EQ(barra->value(), 42);
        EXPECT_EQ(velocidade->Texto(), QStringLiteral("1.235 KB/s"));
        if (const QString destino = qEnvironmentVariable("KLV_TELAS_PNG"); !destino.isEmpty() && fim == taEnd) {
            QTest::qWait(50);
            Janela->grab().save(destino + QStringLiteral("/principal_baixando.png"));
        }
        observador->Notify(fim, 100, QString(), 0);
        for (QWidget *painel : std::initializer_list<QWidget *>{imagem, texto, barra, velocidade})
            EXPECT_FALSE(painel->isVisible());
    }
}

TEST_F(AtualizacaoPrincipalTest, LoginComBancoMaisNovoAbreODialogoDeAtualizacao)
{
    // Registers the shell's forms before the manager is asked to open the update dialog.
    RegisterShellForms();
    TUserManager gerente;
    // No update server in the product settings: the dialog says so.
    QString texto;
    // The call below blocks while the dialog is open, so the timer has to read the text and close
    // it.
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto *dialogo = qobject_cast<TFAtualizacao *>(QApplication::activeModalWidget()))
            if (dialogo->PaginaAtual() == QStringLiteral("erro")) {
                texto = dialogo->lb_texto_erro2->text();
                dialogo->reject();
            }
    });
    vigia.start();
    gerente.MostrarFormAtualizacao();
    EXPECT_EQ(texto, TAtualizacao::MsgSemServidor);
    // The screens are set through a static function and shared by the managers, so they are
    // emptied for the tests that follow.
    TUserManager::DefinirTelas({});
}
