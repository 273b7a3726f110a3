#pragma once
// The update client: reads the maker's version list, tells whether a newer version exists and
// downloads the updater of the newest one. Everything runs on the main thread over one
// QNetworkAccessManager, so no state is shared with workers.
//
// The updater is only kept when its SHA-256 matches the "sha256" key of its version: it is
// received into a temporary file that replaces "atualizador.exe" only when complete and matching.
// Addresses must be https; plain http is accepted for the loopback host only.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QCryptographicHash;

// One version of the version list.
struct RVersion {
    QString versao;        // the section name
    QString data;          // "data": release date, as written
    QString changelog;     // "novidades": items separated by "|"
    QString link_download; // "download": the updater's address
    QString sha256;        // "sha256": the updater's SHA-256 in hex
};

// The kind of a download notice.
enum AMessage { taBegin = 0, taDownloading = 1, taEnd = 2, taError = 3 };

class IAtualizadorObserver {
public:
    virtual ~IAtualizadorObserver() = default;
    // ASpeed in kilobytes per second; AText is the error text of taError.
    virtual void Notify(AMessage AKind, int APercent, const QString &AText, double ASpeed) = 0;
};

// The version list could not be fetched.
class EConexaoInternet : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The result of a check: a newer version exists, the list (nullptr after an error), error.
using TProcVerifyNewVersion = std::function<void(bool ANewVersion, const QList<RVersion> *AVersions, bool AError)>;

class TAtualizacao : public QObject {
    Q_OBJECT
public:
    static const QString CaminhoLista;       // "/atualizacoes/klv27r.txt"
    static const QString MsgErroConexao;     // the version list could not be fetched
    static const QString MsgErroDownload;    // the updater could not be downloaded
    static const QString MsgArquivoRecusado; // the updater does not match its hash
    static const QString MsgSemServidor;     // no update server configured
    static const QString MsgEnderecoInseguro; // an update address that is not https

    // ABaseUrl: the update server ("https://host"); AFolder: where "changelog.ini" and the
    // updater are kept (the executable's folder).
    TAtualizacao(const QString &ABaseUrl, const QString &AFolder, QObject *AParent = nullptr);
    ~TAtualizacao() override;

    // The process's instance, made on first use from the product settings and the executable's
    // folder; it lives as long as the application object.
    static TAtualizacao *Instance();

    // True when ABaseUrl may be used: https, or http to the loopback host.
    static bool EnderecoAceito(const QUrl &AUrl);
    // Parses a version list kept in AFileName: the sections before the running version's, in
    // file order; "0.0.0" alone when there is none.
    static QList<RVersion> LerVersoes(const QString &AFileName);

    bool Configurado() const { return !FBaseUrl.isEmpty(); }
    QString PastaExecutavel() const { return FFolder; }
    QString ArquivoAtualizador() const;
    QString ArquivoChangelog() const;

    void AddObserver(IAtualizadorObserver *AObserver);
    void RemoveObserver(IAtualizadorObserver *AObserver);

    // Fetches the version list and calls AProc with the result, on the main thread, later.
    void VerifyNewVersion(const TProcVerifyNewVersion &AProc);
    // Fetches the list and downloads the newest updater; the observers hear its progress.
    void DownloadNewVersion();
    // True when the updater is there and its hash matches the newest version's.
    bool AtualizadorVerificado() const;

    // The versions newer than this build's, newest first, as of the last fetch.
    const QList<RVersion> &LastVersions() const { return FLastVersions; }
    RVersion LastVersion() const;
    qint64 FileSize() const { return FFileSize; }
    bool Downloading() const { return FDownloading; }
    bool Error() const { return FError; }
    QString ErrorText() const { return FErrorText; }

private:
    QNetworkReply *get(const QUrl &AUrl);
    // Fetches the list into "changelog.ini" and parses it; AThen(true) on success.
    void buscarLista(const std::function<void(bool)> &AThen);
    void baixarAtualizador();
    void receberBytes();
    void progresso(qint64 AReceived, qint64 ATotal);
    void concluirDownload();
    void falhaDownload(const QString &AText);
    void notificar(AMessage AKind, int APercent, const QString &AText, double ASpeed);

    QString FBaseUrl;
    QString FFolder;
    QNetworkAccessManager *FHttp;
    QList<IAtualizadorObserver *> FObservers;
    QList<RVersion> FLastVersions;
    bool FDownloading = false;
    bool FError = false;
    QString FErrorText;
    qint64 FFileSize = 0;
    qint64 FLastWorkCount = 0;
    QElapsedTimer FLastTicks;
    QPointer<QNetworkReply> FDownload;
    std::unique_ptr<QSaveFile> FArquivo;
    std::unique_ptr<QCryptographicHash> FHash;
    bool FGravacaoFalhou = false;
};

// SHA-256 of a file in lower-case hex; empty when it cannot be read.
QString Sha256Arquivo(const QString &AFileName);
