#include "UAtualizacao.h"

#include "Tarvik.Utils.IniFile.h"
#include "UFuncoes.h"
#include "uProductSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>

const QString TAtualizacao::CaminhoLista = QStringLiteral("/atualizacoes/klv27r.txt");
const QString TAtualizacao::MsgErroConexao =
    QStringLiteral("Erro ao estabelecer conexão com o servidor de atualizações.");
const QString TAtualizacao::MsgErroDownload = QStringLiteral("Sem comunicação com o servidor de atualização.");
const QString TAtualizacao::MsgArquivoRecusado =
    QStringLiteral("Atualização recusada: o arquivo baixado não confere.");
const QString TAtualizacao::MsgSemServidor = QStringLiteral("O servidor de atualizações não está configurado.");
const QString TAtualizacao::MsgEnderecoInseguro =
    QStringLiteral("O endereço do servidor de atualizações precisa usar https.");

namespace {
const QString versaoVazia = QStringLiteral("0.0.0");

bool hashValido(const QString &AHash)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex.match(AHash).hasMatch();
}
} // namespace

QString Sha256Arquivo(const QString &AFileName)
{
    QFile arquivo(AFileName);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&arquivo))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

TAtualizacao::TAtualizacao(const QString &ABaseUrl, const QString &AFolder, QObject *AParent)
    : QObject(AParent), FBaseUrl(ABaseUrl.trimmed()), FFolder(AFolder), FHttp(new QNetworkAccessManager(this))
{
    while (FBaseUrl.endsWith(QLatin1Char('/')))
        FBaseUrl.chop(1);
}

TAtualizacao::~TAtualizacao()
{
    // A transfer cut short leaves no partial updater behind.
    if (FArquivo)
        FArquivo->cancelWriting();
    if (FDownload)
        FDownload->abort();
}

TAtualizacao *TAtualizacao::Instance()
{
    static QPointer<TAtualizacao> instancia;
    if (!instancia)
        instancia = new TAtualizacao(ProductSettings().ServidorAtualizacoes, QCoreApplication::applicationDirPath(),
                                     QCoreApplication::instance());
    return instancia;
}

bool TAtualizacao::EnderecoAceito(const QUrl &AUrl)
{
    if (!AUrl.isValid() || AUrl.host().isEmpty())
        return false;
    const QString esquema = AUrl.scheme().toLower();
    if (esquema == QLatin1String("https"))
        return true;
    const QString host = AUrl.host().toLower();
    return esquema == QLatin1String("http")
           && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

QList<RVersion> TAtualizacao::LerVersoes(const QString &AFileName)
{
    QList<RVersion> versoes;
    try {
        const Tarvik::TIniFile ini(AFileName);
        const QString atual = TFuncoesVersao::VersaoSistema();
        for (const QString &secao : ini.ReadSections()) {
            if (secao.isEmpty())
                continue;
            if (secao == atual)
                break;
            RVersion versao;
            versao.versao = secao;
            versao.data = ini.ReadString(secao, QStringLiteral("data"), QString());
            versao.changelog = ini.ReadString(secao, QStringLiteral("novidades"), QString());
            versao.link_download = ini.ReadString(secao, QStringLiteral("download"), QString());
            versao.sha256 = ini.ReadString(secao, QStringLiteral("sha256"), QString());
            versoes.append(versao);
        }
    } catch (const std::exception &) {
        // A damaged list keeps what was read.
    }
    if (versoes.isEmpty()) {
        RVersion vazia;
        vazia.versao = versaoVazia;
        versoes.append(vazia);
    }
    return versoes;
}

QString TAtualizacao::ArquivoAtualizador() const
{
    return QDir(FFolder).filePath(QStringLiteral("atualizador.exe"));
}

QString TAtualizacao::ArquivoChangelog() const { return QDir(FFolder).filePath(QStringLiteral("changelog.ini")); }

void TAtualizacao::AddObserver(IAtualizadorObserver *AObserver)
{
    if (AObserver && !FObservers.contains(AObserver))
        FObservers.append(AObserver);
}

void TAtualizacao::RemoveObserver(IAtualizadorObserver *AObserver) { FObservers.removeAll(AObserver); }

RVersion TAtualizacao::LastVersion() const
{
    if (FLastVersions.isEmpty()) {
        RVersion vazia;
        vazia.versao = versaoVazia;
        return vazia;
    }
    return FLastVersions.first();
}

QNetworkReply *TAtualizacao::get(const QUrl &AUrl)
{
    QNetworkRequest requisicao(AUrl);
    requisicao.setRawHeader("Cache-Control", "no-cache");
    return FHttp->get(requisicao);
}

void TAtualizacao::buscarLista(const std::function<void(bool)> &AThen)
{
    const QUrl endereco(FBaseUrl + CaminhoLista);
    if (!Configurado() || !EnderecoAceito(endereco)) {
        FErrorText = Configurado() ? MsgEnderecoInseguro : MsgSemServidor;
        QTimer::singleShot(0, this, [AThen] { AThen(false); });
        return;
    }
    QNetworkReply *resposta = get(endereco);
    connect(resposta, &QNetworkReply::finished, this, [this, resposta, AThen] {
        resposta->deleteLater();
        if (resposta->error() != QNetworkReply::NoError) {
            FErrorText = MsgErroConexao;
            AThen(false);
            return;
        }
        const QByteArray lista = resposta->readAll();
        QFile::remove(ArquivoChangelog());
        QFile arquivo(ArquivoChangelog());
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(lista) != lista.size()) {
            FErrorText = MsgErroConexao;
            AThen(false);
            return;
        }
        arquivo.close();
        FLastVersions = LerVersoes(ArquivoChangelog());
        FError = false;
        FErrorText.clear();
        AThen(true);
    });
}

