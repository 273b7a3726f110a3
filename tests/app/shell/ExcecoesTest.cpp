/*
 * Checks the exception classes of the shell without throwing any of them: objects are built and
 * queried directly. A table of factories feeds one loop, which reads class name, logging level,
 * type and subtype through the common base pointer, so the values come from the derived classes.
 * Casts then confirm the intermediate bases. A second test compares complete message texts,
 * including input that holds placeholder characters.
 */
#include "UExcecoes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(Excecoes, ClassesCarryTheirLevelTypeAndSubtype)
{
    const struct {
        // Each factory hands a new object of a different derived class to the caller as a base
        // pointer. Storing the exceptions in the table by value would slice them down to the base.
        std::function<EBaseException *()> make;
        const char *className;
        TLoggingLevel level;
        const char *tipo;
        const char *subtipo;
    } cases[] = {
        {[] { return new EConnection(QStringLiteral("m")); }, "EConnection", TLoggingLevel::logNone, "", ""},
        {[] { return new EDatabaseException(QStringLiteral("m")); }, "EDatabaseException", TLoggingLevel::logNone, "", ""},
        {[] { return new EFirebirdServerNotFound(QStringLiteral("m")); }, "EFirebirdServerNotFound", TLoggingLevel::logNone, "", ""},
        {[] { return new EFirebirdServerNotStarted(QStringLiteral("m")); }, "EFirebirdServerNotStarted", TLoggingLevel::logNone, "", ""},
        {[] { return new EDatabaseConfigFileNotExists(QStringLiteral("m")); }, "EDatabaseConfigFileNotExists", TLoggingLevel::logNone, "", ""},
        {[] { return new EMigrationException(QStringLiteral("m")); }, "EMigrationException", TLoggingLevel::logNone, "", ""},
        {[] { return new EMigrationInProgress(QStringLiteral("m")); }, "EMigrationInProgress", TLoggingLevel::logNone, "", ""},
        {[] { return new EPermissionDenied(QStringLiteral("K"), QStringLiteral("I")); }, "EPermissionDenied", TLoggingLevel::logInfo, "PERMISSAO", "NEGADA"},
        {[] { return new EInvalidUserOrPassword(QStringLiteral("U")); }, "EInvalidUserOrPassword", TLoggingLevel::logInfo, "LOGIN", "USUARIO/SENHA"},
        {[] { return new EInvalidUserHash(QStringLiteral("U"), QStringLiteral("m")); }, "EInvalidUserHash", TLoggingLevel::logError, "LOGIN", "HASH"},
        {[] { return new EUserNotHaveGroup(QStringLiteral("U"), QStringLiteral("m")); }, "EUserNotHaveGroup", TLoggingLevel::logInfo, "LOGIN", "GRUPO"},
        {[] { return new EInativeUser(QStringLiteral("U"), QStringLiteral("m")); }, "EInativeUser", TLoggingLevel::logInfo, "LOGIN", "INATIVO"},
    };
    for (const auto &c : cases) {
        // Takes ownership of the raw pointer, so each object is freed before the next row is
        // built.
        std::unique_ptr<EBaseException> e(c.make());
        EXPECT_EQ(e->ClassName(), QString::fromLatin1(c.className));
        EXPECT_EQ(e->LoggingLevel(), c.level) << c.className;
        EXPECT_EQ(e->Tipo(), QString::fromLatin1(c.tipo)) << c.className;
        EXPECT_EQ(e->Subtipo(), QString::fromLatin1(c.subtipo)) << c.className;
        // The pointer form of dynamic_cast gives null on a mismatch, so a wrong base shows up as a
        // failed expectation and not as a std::bad_cast.
        EXPECT_NE(dynamic_cast<Tarvik::EBusinessException *>(e.get()), nullptr);
    }
    // The temporary unique_ptr lives until the end of the full expression, so the raw pointer is
    // still valid during the cast. Only the hierarchy matters here, hence the empty texts.
    EXPECT_NE(dynamic_cast<EDatabaseException *>(std::make_unique<EFirebirdServerNotFound>(QString()).get()), nullptr);
    EXPECT_NE(dynamic_cast<EAccesControlException *>(std::make_unique<EPermissionDenied>(QString(), QString()).get()), nullptr);
    EXPECT_NE(dynamic_cast<ELoginException *>(std::make_unique<EInativeUser>(QString(), QString()).get()), nullptr);
}

TEST(Excecoes, ConstructorsBuildTheMessages)
{
    const EPermissionDenied denied(QStringLiteral("TAB_REC_INS"), QStringLiteral("Incluir"));
    // The lines are separated by a single carriage return, with no line feed.
    EXPECT_EQ(denied.Message(), QStringLiteral("Você não tem permissão para executar essa ação!\rIdentificador: TAB_REC_INS\rItem: Incluir"));
    EXPECT_STREQ(denied.what(), "Você não tem permissão para executar essa ação!\rIdentificador: TAB_REC_INS\rItem: Incluir");

    EXPECT_EQ(EInvalidUserOrPassword(QStringLiteral("JOAO")).Message(), QStringLiteral("Usuário: JOAO. Usuário/senha inválido!"));
    // A user name is data, not a format: "jo%1ão%s" has to come out unchanged. Building the text
    // with chained arg() calls or printf-style formatting could replace or misread those marks.
    EXPECT_EQ(EInvalidUserOrPassword(QStringLiteral("jo%1ão%s")).Message(), QStringLiteral("Usuário: jo%1ão%s. Usuário/senha inválido!"));
    // The caller's text follows the user prefix, and its "%d" must survive as well.
    EXPECT_EQ(EUserNotHaveGroup(QStringLiteral("MARIA"), QStringLiteral("Sem grupo %d.")).Message(),
              QStringLiteral("Usuário: MARIA. Sem grupo %d."));
    EXPECT_EQ(EConnection(QStringLiteral("Falhou.")).Message(), QStringLiteral("Falhou."));
}
