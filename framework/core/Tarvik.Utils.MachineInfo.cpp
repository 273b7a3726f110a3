/*
 * Collects facts about the workstation from Qt and the system's user database. Both address
 * methods share localIPv4Addresses, so getIP returns the first entry that getIPAddressList would
 * append. Nothing is cached, so each call asks the system again.
 */
#include "Tarvik.Utils.MachineInfo.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace Tarvik {

namespace {

QList<QHostAddress> localIPv4Addresses()
{
    QList<QHostAddress> result;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            result << address;
    }
    return result;
}

// Removes blanks and control characters (codes up to 32) at both ends.
QString trimControls(const QString &s)
{
    // The two ends move toward each other and stop when they meet, so a text made up only of
    // blanks gives an empty result. For " ab" plus a line feed, begin is 1 and end is 3.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

QString TMachineInfoUtils::getHostname()
{
    return QSysInfo::machineHostName();
}

QString TMachineInfoUtils::getIP()
{
    const QList<QHostAddress> addresses = localIPv4Addresses();
    return addresses.isEmpty() ? QString() : addresses.first().toString();
}

void TMachineInfoUtils::getIPAddressList(QStringList &List)
{
    for (const QHostAddress &address : localIPv4Addresses())
        List << address.toString();
}

QString TMachineInfoUtils::getSO()
{
    // The four texts are filled in by one arg call, so a "%" sequence inside one of them is not
    // taken for a placeholder.
    return QStringLiteral("%1 (%2 %3, %4)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture());
}

QString TMachineInfoUtils::getSOUsername()
{
    // The texts that entry points to live in this buffer, so it must outlast the reading of
    // pw_name.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r returns 0 also when the user has no entry and then leaves found null, so both are
    // tested. The effective user id decides, not the real one.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QStringLiteral("DESCONHECIDO");
    const QString name = trimControls(QString::fromLocal8Bit(found->pw_name));
    return name.isEmpty() ? QStringLiteral("DESCONHECIDO") : name;
}

QString TMachineInfoUtils::getVariaveisAmbiente()
{
    static const char *const names[] = {
        "ALLUSERSPROFILE", "APPDATA", "CLIENTNAME", "COMMONPROGRAMFILES", "COMPUTERNAME",
        "COMSPEC", "HOMEDRIVE", "HOMEPATH", "LOGONSERVER", "NUMBER_OF_PROCESSORS",
        "OS", "PATH", "PATHEXT", "PROCESSOR_ARCHITECTURE", "PROCESSOR_IDENTIFIER",
        "PROCESSOR_LEVEL", "PROCESSOR_REVISION", "PROGRAMFILES", "SESSIONNAME", "SYSTEMDRIVE",
        "SYSTEMROOT", "TEMP", "TMP", "USERDOMAIN", "USERNAME", "USERPROFILE", "WINDIR",
    };
    QStringList lines;
    // A variable that is not set still gets its line, with nothing after the equals sign.
    for (const char *name : names)
        lines << QString::fromLatin1(name) + QStringLiteral(" = ") + qEnvironmentVariable(name);
    return lines.join(QLatin1Char('\r'));
}

} // namespace Tarvik
