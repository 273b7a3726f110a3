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
};

// The settings in force (a copy; safe from any thread).
TProductSettings ProductSettings();
void SetProductSettings(const TProductSettings &settings);
