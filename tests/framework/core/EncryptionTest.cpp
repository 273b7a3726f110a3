/*
 * Checks the digests, the single-byte text conversion, the reversible scrambler and the random
 * code generators. Digests are compared with published values or with Qt's own hash over
 * explicitly written bytes, so the text encoding is tested as well as the hash. The salt and the
 * scrambler constants come from the global core settings; tests that change them hold a
 * SettingsGuard so that later tests see the old values. Random output is judged by its length and
 * character set.
 */
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Utils.Encryption.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Takes raw bytes, so an expected digest states exactly which encoding the text must have had.
QString md5OfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Restores the settings in force after a test that changes them.
class SettingsGuard {
public:
    // Copies the settings when constructed, so it has to be declared before the first
    // SetCoreSettings of a test. The destructor also runs when an assertion ends the test early.
    SettingsGuard() : FSaved(CoreSettings()) {}
    ~SettingsGuard() { SetCoreSettings(FSaved); }

private:
    TCoreSettings FSaved;
};

// Comparing sets checks two things at once: no foreign character appears and no permitted one is
// missing.
QSet<QChar> charactersOf(const QString &s)
{
    return QSet<QChar>(s.cbegin(), s.cend());
}

} // namespace

TEST(Encryption, StandardDigests)
{
    // Both texts are pure ASCII or empty, so the three MD5 encodings must give the same digest.
    struct Case {
        QString text, md5, sha256;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TEncryptionUtils::Md5(c.text), c.md5) << c.text.toStdString();
        EXPECT_EQ(TEncryptionUtils::Md5(c.text, QStringConverter::Latin1), c.md5);
        EXPECT_EQ(TEncryptionUtils::Md5(c.text, QStringConverter::Utf8), c.md5);
        EXPECT_EQ(TEncryptionUtils::Sha256(c.text), c.sha256);
    }
}

TEST(Encryption, Md5HashesSingleByteCodePageWhileSha256HashesUtf8)
{
    const QString e = QStringLiteral("é");
    // Without an encoding argument "é" is hashed as the single byte E9; in UTF-8 it is the two
    // bytes C3 A9. The euro sign further down, at 80, shows that the default is Windows-1252 and
    // not Latin-1.
    EXPECT_EQ(TEncryptionUtils::Md5(e), md5OfBytes("\xE9"));
    EXPECT_EQ(TEncryptionUtils::Md5(e, QStringConverter::Utf8), md5OfBytes("\xC3\xA9"));
    EXPECT_EQ(TEncryptionUtils::Sha256(e), sha256Of("\xC3\xA9"));
    EXPECT_EQ(TEncryptionUtils::Md5(QStringLiteral("Ação €")), md5OfBytes("A\xE7\xE3o \x80"));
}

TEST(Encryption, Windows1252Bytes)
{
    // U+0080 becomes "?" because byte 80 already stands for the euro sign, while U+0081 keeps its
    // value since that byte is unassigned. The emoji takes two UTF-16 units but yields one mark.
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("abc ~\x7F"), "abc ~\x7F"},
        {QStringLiteral("\u00A0ÿçÇ"), "\xA0\xFF\xE7\xC7"},
        {QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ"), "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"},
        {QStringLiteral("‘’“”•–—˜™š›œžŸ"), "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
        {QStringLiteral("\u0081\u008D\u008F\u0090\u009D"), "\x81\x8D\x8F\x90\x9D"}, // undefined bytes pass through
        {QStringLiteral("\u0080\u0101Ω"), "???"},                                  // outside the code page
        {QStringLiteral("a😀b"), "a?b"},                                            // one mark per character
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToWindows1252(c.text), c.bytes) << c.text.toStdString();
}

