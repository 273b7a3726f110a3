/*
 * Checks that a refusal thrown as ERecusa keeps its kind and text as far as the message box, and
 * that questions return the scripted answers. The scripted interaction must exist before the
 * calls, since the code reaches it through UserInteraction() and it records what was shown.
 * TipoDeCaixa translates the kind, and the box's title follows from the result.
 */
#include "Tarvik.UI.Interaction.Script.h"
#include "UDialogUtils.h"

#include <gtest/gtest.h>

using TKind = Tarvik::TScriptedUserInteraction::TKind;

TEST(UDialogUtils, ARefusalIsShownThroughTheSeamInTheBoxOfItsKind)
{
    struct Case {
        TTipoMensagem tipo;
        Tarvik::TMsgDlgType caixa;
        const char *titulo;
    } cases[] = {
        {TTipoMensagem::Aviso, mtWarning, "Atenção"},
        {TTipoMensagem::Erro, mtError, "Erro"},
        {TTipoMensagem::Informacao, mtInformation, "Informação"},
    };
    Tarvik::TScriptedUserInteraction ui;
    for (const Case &c : cases) {
        EXPECT_EQ(TipoDeCaixa(c.tipo), c.caixa);
        try {
            throw ERecusa(c.tipo, QStringLiteral("Informe o CPF."));
        } catch (const ERecusa &e) {
            Tarvik::UserInteraction().ShowMessage(TipoDeCaixa(e.Tipo()), e.Message());
        }
    }
    // This confirmation must leave no message on record: the count below stays at three.
    Tarvik::UserInteraction().ShowMessage(mtConfirmation, QStringLiteral("nada"));
    const auto shown = ui.Shown(TKind::Message);
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].MessageKind, cases[i].caixa);
        EXPECT_EQ(shown[i].Title, QString::fromUtf8(cases[i].titulo));
        EXPECT_EQ(shown[i].Text, "Informe o CPF.");
    }

    // Answers are queued first and taken in order. Each is the opposite of its question's default
    // button, so a result that merely echoed the default would fail.
    ui.AnswerQuestion(false);
    ui.AnswerQuestion(true);
    EXPECT_FALSE(Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"), QStringLiteral("Salvar?"), Tarvik::bYes));
    EXPECT_TRUE(Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"), QStringLiteral("Excluir?"), Tarvik::bNo));
    const auto questions = ui.Shown(TKind::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].Default, Tarvik::bYes);
    EXPECT_EQ(questions[1].Default, Tarvik::bNo);
    EXPECT_EQ(questions[1].Title, "Confirmação");
    EXPECT_EQ(questions[1].Text, "Excluir?");
}
