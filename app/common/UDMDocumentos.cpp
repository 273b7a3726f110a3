/*
 * Turns a document's id into a prepared print-out. A query first settles whether the record
 * exists, the texts, flags and parameters are gathered in a TDocumentoImpressao, and Preparar
 * applies them to the report kept under its template name. That report carries its state from one
 * print to the next, so the filling code writes its texts and flags even when they are empty or
 * false. Showing is a separate step that needs no module instance: Mostrar hands the pages to a
 * process-wide viewer. The module itself must be made by CriarDmDocumentos before dmDocumentos()
 * can return it.
 */
#include "UDMDocumentos.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Engine.h"
#include "Tarvik.Utils.Format.h"
#include "UDMDocumentos.Campos.h"
#include "UMensagemUsuario.h"

#include <mutex>

using namespace Tarvik;

namespace {


// The taxpayer's reference of a revenue line by the kind of its value.
QString referenciaReceita(const QString &ATipoValor, const QVariant &AReferencia)
{
    if (ATipoValor == QLatin1String("I"))
        return FormatFloat(QStringLiteral("##0.00 %"), AReferencia.toDouble());
    if (ATipoValor == QLatin1String("U"))
        return FormatFloat(QStringLiteral("##0.00"), AReferencia.toDouble());
    if (ATipoValor == QLatin1String("V"))
        return QStringLiteral("R$");
    // A null or unknown kind leaves the reference column blank.
    return QString();
}

// Bytes are decoded explicitly as UTF-8; a value that already arrives as text takes the toString
// path instead, so both forms of the column work.
QString textoDoBlob(const QVariant &AValor)
{
    if (AValor.isNull())
        return QString();
    return AValor.typeId() == QMetaType::QByteArray ? QString::fromUtf8(AValor.toByteArray()) : AValor.toString();
}

// The holder is a function static, built on first use, so it does not depend on the initialisation
// order of other units. It stays null until CriarDmDocumentos fills it.
std::unique_ptr<TdmDocumentos> &instancia()
{
    static std::unique_ptr<TdmDocumentos> modulo;
    return modulo;
}

} // namespace

void RegistrarCamposCalculadosDocumentos()
{
    using namespace UDMDocumentosCampos;
    TReportCalculatedFields::Register(QStringLiteral("UfDescricao"),
                                      [](const TReportRowReader &row) { return QVariant(DescricaoEstado(row(QStringLiteral("UF")))); });
    TReportCalculatedFields::Register(QStringLiteral("NotaUfDescricao"),
                                      [](const TReportRowReader &row) { return QVariant(DescricaoEstado(row(QStringLiteral("T_UF")))); });
    TReportCalculatedFields::Register(QStringLiteral("NotaValorTotalExtenso"), [](const TReportRowReader &row) {
        return QVariant(ValorPorExtensoEntreParenteses(ReportValueToNumber(row(QStringLiteral("NOTA_VALOR_TOTAL")))));
    });
    TReportCalculatedFields::Register(QStringLiteral("CertidaoCpfCnpjDescricao"), [](const TReportRowReader &row) {
        return QVariant(CpfCnpjDescricao(Texto(row(QStringLiteral("CONTRIBUINTE_TIPO"))), Texto(row(QStringLiteral("CONTRIBUINTE_CPF_CNPJ")))));
    });
    TReportCalculatedFields::Register(QStringLiteral("DamPartes"), [](const TReportRowReader &row) {
        // PartesDoDam takes six doubles in a row, so a swapped pair would still compile and print
        // under the wrong label; keep this order equal to its declaration.
        const auto valor = [&row](const char *ACampo) { return ReportValueToNumber(row(QLatin1String(ACampo))); };
        return QVariant(PartesDoDam(valor("VALOR_PARCELA"), valor("MULTA"), valor("JUROS"), valor("MULTA_APLICADA"),
                                    valor("DESCONTO"), valor("VALOR_TOTAL")));
    });
    // Text blobs reach the report as bytes, which it does not print.
    TReportCalculatedFields::Register(QStringLiteral("CertidaoTitulo"),
                                      [](const TReportRowReader &row) { return QVariant(textoDoBlob(row(QStringLiteral("TITULO")))); });
    TReportCalculatedFields::Register(QStringLiteral("CertidaoLegislacao"), [](const TReportRowReader &row) {
        return QVariant(textoDoBlob(row(QStringLiteral("LEGISLACAO"))));
    });
    TReportCalculatedFields::Register(QStringLiteral("CertidaoValidadeComplemento"), [](const TReportRowReader &row) {
        const QVariant emissao = row(QStringLiteral("DATA_HORA_EMISSAO"));
        const QVariant validade = row(QStringLiteral("VALIDADE"));
        // The day count needs both ends, so a missing issue or validity gives an empty text
        // instead of a number counted from a null date.
        if (emissao.isNull() || validade.isNull())
            return QVariant(QString());
        return QVariant(ValidadeComplemento(ReportValueToDateTime(emissao), ReportValueToDateTime(validade)));
    });
}