void TAtualizacao::VerifyNewVersion(const TProcVerifyNewVersion &AProc)
{
    const auto responder = [this, AProc](bool AOk) {
        if (!AOk) {
            FError = true;
            if (AProc)
                AProc(false, nullptr, true);
            return;
        }
        bool nova = false;
        try {
            nova = TFuncoesVersao::IsNewVersion(LastVersion().versao);
        } catch (const std::exception &) {
            return; // a version name that is no number: no answer
        }
        if (AProc)
            AProc(nova, &FLastVersions, false);
    };
    // While the updater downloads the list stays as it is.
    if (FDownloading) {
        QTimer::singleShot(0, this, [responder] { responder(true); });
        return;
    }
    buscarLista(responder);
}

void TAtualizacao::DownloadNewVersion()
{
    if (FDownloading)
        return;
    buscarLista([this](bool AOk) {
        if (AOk)
            baixarAtualizador();
        else
            falhaDownload(MsgErroDownload);
    });
}

bool TAtualizacao::AtualizadorVerificado() const
{
    const QString esperado = LastVersion().sha256.toLower();
    return hashValido(esperado) && QFile::exists(ArquivoAtualizador())
           && Sha256Arquivo(ArquivoAtualizador()) == esperado;
}

void TAtualizacao::baixarAtualizador()
{
    const RVersion versao = LastVersion();
    const QUrl endereco(versao.link_download);
    if (versao.versao == versaoVazia || versao.link_download.isEmpty()) {
        falhaDownload(MsgErroDownload);
        return;
    }
    if (!hashValido(versao.sha256)) {
        falhaDownload(MsgArquivoRecusado);
        return;
    }
    if (!EnderecoAceito(endereco)) {
        falhaDownload(MsgEnderecoInseguro);
        return;
    }
    const QString alvo = ArquivoAtualizador();
    if (QFile::exists(alvo)) {
        if (Sha256Arquivo(alvo) == versao.sha256.toLower()) {
            FDownloading = false;
            FError = false;
            FErrorText.clear();
            notificar(taEnd, 100, QString(), 0);
            return;
        }
        QFile::remove(alvo);
    }

    FDownloading = true; // no second download nor list fetch from here on
    QNetworkRequest cabeca(endereco);
    cabeca.setRawHeader("Cache-Control", "no-cache");
    cabeca.setTransferTimeout(5000);
    QNetworkReply *tamanho = FHttp->head(cabeca);
    connect(tamanho, &QNetworkReply::finished, this, [this, tamanho, endereco, alvo] {
        tamanho->deleteLater();
        if (tamanho->error() == QNetworkReply::NoError)
            FFileSize = std::max<qint64>(0, tamanho->header(QNetworkRequest::ContentLengthHeader).toLongLong());

        FArquivo = std::make_unique<QSaveFile>(alvo);
        if (!FArquivo->open(QIODevice::WriteOnly)) {
            FArquivo.reset();
            falhaDownload(MsgErroDownload);
            return;
        }
        FHash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
        FGravacaoFalhou = false;
        FLastWorkCount = 0;
        FLastTicks.start();
        notificar(taBegin, 0, QString(), 0);

        QNetworkRequest requisicao(endereco);
        requisicao.setRawHeader("Cache-Control", "no-cache");
        requisicao.setTransferTimeout(5000);
        FDownload = FHttp->get(requisicao);
        // The size announced by the transfer (the last progress of an unannounced one reports
        // the bytes received as the total, which must not count as announced).
        connect(FDownload, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant tamanho = FDownload ? FDownload->header(QNetworkRequest::ContentLengthHeader) : QVariant();
            if (tamanho.isValid() && tamanho.toLongLong() > 0)
                FFileSize = tamanho.toLongLong();
        });
        connect(FDownload, &QNetworkReply::readyRead, this, &TAtualizacao::receberBytes);
        connect(FDownload, &QNetworkReply::downloadProgress, this, &TAtualizacao::progresso);
        connect(FDownload, &QNetworkReply::finished, this, &TAtualizacao::concluirDownload);
    });
}

