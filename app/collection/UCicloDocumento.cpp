#include "UCicloDocumento.h"

#include "UDMDocumentos.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Transaction.h"
#include "Tarvik.Security.Interfaces.h"

using namespace Tarvik;

void EmitirDocumentoComDAM(const IDBConnectionPtr &AConexao, IDamService &ADams, const TEmissaoDocumento &AEmissao)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(AEmissao.Permissao);

    if (!ADams.ExisteDAM(AEmissao.IdDocumento, AEmissao.TipoDam))
        AEmissao.SalvarDAM();
    // A Pix failure stops here: the DAMs stay, nothing is counted, the next emission asks again.
    ADams.PixGerarQRCode(AEmissao.IdDocumento, AEmissao.TipoDam);

    std::shared_ptr<const TPreparedReport> impresso;
    const IDBTransactionPtr transacao = BeginTransaction(AConexao);
    try {
        AEmissao.IncrementarQtdEmissoes();
        ADams.IncrementarQtdEmissoes(AEmissao.IdDocumento, AEmissao.TipoDam);
        if (AEmissao.StatusAntesDaImpressao)
            AEmissao.AlterarStatus();
        if (AEmissao.PrepararImpressao)
            impresso = AEmissao.PrepararImpressao();
        if (!AEmissao.StatusAntesDaImpressao)
            AEmissao.AlterarStatus();
        transacao->Commit();
    } catch (...) {
        transacao->Rollback();
        throw;
    }

    // With nothing asked to print (both options "N") the print-out has no page: no preview then.
    if (!impresso || impresso->PageCount() == 0)
        return;
    TdmDocumentos::Mostrar(impresso);
}
