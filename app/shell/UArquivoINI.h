#pragma once
// config.ini (the database connection, every section, key and value scrambled) and profile.ini
// (one section per login), both in the install folder.

#include "Tarvik.Utils.IniFile.h"

#include <QString>

class TArquivoINI {
public:
    // Reads config.ini; a missing file is first written with the defaults, a missing port is
    // added as 3055. A port that is no number raises Tarvik::EConvertError and writes nothing.
    TArquivoINI();

    // Writes the five values and the file.
    void salvar();

    QString HostName;
    QString Folder;
    int Port = 0;
    QString User;
    QString Password;

    static constexpr int DefaultPort = 3055;
    // The database folder of a new configuration: the install folder + "dados/".
    static QString PastaPadrao();

private:
    QString read(const QString &AKey) const;
    void write(const QString &AKey, const QString &AValue);

    Tarvik::TIniFile FIni;
};

class TArquivoINI_Preferencias {
public:
    // Reads the user's section of profile.ini; a missing file is created with the section.
    explicit TArquivoINI_Preferencias(const QString &Usuario);

    // Writes PathUltimoBackup into the user's section and the file.
    void salvar();

    QString PathUltimoBackup;

private:
    QString FUsuario;
    Tarvik::TIniFile FIni;
};
