/*
 * Fills the main connection's parameters from config.ini and keeps its one module alive for the
 * whole process. dmConnection makes the module once; as it is never deleted, a Qt post routine
 * closes the connection while the application object is being destroyed.
 */
#include "uDMConnection.h"

#include "UArquivoINI.h"
#include "UFuncoesPath.h"

#include <QCoreApplication>

TdmConnection::TdmConnection() { CarregarConfiguracoes(); }

void TdmConnection::CarregarConfiguracoes()
{
    const QString database = TFuncoesPath::getConnectionUrl(QStringLiteral("klv.fdb"), false);
    const TArquivoINI ini;
    FConnection.Close();
    FConnection.SetParam(QStringLiteral("DriverID"), Tarvik::DriverIdFirebird);
    FConnection.SetParam(QStringLiteral("Server"), ini.HostName);
    FConnection.SetParam(QStringLiteral("Port"), QString::number(ini.Port));
    FConnection.SetParam(QStringLiteral("Database"), database);
    FConnection.SetParam(QStringLiteral("User_Name"), ini.User);
    FConnection.SetParam(QStringLiteral("Password"), ini.Password);
    FConnection.SetParam(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    // Our client speaks UTF8; the database's own character set converts on the server.
    FConnection.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    FConnection.SetParam(QStringLiteral("ExtendedMetadata"), QStringLiteral("False"));
    FConnection.LoginPrompt = false;
}

namespace {

// Kept apart from the static in dmConnection, so that closeMainConnection can look at the module
// without creating it.
TdmConnection *instance = nullptr;

void closeMainConnection()
{
    if (instance)
        instance->Connection().Close();
}

TdmConnection *makeInstance()
{
    instance = new TdmConnection; // lives until the process ends
    qAddPostRoutine(closeMainConnection);
    return instance;
}

} // namespace

TdmConnection &dmConnection()
{
    // C++ runs this initializer once even when threads race for it, so the post routine is
    // registered a single time.
    static TdmConnection *const module = makeInstance();
    return *module;
}
