#pragma once
// The Firebird server that ctest starts on loopback (tests/support/fb-server.sh), for tests that
// reach a database by host and port. Its host is "LOCALHOST": the loopback address under a name
// that is not one of the local-host spellings, so connections go over TCP/IP.

#include <QString>

class TTestFirebirdServer {
public:
    static QString Host() { return QStringLiteral("LOCALHOST"); }
    static int Port();
    static QString User() { return QStringLiteral("SYSDBA"); }
    static QString Password();
    // A folder the server may create databases in.
    static QString DataFolder();
};
