#pragma once
// The stored form of a user's password: "pbkdf2-sha256$<rounds>$<salt>$<digest>", a PBKDF2-HMAC-
// SHA256 digest of the password's UTF-8 bytes with 16 random salt bytes (salt and digest in
// base64), at most 128 characters. A legacy row holds the unsalted MD5 of the password's
// Windows-1252 bytes (32 hexadecimal digits); it still verifies, so that the login can rewrite it
// in the new form.

#include <QByteArray>
#include <QString>

namespace Tarvik {

// Compares two byte strings in time that depends on their length only, not on where they differ.
bool EqualInConstantTime(const QByteArray &A, const QByteArray &B);

enum class TPasswordMatch { pmNoMatch, pmMatch, pmLegacyMatch };

class TPasswordDigest {
public:
    // A new digest of the password as given, with a fresh salt and the rounds of TCoreSettings.
    static QString Gerar(const QString &ASenha);
    // Compares the typed password with a stored form in constant time; a malformed stored text
    // matches nothing.
    static TPasswordMatch Verificar(const QString &ASenha, const QString &AArmazenada);
    // The stored text is the legacy unsalted MD5.
    static bool Legado(const QString &AArmazenada);
};

} // namespace Tarvik
