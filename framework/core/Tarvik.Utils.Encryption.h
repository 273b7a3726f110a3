#pragma once
// Digests, random codes and the reversible scrambler of the configuration file.
// Digests are lower-case hexadecimal without separators.

#include "Tarvik.Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringConverter>

class QIODevice;

namespace Tarvik {

TARVIK_EXCEPTION(EEncryptionException, Exception)

// The text in the Windows-1252 code page, the single-byte code page of the stored MD5 hashes;
// a character outside it becomes '?'.
QByteArray ToWindows1252(const QString &S);
// Windows-1252 bytes as text.
QString FromWindows1252(const QByteArray &Bytes);

class TEncryptionUtils {
public:
    // MD5 of the text's Windows-1252 bytes.
    static QString Md5(const QString &S);
    static QString Md5(const QString &S, QStringConverter::Encoding _Encoding);
    // MD5 of the whole stream from its start; the position is left at the end.
    static QString Md5(QIODevice &AStream);
    // Md5 of the text followed directly by the private salt (see TCoreSettings).
    static QString Md5_CHAVE_PRIVADA(const QString &S);
    // SHA-256 of the text's UTF-8 bytes.
    static QString Sha256(const QString &S);

    // Random codes and passwords, from the operating system's cryptographic source.
    static QString GerarCodigoHexadecimal(int Digitos);
    static QString GerarCodigoNumerico(int Digitos);
    static QString GerarSenha(int Digitos, bool UsarCaracteresEspeciais);

    // The configuration scrambler (reversible, not a cipher): two upper-case hexadecimal digits
    // per character; only the low byte of each character code takes part.
    static QString Encode(const QString &S);
    // Raises EEncryptionException "E99: TEncryption.Decode" for anything but hexadecimal pairs
    // (an odd last digit is ignored).
    static QString Decode(const QString &S);
};

} // namespace Tarvik
