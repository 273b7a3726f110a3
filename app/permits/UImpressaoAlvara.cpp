/*
 * Prepares the business permit's report from two queries on the same permit id, one for the permit
 * and one for its DAM. Their data and the caller's options are gathered in a TDocumentoImpressao,
 * and a single Preparar call at the end turns it into the pages returned.
 */
#include "UImpressaoAlvara.h"

#include "Tarvik.Exceptions.h"
#include "UMensagemUsuario.h"

using namespace Tarvik;

namespace {

// One name serves the queries and the report to prepare, so both refer to the same report.
const QString RelatorioAlvara = QStringLiteral("frxAlvara");

} // namespace

std::shared_ptr<const TPreparedReport> PrepararImpressaoAlvara(TdmDocumentos &AModulo, int32_t AIdAlvara,
                                                             const TOpcoesImpressaoAlvara &AOpcoes,
                                                             const TdmDocumentos::TNomeReceita &ANomeReceita)
{
    const QVariantHash porAlvara{{QStringLiteral("id_alvara"), AIdAlvara}};
    // Opened here to prove that the permit exists and to read its observation text.
    IQueryPtr qAlvara = AModulo.AbrirConsulta(RelatorioAlvara, QStringLiteral("frAlvara"), porAlvara);
    if (qAlvara->getDataset().IsEmpty())
        ERecusa::Erro(QStringLiteral("Alvará não encontrado!"));

    TDocumentoImpressao documento;
    documento.Relatorio = RelatorioAlvara;
    documento.Parametros = porAlvara;
    documento.Textos.insert(QStringLiteral("ValorObservacao"),
                            TdmDocumentos::TextoBlob(qAlvara->getDataset().FieldByName(QStringLiteral("ALVARA_OBSERVACAO")).Value()));

    IQueryPtr qAlvaraDAM = AModulo.AbrirConsulta(RelatorioAlvara, QStringLiteral("frAlvaraDAM"), porAlvara);
    TdmDocumentos::PreencherViasDam(documento, qAlvaraDAM->getDataset(), ANomeReceita);

    // Both pages are entered even when not wanted; the bool carries the choice.
    documento.Paginas.insert(QStringLiteral("Alvara"), AOpcoes.ImprimirAlvara);
    documento.Paginas.insert(QStringLiteral("DAM"), AOpcoes.ImprimirDam);
    documento.Variaveis.insert(QStringLiteral("vias_dam_separadas"), AOpcoes.ViasDamSeparadas);
    documento.Variaveis.insert(QStringLiteral("endereco_web_rodape"), AOpcoes.EnderecoWebRodape);
    return AModulo.Preparar(documento);
}
