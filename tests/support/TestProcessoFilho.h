#pragma once
// Runs one test of the current test program as a child process, for the tests that kill a run
// halfway and then check what it left in the database file.

#include <QByteArray>
#include <QMap>
#include <QString>

struct TResultadoFilho {
    bool Terminou = false;
    int CodigoSaida = -1;
    QByteArray Saida;
};

// Starts this program with only the given test selected and the given variables added to the
// environment, and waits for it. The child keeps the embedded engine's lock files in a folder of
// its own: a process killed while holding one of their mutexes would otherwise stall every
// Firebird process on the machine.
TResultadoFilho ExecutarTesteFilho(const QString &teste, const QMap<QString, QString> &ambiente);
