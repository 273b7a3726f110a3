/*
 * Gathers boleto records, lays them out through a report template and draws a plain logo image for
 * a bank. Adicionar turns name-keyed values into rows whose columns follow Campos, and
 * PrepararRelatorio hands those rows to the built-in report or to an external one found by
 * ModeloExterno. The built-in report and the rows live in the shared instance and outlast a print,
 * so page visibility is set anew on each preparation and the rows stay until they are cleared. The
 * band behaviour is registered before a template is loaded.
 */
#include "BoletoLayout.h"

#include "Tarvik.Report.Behaviour.h"
#include "Tarvik.Report.Template.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>

using namespace Tarvik;

namespace {

// Prints a band kept for code (and the bands chained after it) when the condition holds, the
// `otherwise` band when not; with newPage each row after the first starts a sheet of its own.
// So an optional first part of a row (the delivery receipt) can be left out without its rest.
class TImprimirBandaSe : public TReportBehaviour {
public:
    explicit TImprimirBandaSe(const TReportBehaviourArgs &args) : FArgs(args) {}

    void BeforePrint(IReportBehaviourContext &context) override
    {
        // The break is asked for before the condition is evaluated, so it happens whichever band
        // is chosen, even when none is printed.
        if (FArgs.Bool(QStringLiteral("newPage"), false))
            context.NewPage();
        const bool condicao = context.Evaluate(FArgs.Expression(QStringLiteral("condition"))).toBool();
        const TReportBand *banda = condicao ? FArgs.Band(QStringLiteral("band")) : FArgs.Band(QStringLiteral("otherwise"));
        // `otherwise` is optional: a false condition without it leaves no band, and the row prints
        // nothing here.
        if (banda)
            context.PrintBand(*banda);
    }

private:
    const TReportBehaviourArgs &FArgs;
};

void RegistrarComportamentosBoleto()
{
    // The static's initializer runs once per process, so both places that load a template can call
    // this function without registering the name twice.
    static const bool registrado = [] {
        using K = TReportArgKind;
        TReportBehaviours::Register({QStringLiteral("printBandIf"),
                                     {{QStringLiteral("condition"), K::Expression, true},
                                      {QStringLiteral("band"), K::Band, true},
                                      {QStringLiteral("otherwise"), K::Band, false},
                                      {QStringLiteral("newPage"), K::Bool, false}},
                                     [](const TReportBehaviourArgs &args) { return std::make_unique<TImprimirBandaSe>(args); }});
        return true;
    }();
    (void)registrado;
}

std::weak_ptr<TLayoutBoleto> &instanciaCompartilhada()
{
    // Weak, so this static never keeps the layout alive; the titles' own pointers decide when it
    // and its records go.
    static std::weak_ptr<TLayoutBoleto> instancia;
    return instancia;
}

} // namespace

const QString TLayoutBoleto::NomeRelatorio = QStringLiteral("frxReportBoleto");
const QString TLayoutBoleto::ExtensaoModelo = QStringLiteral(".json");
const QString TLayoutBoleto::DataSet = QStringLiteral("frxDBDatasetBoletos");

std::shared_ptr<TLayoutBoleto> TLayoutBoleto::Compartilhado()
{
    // lock() yields null both before the first use and after the last owner let go; either way a
    // new, empty layout is made.
    std::shared_ptr<TLayoutBoleto> layout = instanciaCompartilhada().lock();
    if (!layout) {
        layout = std::make_shared<TLayoutBoleto>();
        instanciaCompartilhada() = layout;
    }
    return layout;
}

TLayoutBoleto::TLayoutBoleto() { FRegistros.Fields = Campos(); }

TLayoutBoleto::~TLayoutBoleto() = default;

const QStringList &TLayoutBoleto::Campos()
{
    // A name's position here is its column in the rows: Adicionar fills by it and Valor searches
    // by it. Lookups are case-sensitive, so txtcpfcnpjsacadoravalista has to be given in lower
    // case.
    static const QStringList campos = {
        QStringLiteral("txtLinhaDigitavel"), QStringLiteral("txtNumeroBanco"), QStringLiteral("txtLocalPagamento"),
        QStringLiteral("txtDataVencimento"), QStringLiteral("txtNomeCedente"), QStringLiteral("txtCodigoCedente"),
        QStringLiteral("txtCpfCnpjCedente"), QStringLiteral("txtEnderecoCedente"), QStringLiteral("txtCidCedente"),
        QStringLiteral("txtCepCedente"), QStringLiteral("txtUfCedente"), QStringLiteral("txtDataDocumento"),
        QStringLiteral("txtNumeroDocumento"), QStringLiteral("txtEspecieDoc"), QStringLiteral("txtAceite"),
        QStringLiteral("txtDataProcessamento"), QStringLiteral("txtNossoNumero"), QStringLiteral("txtUsoBanco"),
        QStringLiteral("txtCarteira"), QStringLiteral("txtEspecie"), QStringLiteral("txtQuantidade"),
        QStringLiteral("txtValorMoeda"), QStringLiteral("txtValorDocumento"), QStringLiteral("txtInstrucoes"),
        QStringLiteral("txtDesconto"), QStringLiteral("txtMoraMulta"), QStringLiteral("txtValorCobrado"),
        QStringLiteral("txtCpfCnpjSacado"), QStringLiteral("txtNomeSacado"), QStringLiteral("txtEnderecoSacado"),
        QStringLiteral("txtCidadeSacado"), QStringLiteral("txtCodigoBaixa"), QStringLiteral("txtSacadorAvalista"),
        QStringLiteral("txtReferencia"), QStringLiteral("txtSenha"), QStringLiteral("txtOutrosAcrescimos"),
        QStringLiteral("txtOutrasDeducoes"), QStringLiteral("CodigoBarra"), QStringLiteral("txtServicos"),
        QStringLiteral("txtEnderecoSacadorAvalista"), QStringLiteral("txtCidadeSacadorAvalista"),
        QStringLiteral("txtEmailSacadorAvalista"), QStringLiteral("txtcpfcnpjsacadoravalista"),
        // each boleto carries its own bank's logo
        QStringLiteral("imgLogoBanco")};
    return campos;
}

