/*
 * Answers HTTP requests on Poco's server threads with what a test has queued, and keeps a copy of
 * each request. The test's calls and the handlers meet in one TEstado, held by shared pointer and
 * guarded by its mutex. For each request the factory makes a handler, which records the request,
 * picks an answer (by path, then from the script, then the default) and sends it. An answer has to
 * be queued before the client asks, or the default goes out.
 */
#include "TestHttpServer.h"

#include "TestTls.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/StreamCopier.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

TTestHttpAnswer TTestHttpAnswer::Json(const QByteArray &AJson, int AStatus)
{
    TTestHttpAnswer resposta;
    resposta.Status = AStatus;
    resposta.Body = AJson;
    return resposta;
}

TTestHttpAnswer TTestHttpAnswer::Vazia(int AStatus)
{
    TTestHttpAnswer resposta;
    resposta.Status = AStatus;
    resposta.ContentType.clear();
    return resposta;
}

struct TTestHttpServer::TEstado {
    mutable std::mutex Mutex;
    std::deque<TTestHttpAnswer> Roteiro;
    QMap<QString, TTestHttpAnswer> PorCaminho;
    TTestHttpAnswer Padrao = TTestHttpAnswer::Vazia(404);
    QList<TTestHttpRequest> Requisicoes;
};

namespace {

class TTestHttpHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit TTestHttpHandler(std::shared_ptr<TTestHttpServer::TEstado> AEstado) : FEstado(std::move(AEstado)) {}

    void handleRequest(Poco::Net::HTTPServerRequest &request, Poco::Net::HTTPServerResponse &response) override
    {
        TTestHttpRequest gravada;
        gravada.Method = QString::fromStdString(request.getMethod());
        gravada.Path = QString::fromStdString(request.getURI());
        // Lower-case names let a test look a header up however the client spelled it; when a name
        // is repeated, the last value read replaces the earlier ones.
        for (const auto &[nome, valor] : request)
            gravada.Headers.insert(QString::fromStdString(nome).toLower(), QString::fromStdString(valor));
        std::ostringstream corpo;
        Poco::StreamCopier::copyStream(request.stream(), corpo);
        gravada.Body = QByteArray::fromStdString(corpo.str());

        TTestHttpAnswer resposta;
        {
            // Recording and choosing share one lock, so answers leave the script in the order the
            // requests are recorded. The block ends before the delay: a slow answer holds up
            // neither other handlers nor the test's own calls.
            std::lock_guard lock(FEstado->Mutex);
            FEstado->Requisicoes.append(gravada);
            // The query is cut off for the lookup only: "/a?x=1" finds the answer for "/a", while
            // the record keeps the full path.
            const QString caminho = gravada.Path.section(QLatin1Char('?'), 0, 0);
            if (FEstado->PorCaminho.contains(caminho)) {
                resposta = FEstado->PorCaminho.value(caminho);
            } else if (FEstado->Roteiro.empty()) {
                resposta = FEstado->Padrao;
            } else {
                resposta = FEstado->Roteiro.front();
                FEstado->Roteiro.pop_front();
            }
        }
        if (resposta.DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(resposta.DelayMs));
        if (resposta.DropConnection) {
            // The request's interface does not give access to the socket; the implementation class
            // that Poco's server passes does.
            auto &impl = static_cast<Poco::Net::HTTPServerRequestImpl &>(request);
            impl.socket().shutdown();
            impl.socket().close();
            return;
        }
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(resposta.Status));
        if (!resposta.ContentType.isEmpty())
            response.setContentType(resposta.ContentType.toStdString());
        if (resposta.SemContentLength)
            response.setChunkedTransferEncoding(true);
        else
            response.setContentLength(static_cast<std::streamsize>(resposta.Body.size()));
        std::ostream &saida = response.send();
        if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_HEAD)
            return;
        const int partes = std::max(1, resposta.Partes);
        // Rounded up, so that no bytes are left over: 10 bytes in 3 parts give (10 + 2) / 3 = 4,
        // sent as 4, 4 and 2. A short body may take fewer parts than asked: 4 bytes in 3 go as 2
        // and 2. For an empty body the step is 0, but the loop does not start.
        const qsizetype tamanhoParte = (resposta.Body.size() + partes - 1) / partes;
        for (qsizetype inicio = 0; inicio < resposta.Body.size(); inicio += tamanhoParte) {
            saida.write(resposta.Body.constData() + inicio, std::min(tamanhoParte, resposta.Body.size() - inicio));
            // Without the flush the parts could gather in the stream's buffer and the pauses would
            // not reach the client.
            saida.flush();
            if (resposta.IntervaloPartesMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(resposta.IntervaloPartesMs));
        }
    }

