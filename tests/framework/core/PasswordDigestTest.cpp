/*
 * Checks how passwords are turned into stored text and verified again. New digests hold four
 * fields parted by "$": scheme, rounds, salt and key, the last two in Base64. Verification takes
 * its parameters from that text, tells a current match from a legacy MD5 match, and answers no
 * match for damaged text. The fixture changes the process-wide settings, so it puts them back
 * after each test.
 */
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Security.Password.h"
#include "Tarvik.Utils.Encryption.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QStringList>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class PasswordDigestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSaved = CoreSettings();
        TCoreSettings settings = FSaved;
        // The first test expects this number in the rounds field.
        settings.PasswordIterations = 1000;
        SetCoreSettings(settings);
    }
    // Runs even after a failed assertion in the test body, so changed rounds do not leak into
    // other tests.
    void TearDown() override { SetCoreSettings(FSaved); }

private:
    TCoreSettings FSaved;
};

} // namespace

TEST_F(PasswordDigestTest, NewDigestIsSaltedPbkdf2OfTheUtf8BytesAndVerifiesOnlyTheSamePassword)
{
    const QString senha = QStringLiteral("Senha çá 1");
    const QString armazenada = TPasswordDigest::Gerar(senha);
    const QStringList partes = armazenada.split(QLatin1Char('$'));
    // Fatal on purpose: the fields are indexed below.
    ASSERT_EQ(partes.size(), 4);
    EXPECT_EQ(partes[0], "pbkdf2-sha256");
    EXPECT_EQ(partes[1], "1000");
    // The salt is random, so the key cannot be a constant; it is derived again from the stored
    // salt with the same rounds and a length of 32 bytes.
    const QByteArray salt = QByteArray::fromBase64(partes[2].toLatin1());
    EXPECT_EQ(salt.size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(partes[3].toLatin1()),
              QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, senha.toUtf8(), salt, 1000, 32));
    // With 1000 rounds the text has 13 + 4 + 24 + 44 characters and three separators, 88 in all.
    EXPECT_LE(armazenada.size(), 128);
    // A fresh salt each time.
    EXPECT_NE(TPasswordDigest::Gerar(senha), armazenada);

    EXPECT_EQ(TPasswordDigest::Verificar(senha, armazenada), TPasswordMatch::pmMatch);
    for (const QString &outra : {QStringLiteral("Senha çá 1 "), QStringLiteral("senha çá 1"), QString()})
        EXPECT_EQ(TPasswordDigest::Verificar(outra, armazenada), TPasswordMatch::pmNoMatch) << qPrintable(outra);
    // The rounds of a stored digest count, not the setting in force.
    TCoreSettings settings = CoreSettings();
    // Stored digests made with 1000 rounds must still verify after the setting changes.
    settings.PasswordIterations = 2000;
    SetCoreSettings(settings);
    EXPECT_EQ(TPasswordDigest::Verificar(senha, armazenada), TPasswordMatch::pmMatch);
}

TEST_F(PasswordDigestTest, LegacyMd5OfTheWindows1252BytesMatchesAsLegacy)
{
    const QString legado = TEncryptionUtils::Md5(QStringLiteral("ação"));
    // In Windows-1252 "ç" and "ã" take one byte each; their UTF-8 form takes two and would give
    // another hash.
    EXPECT_EQ(legado, QString::fromLatin1(QCryptographicHash::hash(QByteArray("a\xe7\xe3o"), QCryptographicHash::Md5).toHex()));
    EXPECT_TRUE(TPasswordDigest::Legado(legado));
    EXPECT_EQ(TPasswordDigest::Verificar(QStringLiteral("ação"), legado), TPasswordMatch::pmLegacyMatch);
    EXPECT_EQ(TPasswordDigest::Verificar(QStringLiteral("ação "), legado), TPasswordMatch::pmNoMatch);
    EXPECT_FALSE(TPasswordDigest::Legado(TPasswordDigest::Gerar(QStringLiteral("ação"))));
}

TEST_F(PasswordDigestTest, MalformedStoredTextsMatchNothing)
{
    const QString boa = TPasswordDigest::Gerar(QStringLiteral("x"));
    const QStringList partes = boa.split(QLatin1Char('$'));
    // The password "x" is right for the salt and key reused here, so the damage alone must cause
    // the refusal. The cases include a foreign scheme, zero, huge or non-numeric rounds, an empty
    // salt, a key that is not Base64 or just three bytes long, a fifth field, and 31 characters,
    // one short of an MD5 in hex.
    const QStringList ruins{
        QString(),
        QStringLiteral("x"),
        QStringLiteral("pbkdf2-sha1$1000$") + partes[2] + QLatin1Char('$') + partes[3],
        QStringLiteral("pbkdf2-sha256$0$") + partes[2] + QLatin1Char('$') + partes[3],
        QStringLiteral("pbkdf2-sha256$99999999$") + partes[2] + QLatin1Char('$') + partes[3],
        QStringLiteral("pbkdf2-sha256$abc$") + partes[2] + QLatin1Char('$') + partes[3],
        QStringLiteral("pbkdf2-sha256$1000$$") + partes[3],
        QStringLiteral("pbkdf2-sha256$1000$") + partes[2] + QStringLiteral("$!!"),
        QStringLiteral("pbkdf2-sha256$1000$") + partes[2] + QStringLiteral("$AAAA"),
        boa + QStringLiteral("$x"),
        QString(31, QLatin1Char('a')),
    };
    for (const QString &ruim : ruins)
        EXPECT_EQ(TPasswordDigest::Verificar(QStringLiteral("x"), ruim), TPasswordMatch::pmNoMatch) << qPrintable(ruim);
}
