#pragma once
// "ITBIs - Transmissões de Bens Imóveis": the workspace of the real-estate transfer declarations.
// Lists the ITBIs of the current month with their parties, nature, property and registry office,
// counts the listed ones by status and starts every action on an ITBI: new, duplicate, edit or view
// (in the form registered for TItbi), emit, cancel, filter, locate and export.

#include "Tarvik.UI.Base.Documentos.h"

#include <QString>

class TFITBIs : public Tarvik::TFTarvikUIBaseDocumentos {
    Q_OBJECT
public:
    explicit TFITBIs(QWidget *AParent = nullptr);

    static const QString FormularioITBI;
    static QString SqlITBIs();

protected:
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    // An ITBI neither launched, emitted nor cancelled opens for viewing without a title.
    QString TituloDoFormulario(const Tarvik::TEntity &AItbi, bool *AEditavel) const override;

private:
    // The cancellation of the current row: refused with a message while the acquirer is not the
    // property's current owner or no transmitter is named.
    bool cancelar(int32_t AId);
};

class IItbiService;

// The cancellation of ITBI AId as the workspace offers it: the reason asked first ("Cancelamento
// de ITBI", a box of at most 255 characters), then the service's cancellation with it, the
// property going back to AIdTransmitente; the service refuses what it does not accept.
void CancelarITBIPelaTela(IItbiService &AItbis, int32_t AId, int32_t AIdImovel, int32_t AIdTransmitente);