TEST(Encryption, SaltedMd5AppendsTheSettingsSalt)
{
    SettingsGuard guard;
    const QString text = QStringLiteral("ADMIN|Administrador");
    EXPECT_EQ(CoreSettings().PrivateSalt.size(), 16);
    EXPECT_EQ(TEncryptionUtils::Md5_CHAVE_PRIVADA(text), TEncryptionUtils::Md5(text + CoreSettings().PrivateSalt));
    EXPECT_NE(TEncryptionUtils::Md5_CHAVE_PRIVADA(text), TEncryptionUtils::Md5(text));

    // Changing the salt and hashing again proves that it is read from the settings at each call.
    TCoreSettings settings = CoreSettings();
    settings.PrivateSalt = QStringLiteral("0123456789abcdef");
    SetCoreSettings(settings);
    EXPECT_EQ(TEncryptionUtils::Md5_CHAVE_PRIVADA(text), TEncryptionUtils::Md5(text + "0123456789abcdef"));
}

TEST(Encryption, Md5OfStreamReadsFromStartAndLeavesPositionAtEnd)
{
    QByteArray data(100'000, Qt::Uninitialized);
    // Fills the whole array, which was allocated uninitialized, with a pattern covering all byte
    // values.
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Starting at 500 shows that the hash covers the whole stream and not just the part after the
    // current position.
    buffer.seek(500);
    EXPECT_EQ(TEncryptionUtils::Md5(buffer), md5OfBytes(data));
    EXPECT_EQ(buffer.pos(), data.size());
}

TEST(Encryption, ScramblerRoundTripsEveryTextOfSingleByteCharacters)
{
    auto *random = QRandomGenerator::global();
    QString every;
    // Codes 0 to 255 include NUL and the control characters, so neither direction may treat the
    // text as NUL-terminated.
    for (int code = 0; code < 256; ++code)
        every.append(QChar(static_cast<char16_t>(code)));
    QList<QString> texts = {QString(), every.left(255), every, QStringLiteral("localhost"),
                            QStringLiteral("C:\\Dados\\TRIBUTOS.FDB"), QString(300, QChar(u'ç'))};
    // One random text for each length up to 255; the fixed list adds lengths 256 and 300. The
    // texts differ from run to run.
    for (int length = 0; length <= 255; ++length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s.append(QChar(static_cast<char16_t>(random->bounded(256))));
        texts << s;
    }
    static const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]*$"));
    for (const QString &s : texts) {
        const QString encoded = TEncryptionUtils::Encode(s);
        // Each character becomes two hexadecimal digits. Encode writes them in upper case, and
        // Decode accepts both cases.
        ASSERT_EQ(encoded.size(), 2 * s.size());
        ASSERT_TRUE(upperHex.match(encoded).hasMatch()) << encoded.toStdString();
        ASSERT_EQ(TEncryptionUtils::Decode(encoded), s);
        ASSERT_EQ(TEncryptionUtils::Decode(encoded.toLower()), s);
    }
}

TEST(Encryption, ScramblerStepsItsKeyWithTheSettingsConstants)
{
    // Simple constants make the steps traceable by hand. The high byte of the key masks a
    // character, and the resulting byte is added to the key before it is multiplied, so equal
    // letters encode differently.
    SettingsGuard guard;
    TCoreSettings settings = CoreSettings();
    settings.ScramblerInitialKey = 0x1234;
    settings.ScramblerMultiplier = 2;
    settings.ScramblerAddend = 0;
    SetCoreSettings(settings);
    // 'A' xor 0x12 = 0x53; key = (0x1234 + 0x53) * 2 = 0x250E; 'A' xor 0x25 = 0x64.
    EXPECT_EQ(TEncryptionUtils::Encode(QStringLiteral("AA")), "5364");
    EXPECT_EQ(TEncryptionUtils::Decode(QStringLiteral("5364")), "AA");
    settings.ScramblerAddend = 0x0100; // key 0x260E: 'A' xor 0x26 = 0x67
    SetCoreSettings(settings);
    EXPECT_EQ(TEncryptionUtils::Encode(QStringLiteral("AA")), "5367");
}

