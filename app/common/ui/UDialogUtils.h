#pragma once
// The desktop's messages go through the one seam, Tarvik::UserInteraction(); here the kind of box a
// service's message takes, and the export of a listing to a spreadsheet file.

#include "Tarvik.UI.Interaction.h"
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

// The box a service's message or refusal (ERecusa) is shown in: warning, error or information.
Tarvik::TMsgDlgType TipoDeCaixa(TTipoMensagem ATipo);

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
