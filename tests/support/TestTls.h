#pragma once
// TLS for the test servers: a throw-away self-signed certificate for localhost/127.0.0.1, and a
// scoped choice of what the clients trust (OpenSSL reads SSL_CERT_FILE/SSL_CERT_DIR when a
// context is made).

#include <Poco/Net/Context.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <string>

class TTestCertificate {
public:
    TTestCertificate();
    std::string KeyFile() const;
    std::string CertificateFile() const;
    Poco::Net::Context::Ptr ServerContext() const;

private:
    QTemporaryDir FDir;
};

class TTrustedCertificates {
public:
    // Clients trust exactly the given certificate file ("" = nothing at all).
    explicit TTrustedCertificates(const std::string &certificateFile);
    ~TTrustedCertificates();

private:
    QByteArray FFile, FDir;
    bool FHadFile, FHadDir;
};
