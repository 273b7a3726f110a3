/*
 * Creates, queries and writes off Pix charges by calling a JSON service over HTTP, and keeps the
 * settings those calls need. The settings in force are one process-wide object behind a mutex, and
 * can be read from or written to an INI file whose names and values are encoded. A TPixClient
 * checks the address when it is built; its operations then go through Chamar, which holds the
 * caller in a local event loop until the reply or the deadline. ChamarJson adds the parsing for
 * the operations that answer a TQRCode. Failures of a call end in Falha, which words them for the
 * user and does not return.
 */
#include "UPixService.h"

#include "UMensagemUsuario.h"

#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.Utils.IniFile.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <mutex>

using Tarvik::TEncryptionUtils;

namespace {

// Guards the object behind pixSettingsInForce; take it before calling that function and hold it
// while using the reference.
std::mutex pixSettingsMutex;
TPixSettings &pixSettingsInForce()
{
    static TPixSettings settings;
    return settings;
}

const QString SecaoPix = QStringLiteral("Pix");
const QString ChaveEnderecoBase = QStringLiteral("EnderecoBase");
const QString ChaveToken = QStringLiteral("Token");
const QString ChaveTimeout = QStringLiteral("TimeoutSegundos");

// An unset optional becomes a JSON null, so its key is still sent.
QJsonValue TextoOuNulo(const std::optional<QString> &AValor) { return AValor ? QJsonValue(*AValor) : QJsonValue(); }
QJsonValue InteiroOuNulo(const std::optional<int32_t> &AValor) { return AValor ? QJsonValue(*AValor) : QJsonValue(); }

// Null, a missing key or text that is not a number gives 0. Leading zeros are lost: "01234567890"
// becomes 1234567890, so whoever shows the number has to pad it again.
int64_t Inteiro64(const QJsonValue &AValor)
{
    // Large CPF/CNPJ numbers may come as text.
    return AValor.isString() ? AValor.toString().toLongLong() : AValor.toVariant().toLongLong();
}

bool HostLocal(const QString &AHost)
{
    if (AHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress endereco(AHost);
    return !endereco.isNull() && endereco.isLoopback();
}

// Any name other than the two tested gets the wording of BaixarQRCode, so a new operation needs
// its own case here.
QString NomeDaOperacao(const QString &AOperacao)
{
    if (AOperacao == QLatin1String("CreateQRCode"))
        return QStringLiteral("gerar o QR Code Pix");
    if (AOperacao == QLatin1String("GetQRCode"))
        return QStringLiteral("consultar o QR Code Pix");
    return QStringLiteral("baixar o QR Code Pix");
}

// Being noreturn, it lets callers carry on after a check without a return of their own, so
// ERecusa::Erro must never come back. Both texts go into one arg() call, so a "%1" inside the
// detail is not replaced.
[[noreturn]] void Falha(const QString &AOperacao, const QString &ADetalhe)
{
    ERecusa::Erro(QStringLiteral("Falha ao %1 no serviço Pix: %2").arg(NomeDaOperacao(AOperacao), ADetalhe));
}

// While a call waits: a busy cursor, and the user's input dropped (not queued), so that nothing
// typed or clicked meanwhile reaches a window, now or after the call. Paint, timers and the
// network go on.
class TEsperaSemEntrada : public QObject {
public:
    TEsperaSemEntrada()
    {
        // An application-wide filter and the cursor belong to the main thread. On any other thread
        // this object does nothing, and the user's input is not held back.
        FAtiva = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (!FAtiva)
            return;
        QCoreApplication::instance()->installEventFilter(this);
        // A program without a graphical interface has a QCoreApplication only, and no cursor to
        // change.
        FCursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        if (FCursor)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TEsperaSemEntrada() override
    {
        if (!FAtiva)
            return;
        // Done in the destructor so that an exception also gives the input back. Override cursors
        // are stacked, so each one set needs exactly one restore.
        QCoreApplication::instance()->removeEventFilter(this);
        if (FCursor)
            QGuiApplication::restoreOverrideCursor();
    }

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        // Answering true ends the event's delivery here, which is what drops it; event types not
        // listed reach their objects as usual.
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        // spontaneous() is true for a close that came from the window system. One asked for by the
        // program's own close() goes through.
        case QEvent::Close:
            // The window's close button waits for the call too.
            return AEvent->spontaneous();
        default:
            return false;
        }
    }

private:
    bool FAtiva = false;
    bool FCursor = false;
};

} // namespace

// ---- Objects on the wire ----

