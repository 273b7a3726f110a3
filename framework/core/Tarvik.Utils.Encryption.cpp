/*
 * Gathers text conversion, hashing, random codes and the scrambler. Digests of text first become
 * bytes, and the choice of encoding decides the result: the plain Md5 goes through Windows-1252,
 * Sha256 through UTF-8. Random codes draw their characters through randomText. Encode and Decode
 * step the same running key through nextKey, so both need the same scrambler settings to undo each
 * other.
 */
#include "Tarvik.Utils.Encryption.h"

#include "Tarvik.Core.Settings.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QRandomGenerator>

namespace Tarvik {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252. The five bytes the code page leaves
// undefined map to the control character of the same number, as Windows does.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char windows1252Byte(char32_t c)
{
    // Outside 0x80 to 0x9F the code page equals the code point. Inside it the table is searched
    // for the character, and its index gives the byte: the euro sign, at index 0, becomes 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (Windows1252High[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

QString hexDigest(const QByteArray &data, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

QString randomText(const QString &alphabet, int length)
{
    QString result;
    // A zero or negative length gives an empty text.
    if (length <= 0)
        return result;
    result.reserve(length);
    auto *random = QRandomGenerator::system();
    // Each position of the alphabet is equally likely, so a character listed twice comes up twice
    // as often.
    for (int i = 0; i < length; ++i)
        result.append(alphabet.at(static_cast<int>(random->bounded(static_cast<quint32>(alphabet.size())))));
    return result;
}

// One step of the scrambler's running key, from the scrambled byte.
uint16_t nextKey(uint16_t key, uint8_t scrambled, const TCoreSettings &settings)
{
    // The key is cut back to 16 bits at each step. It depends on the scrambled byte, which Encode
    // has just produced and Decode has just read, so both follow the same sequence of keys.
    return static_cast<uint16_t>((key + scrambled) * settings.ScramblerMultiplier + settings.ScramblerAddend);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QByteArray ToWindows1252(const QString &S)
{
    QByteArray bytes;
    bytes.reserve(S.size());
    // Goes by code points, not UTF-16 units, so a character stored as a surrogate pair becomes one
    // '?' and not two.
    for (char32_t c : S.toUcs4())
        bytes.append(windows1252Byte(c));
    return bytes;
}

QString FromWindows1252(const QByteArray &Bytes)
{
    QString text;
    text.reserve(Bytes.size());
    for (const char byte : Bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text += (code >= 0x80 && code < 0xA0) ? QChar(Windows1252High[code - 0x80]) : QChar(code);
    }
    return text;
}

QString TEncryptionUtils::Md5(const QString &S)
{
    return hexDigest(ToWindows1252(S), QCryptographicHash::Md5);
}

QString TEncryptionUtils::Md5(const QString &S, QStringConverter::Encoding _Encoding)
{
    QStringEncoder encoder(_Encoding);
    return hexDigest(encoder.encode(S), QCryptographicHash::Md5);
}

QString TEncryptionUtils::Md5(QIODevice &AStream)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    AStream.seek(0);
    hash.addData(&AStream);
    return QString::fromLatin1(hash.result().toHex());
}

QString TEncryptionUtils::Md5_CHAVE_PRIVADA(const QString &S)
{
    // The salt passes through the Windows-1252 conversion with the text, so a salt character
    // outside that code page counts as '?'.
    return Md5(S + CoreSettings().PrivateSalt);
}

QString TEncryptionUtils::Sha256(const QString &S)
{
    return hexDigest(S.toUtf8(), QCryptographicHash::Sha256);
}

QString TEncryptionUtils::GerarCodigoHexadecimal(int Digitos)
{
    const QString seed = randomText(QStringLiteral("ABCDEF1234567890"), Digitos);
    // The result is the start of an MD5 text: lower case and at most 32 characters. qMax matters
    // because left() with a negative count would return the whole digest.
    return Md5(seed).left(qMax(0, Digitos));
}

QString TEncryptionUtils::GerarCodigoNumerico(int Digitos)
{
    return randomText(QStringLiteral("0123456789"), Digitos);
}

QString TEncryptionUtils::GerarSenha(int Digitos, bool UsarCaracteresEspeciais)
{
    // Neither alphabet has the letter O, in either case.
    QString alphabet = QStringLiteral("ABCDEFGHIJLMNPQRSTUVXZKYW") + QStringLiteral("abcdefghijlmnpqrstuvxzkyw");
    if (UsarCaracteresEspeciais)
        alphabet += QStringLiteral("!#$%&()*+,-./:;<=>?@[\\]^_{|}~");
    // The digits are listed twice to weigh more: without special characters they are 20 of 70
    // entries. No kind of character is guaranteed to appear in a given password.
    alphabet += QStringLiteral("01234567890123456789");
    return randomText(alphabet, Digitos);
}

QString TEncryptionUtils::Encode(const QString &S)
{
    // One copy of the settings serves the whole text, so every step uses the same multiplier and
    // addend.
    const TCoreSettings settings = CoreSettings();
    uint16_t key = settings.ScramblerInitialKey;
    QString result;
    result.reserve(S.size() * 2);
    for (QChar c : S) {
        // Only the key's high byte masks the character: with a key of 0x1234, 'A' (0x41) becomes
        // 0x41 ^ 0x12 = 0x53, written "53".
        const auto scrambled = static_cast<uint8_t>((c.unicode() & 0xFF) ^ (key >> 8));
        result += QStringLiteral("%1").arg(scrambled, 2, 16, QLatin1Char('0')).toUpper();
        key = nextKey(key, scrambled, settings);
    }
    return result;
}

QString TEncryptionUtils::Decode(const QString &S)
{
    const TCoreSettings settings = CoreSettings();
    uint16_t key = settings.ScramblerInitialKey;
    QString result;
    result.reserve(S.size() / 2);
    // Stops before an unpaired last digit. Both letter cases are accepted, though Encode writes
    // upper case.
    for (qsizetype i = 0; i + 1 < S.size(); i += 2) {
        const int high = hexValue(S.at(i));
        const int low = hexValue(S.at(i + 1));
        if (high < 0 || low < 0)
            throw EEncryptionException(QStringLiteral("E99: TEncryption.Decode"));
        const auto scrambled = static_cast<uint8_t>(high * 16 + low);
        result.append(QChar(static_cast<char16_t>(scrambled ^ (key >> 8))));
        // Advances with the byte as read, not with the decoded character; otherwise the key would
        // leave Encode's sequence after the first character.
        key = nextKey(key, scrambled, settings);
    }
    return result;
}

} // namespace Tarvik
