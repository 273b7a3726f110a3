#pragma once
// "Certidões de Habite-se": the workspace of the occupancy permits. Lists the permits of the
// current month with their taxpayer, construction and technical manager, counts the listed ones by
// status and starts every action on a permit: new, duplicate, edit or view (in the form registered
// for THabite), emit, cancel, filter, locate and export.

#include "Tarvik.UI.Base.Documentos.h"

#include <QString>

class TFHabites : public Tarvik::TFTarvikUIBaseDocumentos {
    Q_OBJECT
public:
    explicit TFHabites(QWidget *AParent = nullptr);

    // The registry form the workspace opens the permits in.
    static const QString FormularioHabite;
    // The list's statement. Addresses are left-joined: a permit whose street, district or city
    // is missing is still listed, so it can still be emitted or cancelled.
    static QString SqlHabites();

protected:
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
};

class IHabiteService;

// The cancellation of occupancy permit AId as the workspace offers it: the reason asked first
// ("Cancelamento de Habite-se", PedirMotivoCancelamento), then the service's cancellation with
// it, which refuses what it does not accept.
void CancelarHabitePelaTela(IHabiteService &AHabites, int32_t AId);