private:
    std::shared_ptr<TTestHttpServer::TEstado> FEstado;
};

class TTestHttpFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit TTestHttpFactory(std::shared_ptr<TTestHttpServer::TEstado> AEstado) : FEstado(std::move(AEstado)) {}
    Poco::Net::HTTPRequestHandler *createRequestHandler(const Poco::Net::HTTPServerRequest &) override
    {
        return new TTestHttpHandler(FEstado);
    }

private:
    std::shared_ptr<TTestHttpServer::TEstado> FEstado;
};

// Port 0 lets the system choose a free port. A Poco socket is a handle to a shared implementation,
// so the secure one keeps its TLS when returned as a plain ServerSocket.
Poco::Net::ServerSocket socketDeEscuta(const TTestCertificate *ACertificate)
{
    const Poco::Net::SocketAddress endereco("127.0.0.1", 0);
    if (ACertificate)
        return Poco::Net::SecureServerSocket(endereco, 64, ACertificate->ServerContext());
    return Poco::Net::ServerSocket(endereco);
}

} // namespace

// Socket is declared before Server because Server is built from it, and it stays as the handle
// from which Port() reads the chosen port. Server takes ownership of the factory and the
// parameters.
class TTestHttpServer::TImpl {
public:
    TImpl(const TTestCertificate *ACertificate, const std::shared_ptr<TEstado> &AEstado)
        : Socket(socketDeEscuta(ACertificate)),
          Server(new TTestHttpFactory(AEstado), Socket, new Poco::Net::HTTPServerParams)
    {
        Server.start();
    }
    ~TImpl() { Server.stopAll(true); }

    Poco::Net::ServerSocket Socket;
    Poco::Net::HTTPServer Server;
};

TTestHttpServer::TTestHttpServer(const TTestCertificate *ACertificate)
    : FEstado(std::make_shared<TEstado>()), FImpl(std::make_unique<TImpl>(ACertificate, FEstado)),
      FHttps(ACertificate != nullptr)
{
}

TTestHttpServer::~TTestHttpServer() = default;

int TTestHttpServer::Port() const { return FImpl->Socket.address().port(); }

QString TTestHttpServer::Url(const QString &APath) const
{
    // APath goes in last, so that an escape such as %20 in it is not taken for a place marker by a
    // later arg().
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(FHttps ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(Port())
        .arg(APath);
}

void TTestHttpServer::Responder(const TTestHttpAnswer &AAnswer)
{
    std::lock_guard lock(FEstado->Mutex);
    FEstado->Roteiro.push_back(AAnswer);
}

void TTestHttpServer::ResponderCaminho(const QString &APath, const TTestHttpAnswer &AAnswer)
{
    std::lock_guard lock(FEstado->Mutex);
    FEstado->PorCaminho.insert(APath, AAnswer);
}

void TTestHttpServer::RespostaPadrao(const TTestHttpAnswer &AAnswer)
{
    std::lock_guard lock(FEstado->Mutex);
    FEstado->Padrao = AAnswer;
}

QList<TTestHttpRequest> TTestHttpServer::Requisicoes() const
{
    std::lock_guard lock(FEstado->Mutex);
    return FEstado->Requisicoes;
}

int TTestHttpServer::QtdRequisicoes() const
{
    std::lock_guard lock(FEstado->Mutex);
    return static_cast<int>(FEstado->Requisicoes.size());
}

// The default answer stays too.
void TTestHttpServer::Limpar()
{
    std::lock_guard lock(FEstado->Mutex);
    FEstado->Requisicoes.clear();
    FEstado->Roteiro.clear();
}