void TLayoutBoleto::Adicionar(const QVariantHash &registro)
{
    QVector<QVariant> linha;
    linha.reserve(Campos().size());
    // Walking Campos rather than the record gives rows of equal width; a key that Campos lacks is
    // dropped without notice.
    for (const QString &campo : Campos())
        linha.push_back(registro.value(campo, QString()));
    FRegistros.Rows.push_back(std::move(linha));
}

QVariant TLayoutBoleto::Valor(int registro, const QString &campo) const
{
    // An unknown field gives index -1, and value() answers an out-of-range row or column with an
    // invalid QVariant instead of failing.
    return FRegistros.Rows.value(registro).value(Campos().indexOf(campo));
}

TReport &TLayoutBoleto::Relatorio()
{
    if (!FRelatorio) {
        RegistrarComportamentosBoleto();
        FRelatorio = std::make_unique<TReport>(TReportTemplate::Load(NomeRelatorio));
    }
    return *FRelatorio;
}

QString TLayoutBoleto::ModeloExterno(const QString &pasta, const QString &codigoBanco)
{
    if (pasta.trimmed().isEmpty())
        return QString();
    const QDir dir(pasta);
    // For bank code 001 this tries ImpBoleto001.json, then ImpBoleto.json, so a bank's own file
    // wins over the general one.
    for (const QString &nome : {QStringLiteral("ImpBoleto") + codigoBanco + ExtensaoModelo,
                                QStringLiteral("ImpBoleto") + ExtensaoModelo}) {
        const QFileInfo arquivo(dir.filePath(nome));
        if (arquivo.isFile())
            return arquivo.filePath();
    }
    return QString();
}

std::shared_ptr<const TPreparedReport> TLayoutBoleto::PrepararRelatorio(TRLBTitulo &titulo)
{
    TReport &embutido = Relatorio();
    const TReportTemplate &modeloEmbutido = embutido.Template();
    const int pagina = static_cast<int>(titulo.ModeloLayoutBoleto);
    // The title's layout value is used as a page index, so the template's page order must match
    // it: value 1 shows the second page and hides the others. Hidden pages are set too because the
    // shared report still holds the previous title's choice.
    for (int i = 0; i < int(modeloEmbutido.Pages.size()); ++i)
        embutido.SetPageVisible(modeloEmbutido.Pages[i]->Name, i == pagina);

    std::unique_ptr<TReport> externo;
    const QString arquivo = ModeloExterno(titulo.PathModeloBoleto, CodigoBancoDoTitulo(titulo));
    if (!arquivo.isEmpty()) {
        RegistrarComportamentosBoleto();
        externo = std::make_unique<TReport>(TReportTemplate::LoadFromFile(arquivo));
        const TReportTemplate &modelo = externo->Template();
        // The external report is created for this call and starts without the values set on the
        // built-in one. Only non-null values whose variable the external template declares are
        // copied.
        for (const TReportVariable &variavel : modeloEmbutido.Variables) {
            const QVariant valor = embutido.Variable(variavel.Name);
            if (!valor.isNull() && modelo.VariableIndex(variavel.Name) >= 0)
                externo->SetVariable(variavel.Name, valor);
        }
        // An external template may have fewer or more pages; those beyond the built-in count keep
        // their own visibility.
        for (int i = 0; i < int(modelo.Pages.size()) && i < int(modeloEmbutido.Pages.size()); ++i)
            externo->SetPageVisible(modelo.Pages[i]->Name, i == pagina);
    }
    TReport &relatorio = externo ? *externo : embutido;
    if (relatorio.Template().VariableIndex(QStringLiteral("ImpCompEntrega")) >= 0)
        relatorio.SetVariable(QStringLiteral("ImpCompEntrega"), titulo.ImpCompEntrega);
    relatorio.SetRows(DataSet, FRegistros);
    if (titulo.OnReport)
        titulo.OnReport(titulo);
    return relatorio.Prepare();
}

QByteArray TLayoutBoleto::LogoBanco(const QString &codigoBanco, const QString &nomeBanco)
{
    // Four times the image list's 155 x 38 pixels, so it prints sharp.
    QImage imagem(620, 152, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    {
        QPainter pintor(&imagem);
        pintor.setRenderHint(QPainter::Antialiasing);
        pintor.setRenderHint(QPainter::TextAntialiasing);
        QFont fonte(QStringLiteral("Liberation Sans"));
        fonte.setBold(true);
        fonte.setPixelSize(44);
        pintor.setFont(fonte);
        pintor.setPen(Qt::black);
        const QString texto = nomeBanco.isEmpty() ? codigoBanco : codigoBanco + QStringLiteral(" ") + nomeBanco;
        // 4 pixels stay free on either side: 4 + 612 + 4 = 620. A long name wraps within this box.
        pintor.drawText(QRect(4, 0, 612, 152), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, texto);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return png;
}