TdmDocumentos::TdmDocumentos(IDBConnectionPtr AConnection, TFonteImagens AImagens)
    : FConnection(std::move(AConnection)), FImagens(std::move(AImagens))
{
    // Templates look their hooks up when they load.
    RegistrarCamposCalculadosDocumentos();
}

// Defined here because the header only forward-declares TReport, and destroying the map of
// unique_ptr needs the complete type.
TdmDocumentos::~TdmDocumentos() = default;

// Each report sits behind its own unique_ptr, so the reference returned stays valid while other
// templates are added to the map.
TReport &TdmDocumentos::Relatorio(const QString &ANome)
{
    auto it = FRelatorios.find(ANome);
    if (it == FRelatorios.end()) {
        // The entry goes into the map only once it is loaded and connected; if Load throws,
        // nothing half-made is kept and the next call tries again.
        auto relatorio = std::make_unique<TReport>(TReportTemplate::Load(ANome));
        relatorio->SetConnection(FConnection);
        it = FRelatorios.emplace(ANome, std::move(relatorio)).first;
    }
    return *it->second;
}

// Takes the SQL from the template instead of repeating it in code, so a changed template query
// changes the filling with it. It goes through Relatorio, so a first call also loads the template.
IQueryPtr TdmDocumentos::AbrirConsulta(const QString &ARelatorio, const QString &ADataSet, const QVariantHash &AParametros)
{
    const TReportTemplate &modelo = Relatorio(ARelatorio).Template();
    const int indice = modelo.DataSetIndex(ADataSet);
    // A negative index means the name is not in the template; using it below would read outside
    // DataSets.
    if (indice < 0)
        throw ETarvikCoreException(QStringLiteral("O relatório %1 não tem o conjunto de dados %2.").arg(ARelatorio, ADataSet));
    IQueryPtr consulta = TFireDacQuery::New(FConnection);
    consulta->SetSQL(QStringList{modelo.DataSets[indice].Sql});
    for (auto it = AParametros.begin(); it != AParametros.end(); ++it)
        consulta->setParamValue(it.key(), it.value());
    consulta->Open();
    return consulta;
}

std::shared_ptr<const TPreparedReport> TdmDocumentos::Preparar(const TDocumentoImpressao &ADocumento)
{
    TReport &relatorio = Relatorio(ADocumento.Relatorio);
    const TReportTemplate &modelo = relatorio.Template();

    // One value may serve several data sets: each one that declares the name, in whatever case,
    // receives it. A parameter that no data set declares is dropped without an error.
    for (auto it = ADocumento.Parametros.begin(); it != ADocumento.Parametros.end(); ++it)
        for (const TReportDataSetDef &dados : modelo.DataSets)
            if (dados.Params.contains(it.key(), Qt::CaseInsensitive))
                relatorio.SetParameter(dados.Name, it.key(), it.value());

    // The source is asked once per print, so all pictures of one document come from the same set
    // and a changed logo shows on the next print. Without a source the three images are null.
    const TImagensDocumento imagens = FImagens ? FImagens() : TImagensDocumento();
    for (const auto &[nome, objeto] : modelo.ObjectsByName()) {
        if (objeto->Kind != TReportObjectKind::Picture)
            continue;
        // Clearing first matters because the report is reused. A picture whose name fits none of
        // the cases below keeps this null image.
        relatorio.SetPicture(nome, QImage()); // an absent logo leaves an empty frame
        // The names are tested without regard to case. "logomarca_canhoto" and "logomarca_dam" end
        // in no digit, so the prefix and suffix tests miss them and they need their own case.
        if (nome.compare(QLatin1String("imgAssinaturaNota"), Qt::CaseInsensitive) == 0)
            relatorio.SetPicture(nome, imagens.AssinaturaNota);
        else if (nome.startsWith(QLatin1String("logomarca"), Qt::CaseInsensitive) && nome.endsWith(QLatin1Char('1')))
            relatorio.SetPicture(nome, imagens.Logomarca1);
        else if (nome.compare(QLatin1String("logomarca_canhoto"), Qt::CaseInsensitive) == 0 ||
                 nome.compare(QLatin1String("logomarca_dam"), Qt::CaseInsensitive) == 0)
            relatorio.SetPicture(nome, imagens.Logomarca1); // the stub and the slip of a DAM carry the first logo
        else if (nome.startsWith(QLatin1String("logomarca"), Qt::CaseInsensitive) && nome.endsWith(QLatin1Char('2')))
            relatorio.SetPicture(nome, imagens.Logomarca2);
    }

    // A key left out here is not reset: the cached report keeps the value of the previous print. A
    // caller that sets an object for one document must therefore set it for the others that use
    // the same template.
    for (auto it = ADocumento.Variaveis.begin(); it != ADocumento.Variaveis.end(); ++it)
        relatorio.SetVariable(it.key(), it.value());
    for (auto it = ADocumento.Textos.begin(); it != ADocumento.Textos.end(); ++it)
        relatorio.SetObjectText(it.key(), it.value());
    for (auto it = ADocumento.Visiveis.begin(); it != ADocumento.Visiveis.end(); ++it)
        relatorio.SetObjectVisible(it.key(), it.value());
    for (auto it = ADocumento.Paginas.begin(); it != ADocumento.Paginas.end(); ++it)
        relatorio.SetPageVisible(it.key(), it.value());
    return relatorio.Prepare();
}

