#pragma once
// The remote Pix collection service as the program uses it: the objects that travel (a
// collection request with its additional-information items, and the QR code answered), the
// contract IPixService, its settings (base address and access token) and the client over
// QNetworkAccessManager that speaks JSON to it.
//
// A call waits for its answer with a busy cursor while the windows repaint; user input that
// arrives meanwhile is dropped, so a second click starts no second request. The access token
// goes only into the request's header: never into a log, a message or an error text.

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Tarvik {
class TIniFile;
}

struct TInfoAdicional {
    TInfoAdicional() = default;
    TInfoAdicional(const QString &ACodigoInformacaoAdicional, const QString &ATextoInformacaoAdicional)
        : CodigoInformacaoAdicional(ACodigoInformacaoAdicional), TextoInformacaoAdicional(ATextoInformacaoAdicional)
    {
    }
    QString CodigoInformacaoAdicional;
    QString TextoInformacaoAdicional;

    QJsonObject ToJson() const;
};

// A collection request. The members the program does not fill travel as null.
struct TEnvioGuiaArrecadacao {
    QString IndicadorCodigoBarras;
    QString CodigoGuiaRecebimento;
    std::optional<QString> EmailDevedor;
    std::optional<int32_t> CodigoPaisTelefoneDevedor;
    std::optional<int32_t> DddTelefoneDevedor;
    std::optional<QString> NumeroTelefoneDevedor;
    std::optional<QString> CodigoSolicitacaoBancoCentralBrasil;
    QString DescricaoSolicitacaoPagamento;
    double ValorOriginalSolicitacao = 0;
    QString CpfCnpjDevedor;
    QString NomeDevedor;
    int64_t QuantidadeSegundoExpiracao = 0;
    std::vector<TInfoAdicional> ListaInformacaoAdicional;
    std::optional<QString> JsonInfoAdicional;

    QJsonObject ToJson() const;
};

struct TQRCode {
    QString TimestampCriacaoSolicitacao;
    QString EstadoSolicitacao;
    QString CodigoConciliacaoSolicitante;
    QString LinkQrCode;
    QString QrCode;
    QString CodigoIdentificadorPagamento;
    double ValorPagamento = 0;
    QString TimestampPagamento;
    int64_t CpfPagador = 0;
    int64_t CnpjPagador = 0;
    QString NomeClientePagador;
    QString TextoInformativoPagador;

    static TQRCode FromJson(const QJsonObject &AJson);
};

// Charge states the program acts on.
namespace EstadoQRCode {
inline const QString Ativa = QStringLiteral("ATIVA");
inline const QString Concluida = QStringLiteral("CONCLUIDA");
inline const QString RemovidaPeloUsuarioRecebedor = QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR");
} // namespace EstadoQRCode

class IPixService {
public:
    virtual ~IPixService() = default;
    // POST qrcode/{Cnpj}/{NumeroConvenio}
    virtual TQRCode CreateQRCode(const QString &Cnpj, const QString &NumeroConvenio,
                                 const TEnvioGuiaArrecadacao &Guia) = 0;
    // GET qrcode/{Cnpj}/{NumeroConvenio}/{CodigoConciliacaoSolicitante}
    virtual TQRCode GetQRCode(const QString &Cnpj, const QString &NumeroConvenio,
                              const QString &CodigoConciliacaoSolicitante) = 0;
    // POST qrcode/{Cnpj}/{NumeroConvenio}/{CodigoConciliacaoSolicitante}/baixar
    virtual void BaixarQRCode(const QString &Cnpj, const QString &NumeroConvenio,
                              const QString &CodigoConciliacaoSolicitante, const QString &CpfCnpjDevedor) = 0;
};

// Settings of the desktop's configuration file (section "Pix"); no defaults.
struct TPixSettings {
    // Address of the service, whose path ends in "/pix/": "https:" with a trusted certificate,
    // "http:" only for this machine.
    QString EnderecoBase;
    // Sent as "Authorization: Bearer <token>"; never logged or shown.
    QString Token;
    // How long one call may take.
    int TimeoutMs = 30000;
};

// The settings in force (a copy; safe from any thread).
TPixSettings PixSettings();
void SetPixSettings(const TPixSettings &ASettings);
// Section "Pix" of the configuration file (keys and values scrambled as the rest of the file):
// "EnderecoBase", "Token" and "TimeoutSegundos"; absent keys keep the defaults above.
TPixSettings LerPixSettings(const Tarvik::TIniFile &AIni);
// Writes them into the file's section (the file itself is written by the caller).
void GravarPixSettings(Tarvik::TIniFile &AIni, const TPixSettings &ASettings);

// The client of one operation. Every failure (no address, an address refused, transport error,
// timeout, an HTTP status other than 2xx, an answer that is no JSON object) raises one
// EBusinessException in Portuguese naming the operation and, when there is one, the status.
class TPixClient : public IPixService {
public:
    // Raises at once when the settings have no usable address.
    explicit TPixClient(const TPixSettings &ASettings = PixSettings());

    TQRCode CreateQRCode(const QString &Cnpj, const QString &NumeroConvenio, const TEnvioGuiaArrecadacao &Guia) override;
    TQRCode GetQRCode(const QString &Cnpj, const QString &NumeroConvenio,
                      const QString &CodigoConciliacaoSolicitante) override;
    void BaixarQRCode(const QString &Cnpj, const QString &NumeroConvenio, const QString &CodigoConciliacaoSolicitante,
                      const QString &CpfCnpjDevedor) override;

    // The refusal of a DAM that needs a charge while no address is configured.
    static const QString SemEnderecoMsg;

private:
    // The answer's body; raises as described above.
    QByteArray Chamar(const QString &AOperacao, const QByteArray &AMetodo, const QStringList &ASegmentos,
                      const QByteArray &ACorpo);
    QJsonObject ChamarJson(const QString &AOperacao, const QByteArray &AMetodo, const QStringList &ASegmentos,
                           const QByteArray &ACorpo);

    TPixSettings FSettings;
};
