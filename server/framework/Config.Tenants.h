#pragma once
// The tenant configuration records as the host uses them: the slug rule, the database password
// kept encrypted (AES-256-GCM under a key of the settings) and the writer of a company's record.

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Connection.h"

#include <QByteArray>
#include <QString>

namespace Tarvik::Config {

// A record that cannot be written or read as asked; the message is Portuguese and never holds
// the password.
TARVIK_EXCEPTION(ETenantConfigError, EBusinessException)

// The slug becomes a URL segment and a log field: lower-case letters, digits, "_" and "-",
// starting with a letter or digit, at most 30 characters.
bool IsValidTenantSlug(const QString &ASlug);

// The key of the setting TenantPasswordKey: 64 hexadecimal characters, 32 bytes. Raises naming
// the setting when it is empty or malformed.
QByteArray TenantPasswordKey(const QString &AHex);

// "aes256gcm$" + Base64 nonce + "$" + Base64 ciphertext followed by its tag.
QString EncryptDatabasePassword(const QString &APassword, const QByteArray &AKey);
// Raises ETenantConfigError when the text is not of that form or the key does not open it.
QString DecryptDatabasePassword(const QString &AStored, const QByteArray &AKey);

struct TTenantConfigInput {
    QString EmpresaId;
    QString Slug;
    QString DatabaseName;
    QString DatabaseUser;
    QString Password;
};

// Creates the schema "$config" and its table when missing, then inserts the company's record or
// replaces the one it has, with the password encrypted. Raises ETenantConfigError for an unknown
// company, a bad or reserved slug (one of AReservedSlugs, without regard to case), or a slug,
// database name or user that another company's record holds.
void WriteTenantConfig(const IDBConnectionPtr &AConnection, const TTenantConfigInput &AInput, const QByteArray &AKey,
                       const QStringList &AReservedSlugs = {});

struct TLicensedCompanyInput {
    QString Cnpj;        // 14 digits
    QString RazaoSocial;
    QString Slug;
    QString AdminLogin;  // the account accredited as the company's administrator
    QString AdminName;   // for a new account
    QString AdminEmail;  // for a new account
    QString AdminPassword; // for a new account
};

// Makes a licensed company in the access-control database (its tables made when missing) and
// accredits its first administrator: the account of AdminLogin, made with the name, e-mail and
// password given when the login has none (an existing account keeps its password). Raises
// ETenantConfigError, nothing written, for a malformed CNPJ or slug, a CNPJ or slug another
// company has, or a new account without its e-mail or password. Answers the company's id.
QString CreateLicensedCompany(const IDBConnectionPtr &AConnection, const TLicensedCompanyInput &AInput);

} // namespace Tarvik::Config