void TAtualizacao::receberBytes()
{
    if (!FDownload || !FArquivo)
        return;
    const QByteArray parte = FDownload->readAll();
    FHash->addData(parte);
    if (FArquivo->write(parte) != parte.size())
        FGravacaoFalhou = true;
}

void TAtualizacao::progresso(qint64 AReceived, qint64)
{
    const qint64 decorrido = std::max<qint64>(1, FLastTicks.elapsed());
    const int percentual =
        FFileSize > 0 ? static_cast<int>(std::clamp<qint64>(AReceived * 100 / FFileSize, 0, 100)) : 0;
    const qint64 bytesPorSegundo = (AReceived - FLastWorkCount) * 1000 / decorrido;
    FLastWorkCount = AReceived;
    FLastTicks.restart();
    notificar(taDownloading, percentual, QString(), static_cast<double>(bytesPorSegundo) / 1024.0);
}

void TAtualizacao::concluirDownload()
{
    QNetworkReply *resposta = FDownload;
    if (!resposta)
        return;
    receberBytes();
    resposta->deleteLater();
    FDownload.clear();
    std::unique_ptr<QSaveFile> arquivo = std::move(FArquivo);
    std::unique_ptr<QCryptographicHash> hash = std::move(FHash);

    if (resposta->error() != QNetworkReply::NoError || FGravacaoFalhou) {
        arquivo->cancelWriting();
        arquivo->commit();
        falhaDownload(MsgErroDownload);
        return;
    }
    if (QString::fromLatin1(hash->result().toHex()) != LastVersion().sha256.toLower()) {
        arquivo->cancelWriting();
        arquivo->commit();
        falhaDownload(MsgArquivoRecusado);
        return;
    }
    if (!arquivo->commit()) {
        falhaDownload(MsgErroDownload);
        return;
    }
    FDownloading = false;
    FError = false;
    FErrorText.clear();
    notificar(taEnd, 100, QString(), 0);
}

void TAtualizacao::falhaDownload(const QString &AText)
{
    FDownloading = false;
    FError = true;
    FErrorText = AText;
    notificar(taError, 0, AText, 0);
}

void TAtualizacao::notificar(AMessage AKind, int APercent, const QString &AText, double ASpeed)
{
    // An observer may leave while it is told; the ones that left are not told.
    const QList<IAtualizadorObserver *> observadores = FObservers;
    for (IAtualizadorObserver *observador : observadores)
        if (FObservers.contains(observador))
            observador->Notify(AKind, APercent, AText, ASpeed);
}
