#include "Modulos.Registro.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Server.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <csignal>
#include <cstdio>

using namespace Tarvik;

namespace {

QString configFileName(const QStringList &arguments)
{
    const int index = arguments.indexOf(QStringLiteral("--config"));
    if (index >= 0 && index + 1 < arguments.size())
        return arguments.at(index + 1);
    if (qEnvironmentVariableIsSet("TARVIK_SERVER_CONFIG"))
        return qEnvironmentVariable("TARVIK_SERVER_CONFIG");
    return QStringLiteral("tarvik-server.ini");
}

IDBConnectionPtr templateConnection(const QString &key, const QString &url)
{
    return std::make_shared<TFireDacConnectionAdapter>(TServerSettings::ConnectionFromUrl(key, url));
}

} // namespace

// The REST back end as a console daemon: reads its settings, starts the servers, serves until
// SIGTERM or SIGINT, then stops them.
int main(int argc, char *argv[])
{
    // Every thread started from here on inherits the blocked stopSignals; only sigwait takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    int exitCode = 0;
    try {
        const TServerSettings settings = TServerSettings::Load(configFileName(app.arguments()));
        RegisterProductModules();
        TTkLogAppenderList appenders = CreateLogAppenderList();
        if (!settings.LogFile.isEmpty())
            appenders << std::make_shared<TJsonLinesFileLogAppender>(settings.LogFile);
        TXDataServerManager manager(settings, templateConnection(QStringLiteral("ConfigDatabase"), settings.ConfigDatabase),
                                    templateConnection(QStringLiteral("AccessDatabase"), settings.AccessDatabase),
                                    templateConnection(QStringLiteral("LogDatabase"), settings.LogDatabase), appenders,
                                    settings.UseQueue);
        try {
            manager.Start();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "tarvik_server: %s\n", e.what());
            exitCode = 1;
        }
        if (exitCode == 0) {
            std::fprintf(stderr, "tarvik_server: servidores iniciados.\n");
            int received = 0;
            sigwait(&stopSignals, &received);
            manager.Stop();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvik_server: %s\n", e.what());
        exitCode = 1;
    }
    // Log events still in flight reach their appenders before the process ends.
    QThreadPool::globalInstance()->waitForDone();
    return exitCode;
}
