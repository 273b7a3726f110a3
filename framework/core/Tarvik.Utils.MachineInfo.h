#pragma once
// Facts about the workstation: name, addresses, operating system, user and environment.

#include <QString>
#include <QStringList>

namespace Tarvik {

class TMachineInfoUtils {
public:
    // The computer's name; empty when the system does not tell.
    static QString getHostname();
    // The first local IPv4 address (loopback left out); empty when there is none.
    static QString getIP();
    // Appends every local IPv4 address (loopback left out) to List, which is not cleared first.
    static void getIPAddressList(QStringList &List);
    // Name, version and kernel of the operating system.
    static QString getSO();
    // The user running the process, trimmed; "DESCONHECIDO" when it cannot be found.
    static QString getSOUsername();
    // "NAME = value" lines of a fixed list of environment variables, joined with a carriage return.
    static QString getVariaveisAmbiente();
};

} // namespace Tarvik
