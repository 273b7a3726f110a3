/*
 * Opens the permit, parameter and DAM queries of one report, gathers texts, DAM copies, page
 * switches and a variable in a TDocumentoImpressao, and returns what the module prepares from it.
 * The permit row is read first, because its absence ends the call. The parameters are optional:
 * without a row their texts are simply blank. The data sets are used through their query pointers,
 * which stay in scope until the fields have been read.
 */
#include "UImpressaoHabite.h"

#include "Tarvik.Exceptions.h"
#include "UMensagemUsuario.h"

using namespace Tarvik;

std::shared_ptr<const TPreparedReport> PrepararImpressaoHabite(TdmDocumentos &AModulo, int32_t AIdHabite,
                                                             const TOpcoesImpressaoHabite &AOpcoes,
                                                             const TdmDocumentos::TNomeReceita &ANomeReceita)
{
    const QString relatorio = QStringLiteral("frxHabite");
    const QVariantHash porHabite{{QStringLiteral("id_habite"), AIdHabite}};
    IQueryPtr qHabite = AModulo.AbrirConsulta(relatorio, QStringLiteral("frHabite"), porHabite);
    TDataSet &habite = qHabite->getDataset();
    // Stops here, before documento exists, so the blob reads of habite further down can count on a
    // row.
    if (habite.IsEmpty())
        ERecusa::Erro(QStringLiteral("Habite-se não encontrado!"));
    IQueryPtr qParametros = AModulo.AbrirConsulta(relatorio, QStringLiteral("frParametros"));
    TDataSet &parametros = qParametros->getDataset();
    // The lookup checks for a row on each use, so an empty parameter table gives blank texts
    // instead of a read from an empty data set.
    const auto parametro = [&parametros](const QString &ANome) {
        return parametros.IsEmpty() ? QString() : TdmDocumentos::TextoBlob(parametros.FieldByName(ANome).Value());
    };

    TDocumentoImpressao documento;
    documento.Relatorio = relatorio;
    documento.Parametros = porHabite;
    documento.Textos.insert(QStringLiteral("HabiteTexto1"), parametro(QStringLiteral("HABITE_TEXTO1")));
    documento.Textos.insert(QStringLiteral("HabiteTexto2"), parametro(QStringLiteral("HABITE_TEXTO2")));
    documento.Textos.insert(QStringLiteral("HabiteEspecificacao"),
                            TdmDocumentos::TextoBlob(habite.FieldByName(QStringLiteral("HABITE_ESPECIFICACAO")).Value()));
    documento.Textos.insert(QStringLiteral("HabiteObservacao"),
                            TdmDocumentos::TextoBlob(habite.FieldByName(QStringLiteral("HABITE_OBSERVACAO")).Value()));
    documento.Textos.insert(QStringLiteral("RodapeHabiteLegenda"), AOpcoes.Rodape);

    IQueryPtr qHabiteDAM = AModulo.AbrirConsulta(relatorio, QStringLiteral("frHabiteDAM"), porHabite);
    TdmDocumentos::PreencherViasDam(documento, qHabiteDAM->getDataset(), ANomeReceita, QStringLiteral("linha_digitavel"),
                                    QStringLiteral("barra"));
    // Both switches are stored even when false, so each page carries an explicit choice.
    documento.Paginas.insert(QStringLiteral("Habite"), AOpcoes.ImprimirHabite);
    documento.Paginas.insert(QStringLiteral("DAM"), AOpcoes.ImprimirDam);
    documento.Variaveis.insert(QStringLiteral("vias_dam_separadas"), AOpcoes.ViasDamSeparadas);
    return AModulo.Preparar(documento);
}
