/*
 * Generates a P-256 key and a self-signed certificate, writes both as PEM into a temporary
 * directory, and builds server contexts by reading them back from there. Those paths last only as
 * long as the owning object. A separate guard redirects OpenSSL's trust lookup through
 * process-wide environment variables and restores them when destroyed, so nested guards must end
 * in reverse order.
 */
#include "TestTls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {

void addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("test certificate: bad extension");
    // Adds a copy at the end of the list, so the local extension still has to be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace

TTestCertificate::TTestCertificate()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = X509_new();
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Validity starts an hour ago, which tolerates a slightly slow clock, and ends 604800 seconds
    // (7 days) from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // The signature covers every field and extension, so signing comes after all of them are set.
    X509_sign(certificate, key, EVP_sha256());

    BIO *keyOut = BIO_new_file(KeyFile().c_str(), "w");
    PEM_write_bio_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(keyOut);
    BIO *certificateOut = BIO_new_file(CertificateFile().c_str(), "w");
    PEM_write_bio_X509(certificateOut, certificate);
    BIO_free(certificateOut);
    X509_free(certificate);
    EVP_PKEY_free(key);
}

std::string TTestCertificate::KeyFile() const { return FDir.filePath("key.pem").toStdString(); }

std::string TTestCertificate::CertificateFile() const { return FDir.filePath("cert.pem").toStdString(); }

Poco::Net::Context::Ptr TTestCertificate::ServerContext() const
{
    return new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, KeyFile(), CertificateFile(), "",
                                  Poco::Net::Context::VERIFY_NONE);
}

// The flags tell an unset variable from an empty one, as qgetenv gives an empty array for both.
TTrustedCertificates::TTrustedCertificates(const std::string &certificateFile)
    : FFile(qgetenv("SSL_CERT_FILE")), FDir(qgetenv("SSL_CERT_DIR")), FHadFile(qEnvironmentVariableIsSet("SSL_CERT_FILE")),
      FHadDir(qEnvironmentVariableIsSet("SSL_CERT_DIR"))
{
    // A missing path blocks OpenSSL's default locations, which unsetting the variable would bring
    // back.
    qputenv("SSL_CERT_FILE", certificateFile.empty() ? QByteArray("/nonexistent") : QByteArray::fromStdString(certificateFile));
    qputenv("SSL_CERT_DIR", "/nonexistent");
}

TTrustedCertificates::~TTrustedCertificates()
{
    if (FHadFile)
        qputenv("SSL_CERT_FILE", FFile);
    else
        qunsetenv("SSL_CERT_FILE");
    if (FHadDir)
        qputenv("SSL_CERT_DIR", FDir);
    else
        qunsetenv("SSL_CERT_DIR");
}