TEST(Encryption, ScramblerKeepsOnlyTheLowByteAndIgnoresAnOddLastDigit)
{
    // U+0141 has the low byte 41, which is "A", and U+0100 has 00. The high bytes are lost, so
    // such text does not survive the round trip.
    EXPECT_EQ(TEncryptionUtils::Decode(TEncryptionUtils::Encode(QStringLiteral("\u0141\u0100"))),
              QString(QStringLiteral("A")) + QChar(u'\0'));
    EXPECT_EQ(TEncryptionUtils::Decode(TEncryptionUtils::Encode(QStringLiteral("ab")) + "7"), "ab");
    // A single digit is an incomplete pair and gives empty text, not an error.
    EXPECT_EQ(TEncryptionUtils::Decode(QStringLiteral("7")), "");
}

TEST(Encryption, DecodeRefusesNonHexadecimalText)
{
    const QString valid = TEncryptionUtils::Encode(QStringLiteral("senha"));
    // A bad character may be the first or the second of a pair. The third sample replaces the
    // third pair with " 1", keeping the length. Spaces, signs and full-width digits are included
    // because general number parsers often accept them.
    for (const QString &bad : {QStringLiteral("0G"), QStringLiteral("zz12"), valid.left(4) + " 1" + valid.mid(6),
                               QStringLiteral("-1"), QStringLiteral("+1"), QStringLiteral("１２")}) {
        try {
            TEncryptionUtils::Decode(bad);
            ADD_FAILURE() << "no exception for " << bad.toStdString();
        } catch (const EEncryptionException &e) {
            EXPECT_EQ(e.Message(), "E99: TEncryption.Decode");
        }
    }
}

TEST(Encryption, HexadecimalCodes)
{
    static const QRegularExpression lowerHex(QStringLiteral("^[0-9a-f]*$"));
    for (int digits : {1, 16, 32}) {
        const QString code = TEncryptionUtils::GerarCodigoHexadecimal(digits);
        EXPECT_EQ(code.size(), digits);
        EXPECT_TRUE(lowerHex.match(code).hasMatch()) << code.toStdString();
    }
    // Requests above 32 digits are cut to 32, while zero and negative counts give empty text.
    EXPECT_EQ(TEncryptionUtils::GerarCodigoHexadecimal(40).size(), 32);
    EXPECT_EQ(TEncryptionUtils::GerarCodigoHexadecimal(0), "");
    EXPECT_EQ(TEncryptionUtils::GerarCodigoHexadecimal(-3), "");
    EXPECT_NE(TEncryptionUtils::GerarCodigoHexadecimal(16), TEncryptionUtils::GerarCodigoHexadecimal(16));
}

TEST(Encryption, NumericCodesUseEveryDigit)
{
    EXPECT_EQ(TEncryptionUtils::GerarCodigoNumerico(0), "");
    EXPECT_EQ(TEncryptionUtils::GerarCodigoNumerico(-1), "");
    EXPECT_EQ(TEncryptionUtils::GerarCodigoNumerico(8).size(), 8);
    // With 5000 digits a missing value is practically impossible for an even draw, so the set
    // comparison does not fail by chance.
    const QString many = TEncryptionUtils::GerarCodigoNumerico(5000);
    EXPECT_EQ(many.size(), 5000);
    EXPECT_EQ(charactersOf(many), charactersOf(QStringLiteral("0123456789")));
}

TEST(Encryption, PasswordsDrawFromTheWholeAlphabet)
{
    // The letters O and o are absent, and so are both quote characters and the backtick among the
    // specials.
    const QString letters = QStringLiteral("ABCDEFGHIJLMNPQRSTUVXZKYWabcdefghijlmnpqrstuvxzkyw");
    const QString digits = QStringLiteral("0123456789");
    const QString specials = QStringLiteral("!#$%&()*+,-./:;<=>?@[\\]^_{|}~");
    EXPECT_EQ(TEncryptionUtils::GerarSenha(8, false).size(), 8);
    EXPECT_EQ(TEncryptionUtils::GerarSenha(0, true), "");
    // The larger alphabet has 50 + 10 + 29 = 89 characters, so 20000 draws give each about 224
    // appearances and make the set comparison reliable.
    EXPECT_EQ(charactersOf(TEncryptionUtils::GerarSenha(20000, false)), charactersOf(letters + digits));
    EXPECT_EQ(charactersOf(TEncryptionUtils::GerarSenha(20000, true)), charactersOf(letters + digits + specials));
}