// Opens the template's own "frDAM" query to learn whether the DAM exists and to read its row, and
// only then fills and prepares, so a refusal leaves the cached report untouched.
std::shared_ptr<const TPreparedReport> TdmDocumentos::PrepararDAM(int32_t AIdDam, bool AViasSeparadas, const TNomeReceita &ANomeReceita)
{
    const QString nomeRelatorio = QStringLiteral("frxDAM");
    IQueryPtr qDAM = AbrirConsulta(nomeRelatorio, QStringLiteral("frDAM"), {{QStringLiteral("id_dam"), AIdDam}});
    TDataSet &dam = qDAM->getDataset();
    if (dam.IsEmpty())
        ERecusa::Erro(QStringLiteral("DAM não encontrado!"));
    auto campo = [&dam](const QString &ANome) { return dam.FieldByName(ANome).Value(); };

    TDocumentoImpressao documento;
    documento.Relatorio = nomeRelatorio;
    // The query opened above serves only the filling; the report's own data sets get the id
    // through this entry, in Preparar.
    documento.Parametros.insert(QStringLiteral("id_dam"), AIdDam);

    PreencherViasDam(documento, dam, ANomeReceita);
    documento.Textos.insert(QStringLiteral("memo_historico"), UDMDocumentosCampos::Texto(campo(QStringLiteral("OBSERVACAO"))));
    documento.Variaveis.insert(QStringLiteral("vias_dam_separadas"), AViasSeparadas);
    return Preparar(documento);
}

void TdmDocumentos::PreencherViasDam(TDocumentoImpressao &ADocumento, TDataSet &ADam, const TNomeReceita &ANomeReceita,
                                     const QString &ALinhaDigitavel, const QString &ABarra)
{
    const bool temDam = !ADam.IsEmpty();
    // With no row each field reads as null, so the same code runs on: blank lines, a zero total,
    // and bar code and Pix hidden.
    auto campo = [&ADam, temDam](const QString &ANome) { return temDam ? ADam.FieldByName(ANome).Value() : QVariant(); };
    // All four lines are blanked first, because the loop below writes only the filled ones and the
    // cached report would otherwise still show lines of the previous DAM.
    for (int n = 1; n <= 4; ++n) {
        ADocumento.Textos.insert(QStringLiteral("imposto%1").arg(n), QString());
        ADocumento.Textos.insert(QStringLiteral("referencia%1").arg(n), QString());
        ADocumento.Textos.insert(QStringLiteral("valor%1").arg(n), QString());
    }
    int linha = 1;
    for (int n = 1; n <= 4; ++n) {
        const QVariant idReceita = campo(QStringLiteral("REC%1_ID").arg(n));
        if (idReceita.isNull())
            continue;
        // Called once for each filled slot, so ANomeReceita must hold a function: calling an empty
        // std::function throws.
        ADocumento.Textos.insert(QStringLiteral("imposto%1").arg(linha), ANomeReceita(idReceita.toInt()));
        ADocumento.Textos.insert(QStringLiteral("referencia%1").arg(linha),
                                 referenciaReceita(UDMDocumentosCampos::Texto(campo(QStringLiteral("REC%1_TIPO_VALOR").arg(n))),
                                                   campo(QStringLiteral("REC%1_REFERENCIA").arg(n))));
        ADocumento.Textos.insert(QStringLiteral("valor%1").arg(linha),
                                 FormatFloat(QStringLiteral("###,###,##0.00"), campo(QStringLiteral("REC%1_VALOR").arg(n)).toDouble()));
        ++linha;
    }
    // The DAM's total, not the sum of the printed lines.
    ADocumento.Textos.insert(QStringLiteral("valor_total_impostos"),
                             FormatFloat(QStringLiteral("###,###,##0.00"), campo(QStringLiteral("VALOR_TOTAL")).toDouble()));
    // Trimmed so that a column holding only blanks counts as having no code.
    const bool temCodigoBarras = !UDMDocumentosCampos::Texto(campo(QStringLiteral("CODIGO_BARRAS"))).trimmed().isEmpty();
    const bool temPix = !UDMDocumentosCampos::Texto(campo(QStringLiteral("PIX_QRCODE"))).trimmed().isEmpty();
    // The flags are written when false too; a DAM without a code would otherwise inherit the
    // visible objects of the one printed before it.
    ADocumento.Visiveis.insert(ALinhaDigitavel, temCodigoBarras);
    ADocumento.Visiveis.insert(ABarra, temCodigoBarras);
    ADocumento.Visiveis.insert(QStringLiteral("PixLabel"), temPix);
    ADocumento.Visiveis.insert(QStringLiteral("PixQRCode"), temPix);
}

