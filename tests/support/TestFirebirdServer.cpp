/*
 * Reads the test server's port and password from files in TARVIK_FB_DIR, anew at each call, and
 * raises when one cannot be opened.
 */
#include "TestFirebirdServer.h"

#include <QFile>

#include <stdexcept>

namespace {

QString serverFile(const char *name)
{
    QFile file(QStringLiteral(TARVIK_FB_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Firebird test server is not running (no " TARVIK_FB_DIR
                                 "/port); run the tests through ctest");
    // Trimming drops the line break at the end of the file, which would otherwise become part of
    // the password.
    return QString::fromLatin1(file.readAll()).trimmed();
}

} // namespace

int TTestFirebirdServer::Port() { return serverFile("port").toInt(); }

QString TTestFirebirdServer::Password() { return serverFile("password"); }

QString TTestFirebirdServer::DataFolder() { return QStringLiteral(TARVIK_FB_DIR "/data/"); }
