/*
 * Forwards message boxes and yes/no questions to Tarvik::TDialogUtils, mapping the local
 * default-button enum to the library's.
 */
#include "UDialogUtils.h"

void TDialogUtils::ShowMessage(const QString &mensagem, Tarvik::TMsgDlgType tipo)
{
    Tarvik::TDialogUtils::ShowMessage(mensagem, tipo);
}

bool TDialogUtils::JanelaSimNao(const QString &titulo, const QString &mensagem, TBotao BotaoSelecionado)
{
    return Tarvik::TDialogUtils::Confirmation(titulo, mensagem, BotaoSelecionado == bSim ? Tarvik::bYes : Tarvik::bNo);
}
