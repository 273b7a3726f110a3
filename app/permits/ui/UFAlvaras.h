#pragma once
// "Alvarás": the workspace of the business permits. Lists the permits of the current month with
// their taxpayer, type and principal CNAE, counts the listed ones by status and starts every action
// on a permit: new, duplicate, edit or view (in the form registered for TAlvara), emit, cancel,
// filter, locate and export.

#include "Tarvik.UI.Base.Documentos.h"

#include <QString>

class TFAlvaras : public Tarvik::TFTarvikUIBaseDocumentos {
    Q_OBJECT
public:
    explicit TFAlvaras(QWidget *AParent = nullptr);

    // The registry form the workspace opens the permits in.
    static const QString FormularioAlvara;
    static QString SqlAlvaras();

protected:
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
};
