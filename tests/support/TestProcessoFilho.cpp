/*
 * Starts the running test program again with a filter for one test, waits up to 120 seconds and
 * returns its exit code and its output, standard error included.
 */
#include "TestProcessoFilho.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

TResultadoFilho ExecutarTesteFilho(const QString &teste, const QMap<QString, QString> &ambiente)
{
    TResultadoFilho resultado;
    QTemporaryDir travas;
    if (!travas.isValid())
        return resultado;
    QProcessEnvironment variaveis = QProcessEnvironment::systemEnvironment();
    variaveis.insert("FIREBIRD_LOCK", travas.path());
    // Set last, so the caller's variables win over the inherited ones and over FIREBIRD_LOCK.
    for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
        variaveis.insert(it.key(), it.value());
    QProcess filho;
    filho.setProcessEnvironment(variaveis);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + teste});
    resultado.Terminou = filho.waitForFinished(120000);
    resultado.CodigoSaida = filho.exitCode();
    resultado.Saida = filho.readAll();
    return resultado;
}
