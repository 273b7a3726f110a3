#include "Tarvik.UI.Interaction.Script.h"
#include "UDialogUtils.h"

#include <gtest/gtest.h>

using TKind = Tarvik::TScriptedUserInteraction::TKind;

TEST(UDialogUtils, ShowMessageAndJanelaSimNaoGoThroughTheUserInteraction)
{
    Tarvik::TScriptedUserInteraction ui;
    ::TDialogUtils::ShowMessage(QStringLiteral("Informe o CPF."), mtWarning);
    ::TDialogUtils::ShowMessage(QStringLiteral("Erro ao gravar."), mtError);
    ::TDialogUtils::ShowMessage(QStringLiteral("Gravado."), mtInformation);
    ::TDialogUtils::ShowMessage(QStringLiteral("nada"), mtConfirmation);
    EXPECT_EQ(ui.Messages(), QStringList({"Informe o CPF.", "Erro ao gravar.", "Gravado."}));
    QStringList titles;
    for (const auto &s : ui.Shown(TKind::Message))
        titles << s.Title;
    EXPECT_EQ(titles, QStringList({"Atenção", "Erro", "Informação"}));

    ui.AnswerQuestion(false);
    ui.AnswerQuestion(true);
    EXPECT_FALSE(::TDialogUtils::JanelaSimNao(QStringLiteral("Confirmação"), QStringLiteral("Salvar?"), bSim));
    EXPECT_TRUE(::TDialogUtils::JanelaSimNao(QStringLiteral("Confirmação"), QStringLiteral("Excluir?"), bNao));
    const auto questions = ui.Shown(TKind::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].Default, Tarvik::bYes);
    EXPECT_EQ(questions[1].Default, Tarvik::bNo);
    EXPECT_EQ(questions[1].Title, "Confirmação");
    EXPECT_EQ(questions[1].Text, "Excluir?");
}