QJsonObject TInfoAdicional::ToJson() const
{
    return {{QStringLiteral("CodigoInformacaoAdicional"), CodigoInformacaoAdicional},
            {QStringLiteral("TextoInformacaoAdicional"), TextoInformacaoAdicional}};
}

QJsonObject TEnvioGuiaArrecadacao::ToJson() const
{
    // With no items the list is sent as an empty array, not as null.
    QJsonArray lista;
    for (const TInfoAdicional &item : ListaInformacaoAdicional)
        lista.append(item.ToJson());
    return {{QStringLiteral("IndicadorCodigoBarras"), IndicadorCodigoBarras},
            {QStringLiteral("CodigoGuiaRecebimento"), CodigoGuiaRecebimento},
            {QStringLiteral("EmailDevedor"), TextoOuNulo(EmailDevedor)},
            {QStringLiteral("CodigoPaisTelefoneDevedor"), InteiroOuNulo(CodigoPaisTelefoneDevedor)},
            {QStringLiteral("DddTelefoneDevedor"), InteiroOuNulo(DddTelefoneDevedor)},
            {QStringLiteral("NumeroTelefoneDevedor"), TextoOuNulo(NumeroTelefoneDevedor)},
            {QStringLiteral("CodigoSolicitacaoBancoCentralBrasil"), TextoOuNulo(CodigoSolicitacaoBancoCentralBrasil)},
            {QStringLiteral("DescricaoSolicitacaoPagamento"), DescricaoSolicitacaoPagamento},
            {QStringLiteral("ValorOriginalSolicitacao"), ValorOriginalSolicitacao},
            {QStringLiteral("CpfCnpjDevedor"), CpfCnpjDevedor},
            {QStringLiteral("NomeDevedor"), NomeDevedor},
            {QStringLiteral("QuantidadeSegundoExpiracao"), static_cast<qint64>(QuantidadeSegundoExpiracao)},
            {QStringLiteral("ListaInformacaoAdicional"), lista},
            {QStringLiteral("JsonInfoAdicional"), TextoOuNulo(JsonInfoAdicional)}};
}

// Missing keys are no error: texts stay empty and numbers become 0, as happens with the payer's
// fields when the service sends none.
TQRCode TQRCode::FromJson(const QJsonObject &AJson)
{
    TQRCode qr;
    qr.TimestampCriacaoSolicitacao = AJson.value(QStringLiteral("TimestampCriacaoSolicitacao")).toString();
    qr.EstadoSolicitacao = AJson.value(QStringLiteral("EstadoSolicitacao")).toString();
    qr.CodigoConciliacaoSolicitante = AJson.value(QStringLiteral("CodigoConciliacaoSolicitante")).toString();
    qr.LinkQrCode = AJson.value(QStringLiteral("LinkQrCode")).toString();
    qr.QrCode = AJson.value(QStringLiteral("QrCode")).toString();
    qr.CodigoIdentificadorPagamento = AJson.value(QStringLiteral("CodigoIdentificadorPagamento")).toString();
    qr.ValorPagamento = AJson.value(QStringLiteral("ValorPagamento")).toDouble();
    qr.TimestampPagamento = AJson.value(QStringLiteral("TimestampPagamento")).toString();
    qr.CpfPagador = Inteiro64(AJson.value(QStringLiteral("CpfPagador")));
    qr.CnpjPagador = Inteiro64(AJson.value(QStringLiteral("CnpjPagador")));
    qr.NomeClientePagador = AJson.value(QStringLiteral("NomeClientePagador")).toString();
    qr.TextoInformativoPagador = AJson.value(QStringLiteral("TextoInformativoPagador")).toString();
    return qr;
}

// ---- Settings ----

TPixSettings PixSettings()
{
    // The returned copy is made while the lock is held, so a caller never sees settings half
    // replaced by SetPixSettings.
    std::lock_guard lock(pixSettingsMutex);
    return pixSettingsInForce();
}

void SetPixSettings(const TPixSettings &ASettings)
{
    std::lock_guard lock(pixSettingsMutex);
    pixSettingsInForce() = ASettings;
}

TPixSettings LerPixSettings(const Tarvik::TIniFile &AIni)
{
    TPixSettings settings;
    // Section and key names are stored encoded too, so finding them depends on Encode giving the
    // same text for the same name each time.
    const QString secao = TEncryptionUtils::Encode(SecaoPix);
    const auto ler = [&](const QString &AChave) {
        return TEncryptionUtils::Decode(AIni.ReadString(secao, TEncryptionUtils::Encode(AChave), QString())).trimmed();
    };
    settings.EnderecoBase = ler(ChaveEnderecoBase);
    settings.Token = ler(ChaveToken);
    bool ok = false;
    const int segundos = ler(ChaveTimeout).toInt(&ok);
    // A timeout that is absent, not a number, zero or negative leaves the default of TPixSettings
    // in place; "30" gives 30000 ms.
    if (ok && segundos > 0)
        settings.TimeoutMs = segundos * 1000;
    return settings;
}

