/*
 * Tests the check of a cancellation reason: blanks and control characters at both ends do not
 * count towards the minimum of 15, and the maximum is a parameter. Refusals arrive as ERecusa,
 * which the helper turns into an optional message that can be compared.
 */
#include "UMotivoCancelamento.h"

#include <gtest/gtest.h>

namespace {

// The refusal ValidarMotivoCancelamento raises, or nothing.
std::optional<TMensagem> recusaDoMotivo(const QString &AMotivo, TTipoMensagem ATipo = TTipoMensagem::Erro, int AMaximo = 255)
{
    try {
        ValidarMotivoCancelamento(AMotivo, ATipo, AMaximo);
    } catch (const ERecusa &e) {
        return e.Mensagem();
    }
    return std::nullopt;
}

} // namespace

TEST(MotivoCancelamento, NeedsFifteenCharactersBesidesTheBlanksAndControlCharactersAround)
{
    const TMensagem curto{TTipoMensagem::Informacao, QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")};
    // "motivo curto.." has 14 characters, one short, and nothing put around it makes up the
    // difference. "motivo completo" has exactly 15.
    for (const char *texto : {"", "motivo curto..", "   motivo curto..   ", "\tmotivo curto..\n", "\x01motivo curto..\x02",
                              "               "})
        EXPECT_EQ(recusaDoMotivo(QString::fromUtf8(texto), TTipoMensagem::Informacao), curto) << texto;
    for (const char *texto : {"motivo completo", "  motivo completo  ", "\x01motivo completo\r\n"})
        EXPECT_EQ(recusaDoMotivo(QString::fromUtf8(texto)), std::nullopt) << texto;
    // The kind passed in comes back in the refusal; the text stays the same.
    EXPECT_EQ(recusaDoMotivo(QStringLiteral("motivo curto..")), (TMensagem{TTipoMensagem::Erro, curto.Texto}));
    EXPECT_EQ(MotivoAparado(QString::fromUtf8("\t motivo \x01\n")), QStringLiteral("motivo"));
}

TEST(MotivoCancelamento, RefusesWhatTheColumnCannotHoldAsTyped)
{
    // Both sides of the limit: 255 passes and 256 is refused. The 8 characters of a stored prefix
    // leave 255 - 8 = 247.
    EXPECT_EQ(recusaDoMotivo(QString(255, QLatin1Char('m'))), std::nullopt);
    EXPECT_EQ(recusaDoMotivo(QString(256, QLatin1Char('m'))),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("O motivo deve conter, no máximo, 255 caracteres!")}));
    // A launch stores "Motivo: " before it.
    EXPECT_EQ(recusaDoMotivo(QString(248, QLatin1Char('m')), TTipoMensagem::Aviso, 247),
              (TMensagem{TTipoMensagem::Aviso, QStringLiteral("O motivo deve conter, no máximo, 247 caracteres!")}));
}
