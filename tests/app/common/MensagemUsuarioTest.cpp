/*
 * Checks where user messages go: to the receiver in force, which a TGravadorMensagens replaces
 * while it lives and gives back when its scope ends.
 */
#include "UMensagemUsuario.h"

#include <gtest/gtest.h>

TEST(MensagemUsuario, GoesToTheCurrentReceiverWhichARecorderReplacesForItsLifetime)
{
    std::vector<TGravadorMensagens::TMensagem> externas;
    // The former receiver is kept and put back at the end. The new one writes to externas by
    // reference, so it must not stay installed once this test returns.
    const auto anterior = TMensagemUsuario::DefinirReceptor(
        [&externas](TTipoMensagem tipo, const QString &texto) { externas.push_back({tipo, texto}); });
    {
        TGravadorMensagens gravador;
        TMensagemUsuario::Aviso(QStringLiteral("Atenção ao prazo"));
        TMensagemUsuario::Erro(QStringLiteral("Falhou"));
        TMensagemUsuario::Informacao(QStringLiteral("Data de vencimento alterada com sucesso!"));
        EXPECT_EQ(gravador.Mensagens(),
                  (std::vector<TGravadorMensagens::TMensagem>{
                      {TTipoMensagem::Aviso, QStringLiteral("Atenção ao prazo")},
                      {TTipoMensagem::Erro, QStringLiteral("Falhou")},
                      {TTipoMensagem::Informacao, QStringLiteral("Data de vencimento alterada com sucesso!")}}));
    }
    // The recorder is gone here, so this message lands in externas, the only one of the four sent
    // so far to do so.
    TMensagemUsuario::Aviso(QStringLiteral("depois"));
    TMensagemUsuario::DefinirReceptor(anterior);
    ASSERT_EQ(externas.size(), 1u);
    EXPECT_EQ(externas[0].Texto, QStringLiteral("depois"));
    EXPECT_NO_THROW(TMensagemUsuario::Aviso(QStringLiteral("sem receptor"))); // to the debug output
}