void GravarPixSettings(Tarvik::TIniFile &AIni, const TPixSettings &ASettings)
{
    const QString secao = TEncryptionUtils::Encode(SecaoPix);
    const auto gravar = [&](const QString &AChave, const QString &AValor) {
        AIni.WriteString(secao, TEncryptionUtils::Encode(AChave), TEncryptionUtils::Encode(AValor));
    };
    gravar(ChaveEnderecoBase, ASettings.EnderecoBase);
    gravar(ChaveToken, ASettings.Token);
    // Stored in whole seconds: 2500 ms is written as 2 and read back as 2000. Anything under 1000
    // ms is written as 0, which LerPixSettings passes over in favour of the default.
    gravar(ChaveTimeout, QString::number(ASettings.TimeoutMs / 1000));
}

// ---- Client ----

const QString TPixClient::SemEnderecoMsg = QStringLiteral(
    "O endereço do serviço Pix não está configurado (seção \"Pix\" do arquivo de configuração). "
    "Cobrança Pix não realizada!");

// Checks the address up front, so a wrong configuration is refused with its own message before any
// request is made. An empty address is tested first because it means "not configured" rather than
// "invalid".
TPixClient::TPixClient(const TPixSettings &ASettings) : FSettings(ASettings)
{
    if (FSettings.EnderecoBase.trimmed().isEmpty())
        ERecusa::Aviso(SemEnderecoMsg);
    // The scheme has to be written out: "localhost:8080" parses as a URL whose scheme is
    // "localhost", with no host, and is refused below.
    const QUrl endereco(FSettings.EnderecoBase.trimmed(), QUrl::StrictMode);
    const QString esquema = endereco.scheme().toLower();
    if (!endereco.isValid() || endereco.host().isEmpty() ||
        (esquema != QLatin1String("https") && esquema != QLatin1String("http")))
        ERecusa::Aviso(QStringLiteral("O endereço configurado do serviço Pix não é um endereço http(s) válido. "
                                      "Cobrança Pix não realizada!"));
    // The token must not cross the network in the clear.
    if (esquema == QLatin1String("http") && !HostLocal(endereco.host()))
        ERecusa::Aviso(QStringLiteral("O serviço Pix deve ser acessado por https. Cobrança Pix não realizada!"));
    // Qt may be running without a usable TLS library; this names the cause now instead of leaving
    // it to a failed connection later.
    if (esquema == QLatin1String("https") && !QSslSocket::supportsSsl())
        ERecusa::Erro(QStringLiteral("Este computador não tem suporte a https. Cobrança Pix não realizada!"));
}

