#include "UImpressaoAlvara.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Utils.Format.h"

using namespace Tarvik;

namespace {

const QString RelatorioAlvara = QStringLiteral("frxAlvara");

QString textoCampo(const QVariant &AValor) { return AValor.isNull() ? QString() : AValor.toString(); }

// A text blob comes as its UTF-8 bytes.
QString textoBlob(const QVariant &AValor)
{
    if (AValor.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(AValor.toByteArray());
    return textoCampo(AValor);
}

// The reference printed beside a revenue line, by its value type.
QString referenciaReceita(const QString &ATipoValor, const QVariant &AReferencia)
{
    if (ATipoValor == QLatin1String("I"))
        return FormatFloat(QStringLiteral("##0.00 %"), AReferencia.toDouble());
    if (ATipoValor == QLatin1String("U"))
        return FormatFloat(QStringLiteral("##0.00"), AReferencia.toDouble());
    if (ATipoValor == QLatin1String("V"))
        return QStringLiteral("R$");
    return QString();
}

} // namespace

std::shared_ptr<const TPreparedReport> PrepararImpressaoAlvara(TdmDocumentos &AModulo, int32_t AIdAlvara,
                                                             const TOpcoesImpressaoAlvara &AOpcoes,
                                                             const TdmDocumentos::TNomeReceita &ANomeReceita)
{
    const QVariantHash porAlvara{{QStringLiteral("id_alvara"), AIdAlvara}};
    IQueryPtr qAlvara = AModulo.AbrirConsulta(RelatorioAlvara, QStringLiteral("frAlvara"), porAlvara);
    if (qAlvara->getDataset().IsEmpty())
        throw EBusinessException(QStringLiteral("Alvará não encontrado!"));

    TDocumentoImpressao documento;
    documento.Relatorio = RelatorioAlvara;
    documento.Parametros = porAlvara;
    documento.Textos.insert(QStringLiteral("ValorObservacao"),
                            textoBlob(qAlvara->getDataset().FieldByName(QStringLiteral("ALVARA_OBSERVACAO")).Value()));

    IQueryPtr qAlvaraDAM = AModulo.AbrirConsulta(RelatorioAlvara, QStringLiteral("frAlvaraDAM"), porAlvara);
    TDataSet &dam = qAlvaraDAM->getDataset();
    const auto campoDam = [&dam](const QString &ANome) {
        return dam.IsEmpty() ? QVariant() : dam.FieldByName(ANome).Value();
    };

    if (AOpcoes.ImprimirDam) {
        // Lines packed from the top; the fifth revenue has no slot but counts in the total.
        for (int n = 1; n <= LinhasReceitaDamAlvara; ++n) {
            documento.Textos.insert(QStringLiteral("imposto%1").arg(n), QString());
            documento.Textos.insert(QStringLiteral("referencia%1").arg(n), QString());
            documento.Textos.insert(QStringLiteral("valor%1").arg(n), QString());
        }
        int k = 1;
        for (int n = 1; n <= LinhasReceitaDamAlvara; ++n) {
            const QVariant idReceita = campoDam(QStringLiteral("REC%1_ID").arg(n));
            if (idReceita.isNull())
                continue;
            documento.Textos.insert(QStringLiteral("imposto%1").arg(k), ANomeReceita(idReceita.toInt()));
            documento.Textos.insert(QStringLiteral("referencia%1").arg(k),
                                    referenciaReceita(textoCampo(campoDam(QStringLiteral("REC%1_TIPO_VALOR").arg(n))),
                                                      campoDam(QStringLiteral("REC%1_REFERENCIA").arg(n))));
            documento.Textos.insert(QStringLiteral("valor%1").arg(k),
                                    FormatFloat(QStringLiteral("###,###,##0.00"),
                                                campoDam(QStringLiteral("REC%1_VALOR").arg(n)).toDouble()));
            ++k;
        }
        documento.Textos.insert(QStringLiteral("valor_total_impostos"),
                                FormatFloat(QStringLiteral("#,0.00"), campoDam(QStringLiteral("VALOR_TOTAL")).toDouble()));
        const bool comCodigoBarras = !textoCampo(campoDam(QStringLiteral("CODIGO_BARRAS"))).trimmed().isEmpty();
        documento.Visiveis.insert(QStringLiteral("Memo140"), comCodigoBarras);
        documento.Visiveis.insert(QStringLiteral("BarCode1"), comCodigoBarras);
    }
    const bool comPix = !textoCampo(campoDam(QStringLiteral("PIX_QRCODE"))).trimmed().isEmpty();
    documento.Visiveis.insert(QStringLiteral("PixLabel"), comPix);
    documento.Visiveis.insert(QStringLiteral("PixQRCode"), comPix);

    documento.Paginas.insert(QStringLiteral("Alvara"), AOpcoes.ImprimirAlvara);
    documento.Paginas.insert(QStringLiteral("DAM"), AOpcoes.ImprimirDam);
    documento.Variaveis.insert(QStringLiteral("vias_dam_separadas"), AOpcoes.ViasDamSeparadas);
    documento.Variaveis.insert(QStringLiteral("endereco_web_rodape"), AOpcoes.EnderecoWebRodape);
    return AModulo.Preparar(documento);
}
