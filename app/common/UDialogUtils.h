#pragma once
// The desktop's message boxes and yes/no questions, shown through the process's
// Tarvik::IUserInteraction. TGridUtils (the grid export) comes with the shell.

#include "Tarvik.Utils.Dialog.h"

#include <QString>

// The message kinds, as the desktop's callers name them.
using Tarvik::TMsgDlgType;
using Tarvik::mtWarning;
using Tarvik::mtError;
using Tarvik::mtInformation;
using Tarvik::mtConfirmation;
using Tarvik::mtCustom;

enum TBotao { bSim, bNao };

class TDialogUtils {
public:
    // An application-modal box with an OK button: warning "Atenção", error "Erro", information
    // "Informação"; the confirmation and custom kinds show nothing.
    static void ShowMessage(const QString &mensagem, Tarvik::TMsgDlgType tipo);
    // An application-modal Yes/No question; BotaoSelecionado is the default button. True on Yes.
    static bool JanelaSimNao(const QString &titulo, const QString &mensagem, TBotao BotaoSelecionado);
};