// Sends one request and waits for it, answering the raw body. Because a local event loop runs
// meanwhile, timers and other events of the calling thread are handled before it returns, so
// callers must not assume that nothing else has changed.
QByteArray TPixClient::Chamar(const QString &AOperacao, const QByteArray &AMetodo, const QStringList &ASegmentos,
                              const QByteArray &ACorpo)
{
    // The network classes and the event loop need an application object.
    if (!QCoreApplication::instance())
        Falha(AOperacao, QStringLiteral("o programa não está pronto para acessar a rede"));

    // A base ending in "/api" with the segments A and B gives "/api/qrcode/A/B", whether or not
    // the base has a final slash; the chop below takes off the slash left after the last segment.
    QString endereco = FSettings.EnderecoBase.trimmed();
    if (!endereco.endsWith(QLatin1Char('/')))
        endereco += QLatin1Char('/');
    endereco += QStringLiteral("qrcode/");
    // Each value is one path segment, whatever it holds.
    for (const QString &segmento : ASegmentos)
        endereco += QString::fromLatin1(QUrl::toPercentEncoding(segmento)) + QLatin1Char('/');
    endereco.chop(1);

    QNetworkRequest requisicao{QUrl(endereco, QUrl::StrictMode)};
    requisicao.setRawHeader("Authorization", "Bearer " + FSettings.Token.toUtf8());
    requisicao.setRawHeader("Accept", "application/json");
    if (!ACorpo.isEmpty())
        requisicao.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A redirect would carry the token elsewhere: it is an error instead.
    requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Peer verification is set on the request itself, so a change to the default configuration
    // elsewhere cannot switch off the certificate check.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    requisicao.setSslConfiguration(tls);

    // Declared before the reply so that it is destroyed after it; the manager owns its replies,
    // and the reverse order would delete this one twice.
    QNetworkAccessManager rede;
    std::unique_ptr<QNetworkReply> resposta(rede.sendCustomRequest(requisicao, AMetodo, ACorpo));
    bool esgotado = false;
    {
        // Lives only in this block: the cursor and the input are back before any Falha below.
        TEsperaSemEntrada espera;
        QEventLoop laco;
        QObject::connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
        QTimer prazo;
        prazo.setSingleShot(true);
        // abort() makes the reply emit finished, which ends the loop; the flag tells this case
        // apart from other cancelled requests.
        QObject::connect(&prazo, &QTimer::timeout, resposta.get(), [&] {
            esgotado = true;
            resposta->abort();
        });
        // A limit on the whole call, not on silence: a slow reply still arriving when it runs out
        // is aborted too.
        prazo.start(FSettings.TimeoutMs);
        // A reply already finished would not signal again, and the loop would wait for nothing.
        if (!resposta->isFinished())
            laco.exec();
    }

    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError erro = resposta->error();
    // Tested before the status, because the headers may have come in before the abort: the status
    // could then be 200 with only part of the body.
    if (esgotado || erro == QNetworkReply::TimeoutError)
        Falha(AOperacao, QStringLiteral("o serviço não respondeu em %1 segundos").arg(FSettings.TimeoutMs / 1000));
    // Qt also reports an HTTP status such as 404 as a network error. Looking at the status first
    // gives the user the code, and leaves the branch below to requests that got no HTTP answer.
    if (status.isValid()) {
        const int codigo = status.toInt();
        // A redirect such as 302 lands here as well, since it is not followed.
        if (codigo < 200 || codigo > 299)
            Falha(AOperacao, QStringLiteral("o serviço respondeu com o status HTTP %1").arg(codigo));
    } else if (erro != QNetworkReply::NoError) {
        if (erro == QNetworkReply::SslHandshakeFailedError)
            Falha(AOperacao, QStringLiteral("o certificado do servidor não foi aceito (%1)").arg(resposta->errorString()));
        Falha(AOperacao, QStringLiteral("sem comunicação com o servidor (%1)").arg(resposta->errorString()));
    }
    return resposta->readAll();
}

QJsonObject TPixClient::ChamarJson(const QString &AOperacao, const QByteArray &AMetodo, const QStringList &ASegmentos,
                                   const QByteArray &ACorpo)
{
    QJsonParseError erro{};
    const QJsonDocument documento = QJsonDocument::fromJson(Chamar(AOperacao, AMetodo, ASegmentos, ACorpo), &erro);
    // An empty body, or valid JSON that is an array, is refused here; which keys the object holds
    // is not checked.
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        Falha(AOperacao, QStringLiteral("a resposta do serviço não é um QR Code"));
    return documento.object();
}

// The operation's name is also what NomeDaOperacao compares to word an error, so the two must
// change together.
TQRCode TPixClient::CreateQRCode(const QString &Cnpj, const QString &NumeroConvenio, const TEnvioGuiaArrecadacao &Guia)
{
    return TQRCode::FromJson(ChamarJson(QStringLiteral("CreateQRCode"), "POST", {Cnpj, NumeroConvenio},
                                        QJsonDocument(Guia.ToJson()).toJson(QJsonDocument::Compact)));
}

TQRCode TPixClient::GetQRCode(const QString &Cnpj, const QString &NumeroConvenio,
                              const QString &CodigoConciliacaoSolicitante)
{
    return TQRCode::FromJson(
        ChamarJson(QStringLiteral("GetQRCode"), "GET", {Cnpj, NumeroConvenio, CodigoConciliacaoSolicitante}, {}));
}

void TPixClient::BaixarQRCode(const QString &Cnpj, const QString &NumeroConvenio,
                              const QString &CodigoConciliacaoSolicitante, const QString &CpfCnpjDevedor)
{
    const QJsonObject corpo{{QStringLiteral("CpfCnpjDevedor"), CpfCnpjDevedor}};
    // Calls Chamar directly and ignores the body, so an answer that is empty or not JSON is no
    // failure here.
    Chamar(QStringLiteral("BaixarQRCode"), "POST",
           {Cnpj, NumeroConvenio, CodigoConciliacaoSolicitante, QStringLiteral("baixar")},
           QJsonDocument(corpo).toJson(QJsonDocument::Compact));
}