QString TdmDocumentos::TextoBlob(const QVariant &AValor) { return textoDoBlob(AValor); }

namespace {
QString &rodapeCertidao()
{
    static QString texto;
    return texto;
}
} // namespace

void TdmDocumentos::DefinirRodapeCertidao(const QString &ATexto) { rodapeCertidao() = ATexto; }

std::shared_ptr<const TPreparedReport> TdmDocumentos::PrepararCertidaoNegativa(int32_t AIdCertidao)
{
    // A count gives one row even when nothing matches, so its first field can be read without
    // testing for the end of the data.
    IQueryPtr existe = TFireDacQuery::New(FConnection);
    existe->SetSQL(QStringList{QStringLiteral("select count(*) from tb_certidao_negativa where id_certidao = :id_certidao")});
    existe->setParamValue(QStringLiteral("id_certidao"), AIdCertidao);
    existe->Open();
    if (existe->Fields()[0].AsInteger() == 0)
        ERecusa::Erro(QStringLiteral("Certidão não encontrada!"));
    TDocumentoImpressao documento;
    documento.Relatorio = QStringLiteral("frxCertidaoNegativa");
    documento.Parametros.insert(QStringLiteral("id_certidao"), AIdCertidao);
    documento.Textos.insert(QStringLiteral("RodapeCertidao"), rodapeCertidao());
    return Preparar(documento);
}

namespace {

std::mutex &mutexVisualizador()
{
    static std::mutex mutex;
    return mutex;
}

TdmDocumentos::TVisualizador &visualizadorDocumentos()
{
    static TdmDocumentos::TVisualizador visualizador;
    return visualizador;
}

} // namespace

void TdmDocumentos::DefinirVisualizador(TVisualizador AVisualizador)
{
    // The lock covers only the replacement of the stored function; a Mostrar already under way
    // goes on with the copy it took.
    std::lock_guard lock(mutexVisualizador());
    visualizadorDocumentos() = std::move(AVisualizador);
}

// Copies the viewer under the lock and calls it after release. The mutex is not recursive, so a
// viewer that called DefinirVisualizador while it was held would block itself, and a slow one
// would hold up other threads.
void TdmDocumentos::Mostrar(std::shared_ptr<const TPreparedReport> APreparado)
{
    TVisualizador visualizador;
    {
        std::lock_guard lock(mutexVisualizador());
        visualizador = visualizadorDocumentos();
    }
    // Calling an empty std::function throws, so this test is what makes a program without a viewer
    // do nothing.
    if (visualizador)
        visualizador(std::move(APreparado));
}

void TdmDocumentos::GravarPdf(const TPreparedReport &APreparado, const QString &AArquivo) { APreparado.WritePdf(AArquivo); }

void CriarDmDocumentos(IDBConnectionPtr AConnection, TdmDocumentos::TFonteImagens AImagens)
{
    // A second call destroys the previous module with its cached reports, so references obtained
    // earlier from dmDocumentos() must not be kept across it.
    instancia() = std::make_unique<TdmDocumentos>(std::move(AConnection), std::move(AImagens));
}

void LiberarDmDocumentos() { instancia().reset(); }

TdmDocumentos &dmDocumentos()
{
    if (!instancia())
        throw ETarvikCoreException(QStringLiteral("O módulo de documentos ainda não foi criado."));
    return *instancia();
}
