/*
 * Checks that the declaration exists, then collects its observation, the DAM copies and the print
 * options in one TDocumentoImpressao and has the module prepare it. One id filter serves both
 * queries and the report's parameters, so all three refer to the same ITBI.
 */
#include "UImpressaoITBI.h"

#include "Tarvik.Exceptions.h"
#include "UMensagemUsuario.h"

using namespace Tarvik;

std::shared_ptr<const TPreparedReport> PrepararImpressaoITBI(TdmDocumentos &AModulo, int32_t AIdItbi,
                                                           const TOpcoesImpressaoITBI &AOpcoes,
                                                           const TdmDocumentos::TNomeReceita &ANomeReceita)
{
    const QVariantHash porItbi{{QStringLiteral("id_itbi"), AIdItbi}};
    IQueryPtr qITBI = AModulo.AbrirConsulta(RelatorioITBI, QStringLiteral("frITBI"), porItbi);
    // The observation below is read from this same row, so the check has to come first.
    if (qITBI->getDataset().IsEmpty())
        ERecusa::Erro(QStringLiteral("ITBI não encontrado!"));

    TDocumentoImpressao documento;
    documento.Relatorio = RelatorioITBI;
    documento.Parametros = porItbi;
    documento.Textos.insert(QStringLiteral("ValorObservacaoITBI"),
                            TdmDocumentos::TextoBlob(qITBI->getDataset().FieldByName(QStringLiteral("OBSERVACAO")).Value()));

    IQueryPtr qITBIDAM = AModulo.AbrirConsulta(RelatorioITBI, QStringLiteral("frITBIDAM"), porItbi);
    // No field names are passed here, unlike in the permit's print, so the defaults of
    // PreencherViasDam apply.
    TdmDocumentos::PreencherViasDam(documento, qITBIDAM->getDataset(), ANomeReceita);

    documento.Paginas.insert(QStringLiteral("ITBI"), AOpcoes.ImprimirItbi);
    documento.Paginas.insert(QStringLiteral("DAM"), AOpcoes.ImprimirDam);
    documento.Variaveis.insert(QStringLiteral("vias_dam_separadas"), AOpcoes.ViasDamSeparadas);
    return AModulo.Preparar(documento);
}
