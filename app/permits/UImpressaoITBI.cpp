#include "UImpressaoITBI.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Utils.Format.h"

using namespace Tarvik;

namespace {

// The DAM page has room for four revenue lines.
constexpr int LinhasReceitaDamITBI = 4;

QString impressaoItbiTexto(const QVariant &AValor) { return AValor.isNull() ? QString() : AValor.toString(); }

// A text blob comes as its UTF-8 bytes.
QString impressaoItbiBlob(const QVariant &AValor)
{
    if (AValor.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(AValor.toByteArray());
    return impressaoItbiTexto(AValor);
}

} // namespace

QString ReferenciaLinhaDamITBI(const QString &ATipoValor, double AReferencia)
{
    if (ATipoValor == QLatin1String("I"))
        return FormatFloat(QStringLiteral("##0.00 %"), AReferencia);
    if (ATipoValor == QLatin1String("U"))
        return FormatFloat(QStringLiteral("##0.00"), AReferencia);
    if (ATipoValor == QLatin1String("V"))
        return QStringLiteral("R$");
    return QString();
}

std::shared_ptr<const TPreparedReport> PrepararImpressaoITBI(TdmDocumentos &AModulo, int32_t AIdItbi,
                                                           const TOpcoesImpressaoITBI &AOpcoes,
                                                           const TdmDocumentos::TNomeReceita &ANomeReceita)
{
    const QVariantHash porItbi{{QStringLiteral("id_itbi"), AIdItbi}};
    IQueryPtr qITBI = AModulo.AbrirConsulta(RelatorioITBI, QStringLiteral("frITBI"), porItbi);
    if (qITBI->getDataset().IsEmpty())
        throw EBusinessException(QStringLiteral("ITBI não encontrado!"));

    TDocumentoImpressao documento;
    documento.Relatorio = RelatorioITBI;
    documento.Parametros = porItbi;
    documento.Textos.insert(QStringLiteral("ValorObservacaoITBI"),
                            impressaoItbiBlob(qITBI->getDataset().FieldByName(QStringLiteral("OBSERVACAO")).Value()));

    IQueryPtr qITBIDAM = AModulo.AbrirConsulta(RelatorioITBI, QStringLiteral("frITBIDAM"), porItbi);
    TDataSet &dam = qITBIDAM->getDataset();
    const auto campoDam = [&dam](const QString &ANome) { return dam.IsEmpty() ? QVariant() : dam.FieldByName(ANome).Value(); };

    if (AOpcoes.ImprimirDam) {
        for (int n = 1; n <= LinhasReceitaDamITBI; ++n) {
            documento.Textos.insert(QStringLiteral("imposto%1").arg(n), QString());
            documento.Textos.insert(QStringLiteral("referencia%1").arg(n), QString());
            documento.Textos.insert(QStringLiteral("valor%1").arg(n), QString());
        }
        // Slots 1 to 4 packed from the top; a fifth line counts in the total only.
        int k = 1;
        for (int n = 1; n <= LinhasReceitaDamITBI; ++n) {
            const QVariant idReceita = campoDam(QStringLiteral("REC%1_ID").arg(n));
            if (idReceita.isNull())
                continue;
            documento.Textos.insert(QStringLiteral("imposto%1").arg(k), ANomeReceita(idReceita.toInt()));
            documento.Textos.insert(QStringLiteral("referencia%1").arg(k),
                                    ReferenciaLinhaDamITBI(impressaoItbiTexto(campoDam(QStringLiteral("REC%1_TIPO_VALOR").arg(n))),
                                                           campoDam(QStringLiteral("REC%1_REFERENCIA").arg(n)).toDouble()));
            documento.Textos.insert(QStringLiteral("valor%1").arg(k),
                                    FormatFloat(QStringLiteral("###,###,##0.00"),
                                                campoDam(QStringLiteral("REC%1_VALOR").arg(n)).toDouble()));
            ++k;
        }
        documento.Textos.insert(QStringLiteral("valor_total_impostos"),
                                FormatFloat(QStringLiteral("#,0.00"), campoDam(QStringLiteral("VALOR_TOTAL")).toDouble()));
        const bool comCodigoBarras = !impressaoItbiTexto(campoDam(QStringLiteral("CODIGO_BARRAS"))).trimmed().isEmpty();
        documento.Visiveis.insert(QStringLiteral("Memo140"), comCodigoBarras);
        documento.Visiveis.insert(QStringLiteral("BarCode1"), comCodigoBarras);
    }
    const bool comPix = !impressaoItbiTexto(campoDam(QStringLiteral("PIX_QRCODE"))).trimmed().isEmpty();
    documento.Visiveis.insert(QStringLiteral("PixLabel"), comPix);
    documento.Visiveis.insert(QStringLiteral("PixQRCode"), comPix);

    documento.Paginas.insert(QStringLiteral("ITBI"), AOpcoes.ImprimirItbi);
    documento.Paginas.insert(QStringLiteral("DAM"), AOpcoes.ImprimirDam);
    documento.Variaveis.insert(QStringLiteral("vias_dam_separadas"), AOpcoes.ViasDamSeparadas);
    return AModulo.Preparar(documento);
}
