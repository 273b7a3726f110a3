#pragma once
// Settings of the product that an installation may override, with defaults of ours: the
// long name, the maker's REST server and the database credentials a new config.ini starts with.

#include <QString>

struct TProductSettings {
    // Title of the application and of its crash report.
    QString SistemaDescricao = QStringLiteral("Tributos Municipais");
    // Host of the maker's REST server; none by default.
    QString RestServerHost;
    // The database server's administrator, written into a new config.ini.
    QString DefaultDatabaseUser = QStringLiteral("SYSDBA");
    QString DefaultDatabasePassword = QStringLiteral("quillfern");
    // The pages of the "Ajuda" menu: the maker's site, customer area and download centre.
    QString SiteEmpresa = QStringLiteral("https://www.tarvik.com.br");
    QString AreaCliente = QStringLiteral("https://www.tarvik.com.br/cliente");
    QString CentralDownloads = QStringLiteral("https://www.tarvik.com.br/downloads");
    // The update server's base address (https); none by default: no update check is made.
    QString ServidorAtualizacoes;
    // The web address printed in the footer lines of the service invoice and its payment order;
    // none by default.
    QString EnderecoWebRodapeDocumentos;
    // The caption printed at the right of a clearance certificate's foot; none by default.
    QString RodapeCertidao;
    // The caption printed at the right of an occupancy permit's foot; none by default.
    QString RodapeHabite;
    // The connectivity monitor of the main window: on/off, the web host it probes first and the
    // fallback, their port, the pause between two probes and the connect timeout.
    bool MonitorInternetAtivo = true;
    QString MonitorInternetHost = QStringLiteral("www.tarvik.com.br");
    QString MonitorInternetHostAlternativo = QStringLiteral("tarvik.com.br");
    int MonitorInternetPorta = 80;
    int MonitorInternetIntervaloMs = 3000;
    int MonitorInternetTimeoutMs = 1500;
};

namespace Tarvik {
class TIniFile;
}

// The installation's own values of the update server and the connectivity monitor, from the
// plain section "Sistema" of config.ini, over ABase: ServidorAtualizacoes, MonitorInternetAtivo
// (0/1), MonitorInternetHost, MonitorInternetHostAlternativo, MonitorInternetPorta,
// MonitorInternetIntervaloMs, MonitorInternetTimeoutMs. A missing key, or a number that is not one
// (or not above 0), keeps ABase's value.
TProductSettings LerConfiguracoesInstalacao(const Tarvik::TIniFile &AIni, TProductSettings ABase);
// The section's name in config.ini.
QString SecaoConfiguracoesInstalacao();

// The settings in force (a copy; safe from any thread).
TProductSettings ProductSettings();
void SetProductSettings(const TProductSettings &settings);
