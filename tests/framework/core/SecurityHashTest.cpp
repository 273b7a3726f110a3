/*
 * Checks that the row hashes of permissions, groups and users equal the MD5, as lower-case hex, of
 * the row's values written one after another and followed by the private salt. The expected texts
 * are spelled out by hand, so the fixture first puts a known salt into the shared core settings
 * and puts the saved settings back afterwards.
 */
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Security.Hash.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

QString md5OfText(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

class SecurityHashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSaved = CoreSettings();
        // A changed copy is installed, so that every setting but the salt keeps its value.
        TCoreSettings settings = FSaved;
        settings.PrivateSalt = QStringLiteral("sal-de-teste");
        SetCoreSettings(settings);
    }
    void TearDown() override { SetCoreSettings(FSaved); }

private:
    TCoreSettings FSaved;
};

} // namespace

TEST_F(SecurityHashTest, EachRowHashIsTheSaltedMd5OfItsValuesJoinedWithoutSeparator)
{
    EXPECT_EQ(TSecurityHash::CalcularHashPermissao(15, "ADM", "TAB_SERV_INS"), md5OfText("15ADMTAB_SERV_INSsal-de-teste"));
    EXPECT_EQ(TSecurityHash::CalcularHashGrupo("ADMIN", "Administradores", "S"), md5OfText("ADMINAdministradoresSsal-de-teste"));
    EXPECT_EQ(TSecurityHash::CalcularHashUsuario(RUsuarioHash{"ana", "ana@x.br", "7133334444", "d41d8", "ADMIN|CAIXA", "A",
                                                              "N", "S"}),
              md5OfText("anaana@x.br7133334444d41d8ADMIN|CAIXAANSsal-de-teste"));
    // A user row without e-mail and telephone hashes as the older layout did.
    EXPECT_EQ(TSecurityHash::CalcularHashUsuario(RUsuarioHash{"ana", "", "", "d41d8", "G1", "A", "N", "S"}),
              md5OfText("anad41d8G1ANSsal-de-teste"));
    // MD5 gives 16 bytes, hence 32 hex digits.
    EXPECT_EQ(TSecurityHash::CalcularHashPermissao(15, "ADM", "TAB_X").size(), 32);
}
