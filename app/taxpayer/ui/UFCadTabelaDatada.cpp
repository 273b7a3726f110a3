/*
 * Keeps start dates unique in the dated tables. Each derived form passes the service method that
 * looks for a taken date; ValidarData calls it both when the date editor loses the focus and
 * before the base saves.
 */
#include "UFCadTabelaDatada.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "UDialogUtils.h"

#include <QFocusEvent>

using namespace Tarvik;

TFCadTabelaDatada::TFCadTabelaDatada(const QString &ACaption, TExisteData AExisteData, QWidget *AParent)
    : TFTarvikUIBaseCadastro(ACaption, AParent), FExisteData(AExisteData)
{
}

bool TFCadTabelaDatada::ValidarData()
{
    const QDate data = ed_data->Date();
    // On insert there is no row to leave out, so 0 makes any row on the date count; on edit the
    // row's own id keeps it from clashing with itself.
    const int32_t id = Logica().State() == insert ? 0 : IdEditado();
    const std::shared_ptr<IReceitaService> receitas = GlobalContainer().Resolve<IReceitaService>();
    if (!((*receitas).*FExisteData)(data, id))
        return true;
    Tarvik::UserInteraction().ShowMessage(mtWarning, QStringLiteral("Já existe um registro com a data informada"));
    setarFoco(ed_data);
    return false;
}

void TFCadTabelaDatada::btSalvarClick()
{
    if (ValidarData())
        TFTarvikUIBaseCadastro::btSalvarClick();
}

bool TFCadTabelaDatada::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Leaving the date editor for another control of the form; the focus the warning's own box
    // takes (or gives back) is no leaving.
    if (AWatched == ed_data && AEvent->type() == QEvent::FocusOut && !FValidando && Logica().State() != browse) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(AEvent)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            // The warning and the returning focus can raise another FocusOut inside this call; the
            // flag stops a second check.
            FValidando = true;
            RunGuarded([this] { ValidarData(); });
            FValidando = false;
        }
    }
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}
