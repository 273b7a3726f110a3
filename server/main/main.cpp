/*
 * Runs the server program in one of three ways: --add-tenant and --add-company each do one
 * database task and exit, and without them the process serves until it is told to stop. All three
 * load their settings from the file that configFileName picks. The exit code is 0 on success, 1
 * when an exception was caught and 2 when a command lacks a required option. The daemon depends on
 * its order: signals are blocked first, modules are registered before the manager is made, and
 * pending log work is awaited last.
 */
#include "Config.Tenants.h"
#include "Modulos.Registro.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Server.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

using namespace Tarvik;

namespace {

// The --config option wins over TARVIK_SERVER_CONFIG, which wins over the default name.
QString configFileName(const QStringList &arguments)
{
    const int index = arguments.indexOf(QStringLiteral("--config"));
    // A --config that ends the argument list has no value and falls through to the environment
    // variable.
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

// The value after an option, or empty.
QString optionValue(const QStringList &arguments, const QString &option)
{
    // The first occurrence counts. An option that ends the list gives an empty string, which the
    // callers' checks treat as missing where the option is required.
    const int index = arguments.indexOf(option);
    return index >= 0 && index + 1 < arguments.size() ? arguments.at(index + 1) : QString();
}

// The message with the secret masked, but not inside the values it may quote (a slug that happens to
// contain a short password stays readable).
QString maskSecret(const QString &message, const QString &secret, const QStringList &shown)
{
    // An empty secret would match at every position without moving forward, and the loop below
    // would not end.
    if (secret.isEmpty())
        return message;
    QString masked;
    qsizetype from = 0;
    while (from < message.size()) {
        qsizetype skip = 0;
        // Finds the longest shown value that starts at this position: with "ab" and "abcd" shown,
        // the text "abcd" gives a skip of 4. Empty values, such as an omitted --admin-name, are
        // passed over because their size is not above 0.
        for (const QString &value : shown)
            if (value.size() > skip && message.mid(from, value.size()) == value)
                skip = value.size();
        // A shown value is copied whole, so a secret inside it stays: with secret "ab" and shown
        // value "cab1", "slug cab1 ab" becomes "slug cab1 ***". A longer secret starting at the
        // same place takes precedence: with "loja" shown and secret "loja1", the text "loja1" is
        // masked. At equal length the shown value wins.
        if (skip > 0 && !(secret.size() > skip && message.mid(from, secret.size()) == secret)) {
            masked += message.mid(from, skip);
            from += skip;
        } else if (message.mid(from, secret.size()) == secret) {
            masked += QStringLiteral("***");
            from += secret.size();
        } else {
            masked += message.at(from++);
        }
    }
    return masked;
}

// One line of standard input, without its line break: passwords never go on the command line.
QString passwordFromStandardInput()
{
    std::string line;
    std::getline(std::cin, line);
    // Input with Windows line ends leaves a carriage return behind, which would otherwise become
    // part of the password. When there is no input at all, the result is empty.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// --add-company: makes a licensed company and accredits its first administrator, whose account is
// made when missing with the password read from standard input; prints the company's id.
int addCompany(const QStringList &arguments)
{
    Config::TLicensedCompanyInput input;
    input.Cnpj = optionValue(arguments, QStringLiteral("--cnpj"));
    input.RazaoSocial = optionValue(arguments, QStringLiteral("--name"));
    input.Slug = optionValue(arguments, QStringLiteral("--slug"));
    input.AdminLogin = optionValue(arguments, QStringLiteral("--admin"));
    input.AdminName = optionValue(arguments, QStringLiteral("--admin-name"));
    input.AdminEmail = optionValue(arguments, QStringLiteral("--admin-email"));
    // The administrator's name and e-mail are not required here and are passed on empty when
    // omitted.
    if (input.Cnpj.isEmpty() || input.RazaoSocial.isEmpty() || input.Slug.isEmpty() || input.AdminLogin.isEmpty()) {
        std::fprintf(stderr, "tarvik_server: uso: tarvik_server [--config ARQUIVO] --add-company --cnpj CNPJ --name RAZAO_SOCIAL "
                             "--slug SLUG --admin USUARIO [--admin-name NOME --admin-email EMAIL] (a senha de uma conta nova "
                             "é lida da entrada padrão)\n");
        return 2;
    }
    // The password is read after the option check, so a call with missing options prints its usage
    // without waiting for input.
    input.AdminPassword = passwordFromStandardInput();
    QString id;
    try {
        const TServerSettings settings = TServerSettings::Load(configFileName(arguments));
        const IDBConnectionPtr connection = std::make_shared<TFireDacConnectionAdapter>(
            TServerSettings::ConnectionFromUrl(QStringLiteral("AccessDatabase"), settings.AccessDatabase));
        connection->Connect();
        id = Config::CreateLicensedCompany(connection, input);
    } catch (const std::exception &e) {
        // The exception text may quote the password, so it is masked before printing; the values
        // given as options stay readable.
        std::fprintf(stderr, "tarvik_server: %s\n",
                     maskSecret(QString::fromUtf8(e.what()), input.AdminPassword,
                                {input.Cnpj, input.RazaoSocial, input.Slug, input.AdminLogin, input.AdminName, input.AdminEmail})
                         .toUtf8()
                         .constData());
        return 1;
    }
    // On success the id is the only thing written to standard output, so a script can capture it;
    // messages about errors go to standard error.
    std::fprintf(stdout, "%s\n", id.toUtf8().constData());
    return 0;
}

// --add-tenant: writes a company's tenant configuration; the password comes from standard input
// so that it never shows in the process list or the shell history.
int addTenant(const QStringList &arguments)
{
    Config::TTenantConfigInput input;
    input.EmpresaId = optionValue(arguments, QStringLiteral("--company"));
    input.Slug = optionValue(arguments, QStringLiteral("--slug"));
    input.DatabaseName = optionValue(arguments, QStringLiteral("--database"));
    input.DatabaseUser = optionValue(arguments, QStringLiteral("--user"));
    if (input.EmpresaId.isEmpty() || input.Slug.isEmpty() || input.DatabaseName.isEmpty() || input.DatabaseUser.isEmpty()) {
        std::fprintf(stderr, "tarvik_server: uso: tarvik_server [--config ARQUIVO] --add-tenant --company ID --slug SLUG "
                             "--database BANCO --user USUARIO (a senha é lida da entrada padrão)\n");
        return 2;
    }
    input.Password = passwordFromStandardInput();
    try {
        const TServerSettings settings = TServerSettings::Load(configFileName(arguments));
        // The key is prepared before the connection is made, so an exception raised here ends the
        // command before the database is opened.
        const QByteArray key = Config::TenantPasswordKey(settings.TenantPasswordKey);
        const IDBConnectionPtr connection = std::make_shared<TFireDacConnectionAdapter>(
            TServerSettings::ConnectionFromUrl(QStringLiteral("ConfigDatabase"), settings.ConfigDatabase));
        connection->Connect();
        // Both registrations come before ReservedTenantSlugs() is called for the write below; keep
        // this order.
        RegisterProductModules();
        RegisterProductServerModules();
        Config::WriteTenantConfig(connection, input, key, ReservedTenantSlugs());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvik_server: %s\n",
                     maskSecret(QString::fromUtf8(e.what()), input.Password,
                                {input.EmpresaId, input.Slug, input.DatabaseName, input.DatabaseUser})
                         .toUtf8()
                         .constData());
        return 1;
    }
    std::fprintf(stdout, "Configuração da empresa %s gravada com o slug %s.\n", input.EmpresaId.toUtf8().constData(),
                 input.Slug.toUtf8().constData());
    return 0;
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
    // This must come before anything that can start a thread. A thread started earlier would keep
    // the signals unblocked, and their default action could end the process without
    // manager.Stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    // When both commands are given, --add-tenant wins and the other is ignored.
    if (app.arguments().contains(QStringLiteral("--add-tenant")))
        return addTenant(app.arguments());
    if (app.arguments().contains(QStringLiteral("--add-company")))
        return addCompany(app.arguments());
    int exitCode = 0;
    try {
        const TServerSettings settings = TServerSettings::Load(configFileName(app.arguments()));
        // An exception from either registration goes to the outer handler: the message is printed
        // and the process exits with 1, with no manager made.
        RegisterProductModules();
        RegisterProductServerModules();
        TTkLogAppenderList appenders = CreateLogAppenderList();
        // With no log file configured, only the appenders from CreateLogAppenderList are in use.
        if (!settings.LogFile.isEmpty())
            appenders << std::make_shared<TJsonLinesFileLogAppender>(settings.LogFile, settings.LogFileMaxBytes,
                                                                     settings.LogFileKeptFiles);
        // The manager is local to this block, so it is destroyed before the wait for the thread
        // pool at the end of main.
        TXDataServerManager manager(settings, templateConnection(QStringLiteral("ConfigDatabase"), settings.ConfigDatabase),
                                    templateConnection(QStringLiteral("AccessDatabase"), settings.AccessDatabase),
                                    templateConnection(QStringLiteral("LogDatabase"), settings.LogDatabase), appenders,
                                    settings.UseQueue);
        // A failed start is caught while the manager still exists; the exit code then skips the
        // wait for a signal, which would otherwise hold up a process that serves nothing.
        try {
            manager.Start();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "tarvik_server: %s\n", e.what());
            exitCode = 1;
        }
        if (exitCode == 0) {
            std::fprintf(stderr, "tarvik_server: servidores iniciados.\n");
            int received = 0;
            // Blocks the main thread until one of the two signals is pending. A signal that
            // arrived during Start() was held back by the mask and is taken here at once, so an
            // early stop request is not lost.
            sigwait(&stopSignals, &received);
            manager.Stop();
            std::fprintf(stderr, "tarvik_server: servidores parados.\n");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvik_server: %s\n", e.what());
        exitCode = 1;
    }
    // Log events still in flight reach their appenders before the process ends.
    QThreadPool::globalInstance()->waitForDone();
    return exitCode;
}
