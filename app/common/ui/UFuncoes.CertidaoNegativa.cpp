// Printing a clearance certificate: the desktop's part of the certificate rules.
#include "UFuncoes.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "UDMDocumentos.Tela.h"
#include "UDMDocumentos.h"
#include "UDialogUtils.h"

using namespace Tarvik;

// Checks the permission before anything is read, then looks up the result alone, so the document
// is prepared only for a certificate that may be printed.
void TFuncoesCertidaoNegativa::ImprimirCertidaoNegativa(int32_t _id_certidao)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("LAN_CERT_EMI"));
    IQueryPtr query = TFireDacQuery::New(TFuncoes::Connection());
    query->SQL() << QStringLiteral("select resultado from tb_certidao_negativa where id_certidao = :id_certidao");
    query->setParamValue(QStringLiteral("id_certidao"), _id_certidao);
    query->Open();
    // The field read below needs a row, so this relies on Aviso not returning.
    if (query->getDataset().Eof())
        ERecusa::Aviso(QStringLiteral("Certidão não encontrada!"));
    // Result "P" ends in a warning without a preview; other results go on to be prepared and
    // shown.
    if (query->Fields()[0].AsString() == QLatin1String("P")) {
        Tarvik::UserInteraction().ShowMessage(
            mtWarning, QStringLiteral("Não é possível imprimir certidão positiva de débitos."));
        return;
    }
    MostrarDocumento(dmDocumentos().PrepararCertidaoNegativa(_id_certidao));
}
