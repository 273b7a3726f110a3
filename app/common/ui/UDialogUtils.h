#pragma once
// The desktop's message boxes and yes/no questions, shown through the process's
// Tarvik::IUserInteraction, and the export of a listing to a spreadsheet file.

#include "Tarvik.Utils.Dialog.h"
#include "UMensagemUsuario.h"

#include <QString>

class QAbstractItemModel;
namespace Tarvik {
class TGridView;
}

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
    // A service's message (or refusal) in the box of its kind: warning, error or information.
    static void ShowMessage(const TMensagem &mensagem);
    // An application-modal Yes/No question; BotaoSelecionado is the default button. True on Yes.
    static bool JanelaSimNao(const QString &titulo, const QString &mensagem, TBotao BotaoSelecionado);
};

class TGridUtils {
public:
    // Asks where to save (NomeArquivo suggested, ".xlsx", overwrite confirmed), writes every row of
    // the grid's model there and offers to open the file. Nothing happens when the user cancels; a
    // file that cannot be written raises Tarvik::EBusinessException and leaves any old file as it was.
    static void ExportarParaXLSX(QAbstractItemModel *Grid, const QString &NomeArquivo);
    // A listing: every row of its filtered, sorted statement (not only the pages on screen), read
    // off the screen's thread with progress and "Cancelar"; its visible columns in the order they
    // show. The file is written once the rows are read (the call returns before); a cancelled
    // reading writes nothing, a failure goes to the exception handler.
    static void ExportarParaXLSX(Tarvik::TGridView *Grid, const QString &NomeArquivo);
    // The model as a worksheet: the column titles in bold, then every row (the model fetches them
    // all first); numbers, dates, times and yes/no as native cells, numbers with the decimals the
    // grid shows, texts as texts.
    static void GravarXLSX(QAbstractItemModel &AModel, const QString &AArquivo);
};
