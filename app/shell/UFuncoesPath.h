#pragma once
// The database file's path from config.ini.

#include <QString>

class TFuncoesPath {
public:
    // Folder of config.ini followed by ABanco in lower case (with ABancoSistema, the folder above
    // it), always ending in ".fdb"; a folder written with "/" gives a path that starts with "/".
    // An empty Folder raises EConnection: the configuration must be completed first.
    static QString getConnectionUrl(const QString &ABanco, bool ABancoSistema);
    // The folder above a folder path, with a trailing separator; empty for a single piece.
    static QString PastaAnterior(const QString &path);
};
