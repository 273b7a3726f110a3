/*
 * Edits the IPTU parameters of one year: general values, factor values, rate mode, due dates and
 * formulas. The text selected in cb_data_exercicio is the key: Exercicio parses it, GetParametro
 * caches that year's row in FParametro, and CarregarExercicio spreads it over bindings, factor
 * editors, grids and FFormulas. Changes to these values wait in the editors and in FFormulas until
 * SalvarConfiguracoes validates the due dates and passes them to FLogica.Salvar in one object.
 * Opening or deleting a year goes through IParametroIptuService and ends by reloading the year
 * list and the selected year.
 */
#include "UFParametrosImovelIPTU.h"

#include "DataService.Interfaces.Imovel.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.Utils.Format.h"
#include "UDialogUtils.h"
#include "UFAbrirNovoExercicio.h"
#include "UFBuscaImovel.h"
#include "UFormulaEditor.h"
#include "UFormulaIPTU.h"
#include "UFParametrosImovelIPTUFaixa.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UFuncoesImovel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Tarvik;

// The first word of each entry is the formula code. CodigoFormula cuts it out and uses it as the
// key for FFormulas and FormulaFactory, so the description may change but the code may not.
const QStringList TFParametrosImovelIPTU::EntradasFormula = {
    QStringLiteral("IPTU - Valor do IPTU do Imóvel"),      QStringLiteral("VVI - Valor Venal do Imóvel"),
    QStringLiteral("VVT - Valor Venal do Terreno"),        QStringLiteral("VVE - Valor Venal da Edificação"),
    QStringLiteral("TCL - Taxa de Coleta de Lixo"),        QStringLiteral("TCC - Taxa de Conservação de Calçamento"),
    QStringLiteral("TIP - Taxa de Iluminação Pública"),   QStringLiteral("TLP - Taxa de Limpeza Pública")};

namespace {

// Name of the dynamic property that carries the status bar hint. A widget that has it gets the
// event filter in the constructor, and eventFilter reads the text from it.
const char *const ParametrosHintProperty = "hintBarra";

// Creates an editor with its object name and, when a hint is given, both tooltip and hint
// property. The name matters: ValidarVencimentos finds the editor to focus by it.
template <class W> W *ParametrosEditor(QWidget *AParent, const char *ANome, const QString &AHint = QString())
{
    auto *editor = new W(AParent);
    editor->setObjectName(QLatin1String(ANome));
    if (!AHint.isEmpty()) {
        editor->setToolTip(AHint);
        editor->setProperty(ParametrosHintProperty, AHint);
    }
    return editor;
}

QVBoxLayout *ParametrosArea(QWidget *ATab, const QString &ANome)
{
    auto *area = new QVBoxLayout(ATab);
    area->setObjectName(ANome);
    return area;
}

} // namespace

TFParametrosImovelIPTU::TFParametrosImovelIPTU(QWidget *AParent) : TFTarvikUIBase(AParent)
{
    setObjectName(QStringLiteral("FParametrosImovelIPTU"));
    setWindowTitle(QStringLiteral("Parâmetros do Imóvel / IPTU"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 0);
    montarCabecalho(raiz);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(PageControl1, 1);
    const auto aba = [this](QWidget *&ATab, const char *ANome, const QString &ACaption) {
        ATab = new QWidget;
        ATab->setObjectName(QLatin1String(ANome));
        PageControl1->addTab(ATab, ACaption);
    };
    aba(tab_geral, "tab_geral", QStringLiteral("Informações Gerais"));
    aba(tab_edificacao, "tab_edificacao", QStringLiteral("Informações Sobre a Edificação"));
    aba(tab_subtipos, "tab_subtipos", QStringLiteral("Subtipos"));
    aba(tab_fator_localizacao, "tab_fator_localizacao", QStringLiteral("Fator de Localização"));
    aba(tab_fator_gleba, "tab_fator_gleba", QStringLiteral("Fator Gleba"));
    aba(tab_aliquotas, "tab_aliquotas", QStringLiteral("Alíquotas IPTU"));
    aba(tab_parcelamento, "tab_parcelamento", QStringLiteral("Parcelamento"));
    aba(tab_formulas, "tab_formulas", QStringLiteral("Fórmulas"));
    aba(tab_previo, "tab_previo", QStringLiteral("Relatório Prévio"));

    montarGeral();
    montarEdificacao();
    AreaGradeSubtipos = ParametrosArea(tab_subtipos, QStringLiteral("AreaGradeSubtipos"));
    AreaGradeFatorLocalizacao = ParametrosArea(tab_fator_localizacao, QStringLiteral("AreaGradeFatorLocalizacao"));
    AreaGradeFatorGleba = ParametrosArea(tab_fator_gleba, QStringLiteral("AreaGradeFatorGleba"));
    AreaGradePrevio = ParametrosArea(tab_previo, QStringLiteral("AreaGradePrevio"));
    montarAliquotas();
    montarParcelamento();
    // Depends on the calls above: it puts grids into their layouts and connects to the factor
    // combo and the due-date editors.
    montarGradesFaixas();
    montarFormulas();

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    status_bar_hint = new QLabel(StatusBar);
    status_bar_hint->setObjectName(QStringLiteral("status_bar_hint"));
    StatusBar->addWidget(status_bar_hint, 1);
    raiz->addWidget(StatusBar);

    // The hint of the focused editor in the status bar; the weekend check on leaving a due date.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property(ParametrosHintProperty).isValid() || qobject_cast<TDateEdit *>(w))
            w->installEventFilter(this);

    // The combo shows the long text while the object holds the code, "S" or "N".
    FVinculosParametro.Bind<&TParametroIptu::ExercicioEncerrado>(ed_exercicio_encerrado)
        .Opcoes({{QStringLiteral("S"), QStringLiteral("S - Sim")}, {QStringLiteral("N"), QStringLiteral("N - Não")}});
    FVinculosParametro.Bind<&TParametroIptu::DescontoCotaUnica>(ed_desconto_cota_unica);
    FVinculosParametro.Bind<&TParametroIptu::ValorM2Terreno>(ed_valor_m2_terreno);
    FVinculosParametro.Bind<&TParametroIptu::ValorMinimoIptu>(ed_valor_minimo_iptu);
    FVinculosParametro.Bind<&TParametroIptu::DataVencimentoCotaUnica>(ed_vencimento_cota_unica);
    FVinculosParametro.Bind<&TParametroIptu::ValorTcc>(ed_aliquota_tcc);
    FVinculosParametro.Bind<&TParametroIptu::ValorTip>(ed_aliquota_tip);
    FVinculosParametro.Bind<&TParametroIptu::ValorTlp>(ed_aliquota_tlp);
    // An instalment the number of instalments leaves out has no due date.
    FVinculosParametro.Bind<&TParametroIptu::DataVencimento1aParcela>(ed_vencimento_1a_parcela).NuloSeDesabilitado();
    FVinculosParametro.Bind<&TParametroIptu::DataVencimento2aParcela>(ed_vencimento_2a_parcela).NuloSeDesabilitado();
    FVinculosParametro.Bind<&TParametroIptu::DataVencimento3aParcela>(ed_vencimento_3a_parcela).NuloSeDesabilitado();
    // All factor editors are bound to the same field, because each shows the value of a different
    // TFatorValor. They are therefore filled and read one by one, in carregarValoresFator and
    // SalvarConfiguracoes, not through one ObjectToForm call.
    for (auto *editor : std::as_const(EditoresFator))
        FVinculosFator.Bind<&TFatorValor::ValorFator>(editor);

    // Reacts to a choice in the combo. CarregarExercicios blocks this signal, so code that refills
    // the list has to call CarregarExercicio itself.
    connect(cb_data_exercicio, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        RunGuarded([this] {
            if (ExercicioSelecionado())
                CarregarExercicio();
            else
                LimparTela();
        });
    });
    connect(bt_salvar_configuracoes, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            if (!ExercicioSelecionado()) {
                Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Escolha um exercício!"));
                return;
            }
            if (SalvarConfiguracoes()) {
                // Set before closing, so closeEvent does not ask whether to cancel the edit.
                FSalvou = true;
                fechar();
            }
        });
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            if (!ExercicioSelecionado()) {
                Tarvik::UserInteraction().ShowMessage(mtWarning, QStringLiteral("Não existe exercício!"));
                return;
            }
            // Just the year is passed on; values typed but not saved are not handed to the print.
            TFuncoesImovel::ImprimirParametrosIPTU(Exercicio());
        });
    });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RunGuarded([this] { AbrirNovoExercicio(); }); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RunGuarded([this] { ExcluirExercicio(); }); });
}

TFParametrosImovelIPTU::~TFParametrosImovelIPTU() = default;

void TFParametrosImovelIPTU::montarCabecalho(QVBoxLayout *ALayout)
{
    auto *cabecalho = new QHBoxLayout;
    auto *rotulo = new QLabel(QStringLiteral("Exercício:"), this);
    cb_data_exercicio = ParametrosEditor<QComboBox>(this, "cb_data_exercicio");
    cb_data_exercicio->setMinimumWidth(130);
    rotulo->setBuddy(cb_data_exercicio);
    bt_salvar_configuracoes = ParametrosEditor<QPushButton>(this, "bt_salvar_configuracoes");
    bt_salvar_configuracoes->setText(QStringLiteral("Salvar [F4]"));
    RzBitBtn1 = ParametrosEditor<QPushButton>(this, "RzBitBtn1");
    RzBitBtn1->setText(QStringLiteral("Imprimir Parâmetros"));
    RzBitBtn2 = ParametrosEditor<QPushButton>(this, "RzBitBtn2");
    RzBitBtn2->setText(QStringLiteral("Abrir Novo Exercício"));
    RzBitBtn3 = ParametrosEditor<QPushButton>(this, "RzBitBtn3");
    RzBitBtn3->setText(QStringLiteral("Excluir Exercício"));
    cabecalho->addWidget(rotulo);
    cabecalho->addWidget(cb_data_exercicio);
    cabecalho->addSpacing(12);
    for (QPushButton *b : {bt_salvar_configuracoes, RzBitBtn1, RzBitBtn2, RzBitBtn3})
        cabecalho->addWidget(b);
    cabecalho->addStretch(1);
    ALayout->addLayout(cabecalho);
}

// Builds the group of one factor with a label and an editor per item, numbered from 1. The editors
// are registered in EditoresFator under NomeEditor(i), the key used to load and save them. The
// labels stay empty until carregarValoresFator fills in the item names.
QGroupBox *TFParametrosImovelIPTU::painelFator(const TFatorPainelIPTU &AFator, QWidget *AParent)
{
    auto *painel = new QGroupBox(AFator.Titulo, AParent);
    painel->setObjectName(QStringLiteral("painel_") + AFator.Fator.toLower());
    auto *form = new QFormLayout(painel);
    form->setVerticalSpacing(3);
    for (int i = 1; i <= AFator.Itens; ++i) {
        const QString nome = AFator.NomeEditor(i);
        auto *editor = new TCurrencyEdit(painel);
        editor->setObjectName(nome);
        editor->setMaximumWidth(110);
        editor->setProperty("Decimais", AFator.Decimais);
        auto *rotulo = new QLabel(painel);
        // The first three characters of the editor's name are replaced by "lb_", so "ed_abc" would
        // give "lb_abc". carregarValoresFator builds the same name to find the label.
        rotulo->setObjectName(QStringLiteral("lb_") + nome.mid(3));
        form->addRow(rotulo, editor);
        EditoresFator.insert(nome, editor);
    }
    return painel;
}

void TFParametrosImovelIPTU::montarGeral()
{
    auto *grade = new QGridLayout(tab_geral);
    auto *geral = new QGroupBox(tab_geral);
    auto *form = new QFormLayout(geral);
    form->setVerticalSpacing(4);
    ed_exercicio_encerrado =
        ParametrosEditor<QComboBox>(geral, "ed_exercicio_encerrado", QStringLiteral("Indica se o exercício está encerrado"));
    ed_desconto_cota_unica = ParametrosEditor<TCurrencyEdit>(geral, "ed_desconto_cota_unica",
                                                             QStringLiteral("Desconto que irá ser aplicado na cota única"));
    ed_desconto_cota_unica->SetDisplayFormat(QStringLiteral(",0.00 %"));
    ed_valor_m2_terreno =
        ParametrosEditor<TCurrencyEdit>(geral, "ed_valor_m2_terreno", QStringLiteral("Valor do metro quadrado do terreno"));
    ed_valor_minimo_iptu = ParametrosEditor<TCurrencyEdit>(geral, "ed_valor_minimo_iptu", QStringLiteral("Menor Valor do IPTU "));
    ed_valor_minimo_iptu->SetDisplayFormat(QStringLiteral("R$ ,0.00"));
    ed_vencimento_cota_unica = ParametrosEditor<TDateEdit>(
        geral, "ed_vencimento_cota_unica", QStringLiteral("Data de vencimento do DAM referente a cota única do IPTU"));
    form->addRow(QStringLiteral("Exercício Encerrado.....:"), ed_exercicio_encerrado);
    form->addRow(QStringLiteral("Desconto na Cota Única..:"), ed_desconto_cota_unica);
    form->addRow(QStringLiteral("Valor do M² do Terreno..:"), ed_valor_m2_terreno);
    form->addRow(QStringLiteral("Valor Mínimo do IPTU....:"), ed_valor_minimo_iptu);
    form->addRow(QStringLiteral("Vencimento da Cota Única:"), ed_vencimento_cota_unica);
    for (QWidget *w : {static_cast<QWidget *>(ed_exercicio_encerrado), static_cast<QWidget *>(ed_desconto_cota_unica),
                       static_cast<QWidget *>(ed_valor_m2_terreno), static_cast<QWidget *>(ed_valor_minimo_iptu),
                       static_cast<QWidget *>(ed_vencimento_cota_unica)})
        w->setMaximumWidth(140);

    auto *servicos = new QGroupBox(QStringLiteral("SERVIÇOS PÚBLICOS:"), tab_geral);
    servicos->setObjectName(QStringLiteral("painel_servicos_publicos"));
    auto *formServicos = new QFormLayout(servicos);
    ed_aliquota_tcc = ParametrosEditor<TCurrencyEdit>(servicos, "ed_aliquota_tcc");
    ed_aliquota_tip = ParametrosEditor<TCurrencyEdit>(servicos, "ed_aliquota_tip");
    ed_aliquota_tlp = ParametrosEditor<TCurrencyEdit>(servicos, "ed_aliquota_tlp");
    formServicos->addRow(QStringLiteral("Alíquota TCC...........:"), ed_aliquota_tcc);
    formServicos->addRow(QStringLiteral("Alíquota TIP...........:"), ed_aliquota_tip);
    formServicos->addRow(QStringLiteral("Alíquota TLP...........:"), ed_aliquota_tlp);
    for (QWidget *w : {ed_aliquota_tcc, ed_aliquota_tip, ed_aliquota_tlp})
        w->setMaximumWidth(140);

    grade->addWidget(geral, 0, 0);
    grade->addWidget(servicos, 1, 0);
    // Topography and pedology on the first row, situation and use on the second.
    const QMap<QString, QPoint> posicoes = {{QStringLiteral("FT_TOP"), {1, 0}},
                                            {QStringLiteral("FT_PED"), {2, 0}},
                                            {QStringLiteral("FT_SIT"), {1, 1}},
                                            {QStringLiteral("FT_UTI"), {2, 1}}};
    // Building factors are left to montarEdificacao; the two loops split the same list, so a
    // factor gets one panel on one tab.
    for (const TFatorPainelIPTU &fator : TParametrosExercicioIPTU::FatoresPainel()) {
        if (fator.Edificacao)
            continue;
        // The points are x = column, y = row: FT_PED at {2, 0} goes to row 0, column 2. A factor
        // missing from the map gets (0, 0), the cell of the general group, so a new land factor
        // needs an entry above.
        const QPoint p = posicoes.value(fator.Fator);
        grade->addWidget(painelFator(fator, tab_geral), p.y(), p.x());
    }
    grade->setRowStretch(2, 1);
    grade->setColumnStretch(3, 1);
}

void TFParametrosImovelIPTU::montarEdificacao()
{
    auto *grade = new QGridLayout(tab_edificacao);
    int indice = 0;
    for (const TFatorPainelIPTU &fator : TParametrosExercicioIPTU::FatoresPainel()) {
        if (!fator.Edificacao)
            continue;
        // Three panels to a row: index 4 goes to row 1, column 1.
        grade->addWidget(painelFator(fator, tab_edificacao), indice / 3, indice % 3);
        ++indice;
    }
    // Row 3 and column 3 take the spare space, which keeps up to nine panels packed at the top
    // left.
    grade->setRowStretch(3, 1);
    grade->setColumnStretch(3, 1);
}

void TFParametrosImovelIPTU::montarAliquotas()
{
    auto *caixa = new QVBoxLayout(tab_aliquotas);
    auto *config = new QGroupBox(QStringLiteral("Configurações da Alíquota"), tab_aliquotas);
    auto *linha = new QHBoxLayout(config);
    rb_aliquota_vvi = ParametrosEditor<QRadioButton>(config, "rb_aliquota_vvi");
    rb_aliquota_vvi->setText(QStringLiteral("Por faixas de VVI (valor venal do imóvel)"));
    rb_aliquota_vvi_terrenoedificacao = ParametrosEditor<QRadioButton>(config, "rb_aliquota_vvi_terrenoedificacao");
    rb_aliquota_vvi_terrenoedificacao->setText(QStringLiteral("Por faixas de VVI e informações do terreno"));
    rb_aliquota_unica = ParametrosEditor<QRadioButton>(config, "rb_aliquota_unica");
    rb_aliquota_unica->setText(QStringLiteral("Alíquota única"));
    // Checked before the toggled signals are connected below, so building the window loads
    // nothing. It matches the stacked widget, whose first page added, "U", is the current one.
    rb_aliquota_unica->setChecked(true);
    linha->addWidget(rb_aliquota_vvi);
    linha->addWidget(rb_aliquota_vvi_terrenoedificacao);
    linha->addWidget(rb_aliquota_unica);
    linha->addStretch(1);
    caixa->addWidget(config);

    notebook_aliquotas_iptu = new QStackedWidget(tab_aliquotas);
    notebook_aliquotas_iptu->setObjectName(QStringLiteral("notebook_aliquotas_iptu"));
    caixa->addWidget(notebook_aliquotas_iptu, 1);
    // The object name given to a page is also the rate mode code: modoAliquota returns it and the
    // save stores it. Renaming a page would change the stored mode.
    const auto pagina = [this](QWidget *&APagina, const char *ANome, const QString &AGrupo) {
        APagina = new QWidget;
        APagina->setObjectName(QLatin1String(ANome));
        notebook_aliquotas_iptu->addWidget(APagina);
        auto *l = new QVBoxLayout(APagina);
        l->setContentsMargins(0, 0, 0, 0);
        auto *grupo = new QGroupBox(AGrupo, APagina);
        l->addWidget(grupo);
        return grupo;
    };
    auto *grupoU = pagina(paginaU, "U", QStringLiteral("Alíquota única"));
    auto *formU = new QFormLayout(grupoU);
    ed_valor_aliquota_iptu = ParametrosEditor<TCurrencyEdit>(grupoU, "ed_valor_aliquota_iptu");
    ed_valor_aliquota_iptu->SetDisplayFormat(QStringLiteral("0.00 %"));
    ed_valor_aliquota_iptu->setMaximumWidth(140);
    formU->addRow(QStringLiteral("Valor da Alíquota do IPTU:"), ed_valor_aliquota_iptu);
    auto *grupoV = pagina(paginaV, "V", QStringLiteral("Alíquota por faixas de VVI"));
    AreaGradeAliquotasV = new QVBoxLayout(grupoV);
    AreaGradeAliquotasV->setObjectName(QStringLiteral("AreaGradeAliquotasV"));
    auto *grupoF = pagina(paginaF, "F", QStringLiteral("Alíquota por faixas de VVI e informações do terreno"));
    auto *linhaF = new QHBoxLayout(grupoF);
    AreaGradeAliquotasF = new QVBoxLayout;
    AreaGradeAliquotasF->setObjectName(QStringLiteral("AreaGradeAliquotasF"));
    linhaF->addLayout(AreaGradeAliquotasF, 2);
    auto *fatorTerreno = new QGroupBox(QStringLiteral("Fator Terreno"), grupoF);
    auto *caixaFator = new QVBoxLayout(fatorTerreno);
    cbFatoresAliquotaIPTU = ParametrosEditor<QComboBox>(fatorTerreno, "cbFatoresAliquotaIPTU");
    caixaFator->addWidget(cbFatoresAliquotaIPTU);
    // montarGradesFaixas later inserts the item grid between the combo and this stretch.
    caixaFator->addStretch(1);
    linhaF->addWidget(fatorTerreno, 1);

    // A change of mode emits toggled twice, from the button switched off and from the one switched
    // on; each handler acts on the latter.
    connect(rb_aliquota_unica, &QRadioButton::toggled, this, [this](bool AMarcado) {
        if (AMarcado)
            RunGuarded([this] { mostrarModoAliquota(QStringLiteral("U")); });
    });
    connect(rb_aliquota_vvi, &QRadioButton::toggled, this, [this](bool AMarcado) {
        if (AMarcado)
            mostrarModoAliquota(QStringLiteral("V"));
    });
    connect(rb_aliquota_vvi_terrenoedificacao, &QRadioButton::toggled, this, [this](bool AMarcado) {
        if (AMarcado)
            RunGuarded([this] { mostrarModoAliquota(QStringLiteral("F")); });
    });
}

// Builds the empty area for the instalment grid and the three due dates under it. Which dates can
// be edited is decided later by HabilitarVencimentosParcelas.
void TFParametrosImovelIPTU::montarParcelamento()
{
    auto *caixa = new QVBoxLayout(tab_parcelamento);
    AreaGradeParcelamento = new QVBoxLayout;
    AreaGradeParcelamento->setObjectName(QStringLiteral("AreaGradeParcelamento"));
    caixa->addLayout(AreaGradeParcelamento, 1);
    auto *datas = new QGroupBox(tab_parcelamento);
    auto *form = new QFormLayout(datas);
    ed_vencimento_1a_parcela = ParametrosEditor<TDateEdit>(
        datas, "ed_vencimento_1a_parcela", QStringLiteral("Data de vencimento do DAM referente a primeira parcela do IPTU"));
    ed_vencimento_2a_parcela = ParametrosEditor<TDateEdit>(
        datas, "ed_vencimento_2a_parcela", QStringLiteral("Data de vencimento do DAM referente a segunda parcela do IPTU"));
    ed_vencimento_3a_parcela = ParametrosEditor<TDateEdit>(
        datas, "ed_vencimento_3a_parcela", QStringLiteral("Data de vencimento do DAM referente a terceira parcela do IPTU"));
    form->addRow(QStringLiteral("Vencimento da 1a Parcela:"), ed_vencimento_1a_parcela);
    form->addRow(QStringLiteral("Vencimento da 2a Parcela:"), ed_vencimento_2a_parcela);
    form->addRow(QStringLiteral("Vencimento da 3a Parcela:"), ed_vencimento_3a_parcela);
    for (QWidget *w : {ed_vencimento_1a_parcela, ed_vencimento_2a_parcela, ed_vencimento_3a_parcela})
        w->setMaximumWidth(140);
    caixa->addWidget(datas);
}

void TFParametrosImovelIPTU::montarFormulas()
{
    auto *grade = new QGridLayout(tab_formulas);
    auto *rotulo = new QLabel(QStringLiteral("Escolha a Fórmula:"), tab_formulas);
    cb_formula = ParametrosEditor<QComboBox>(tab_formulas, "cb_formula");
    cb_formula->addItems(EntradasFormula);
    // Adding items to an empty combo selects the first one; with -1 no formula counts as chosen
    // until a year is loaded.
    cb_formula->setCurrentIndex(-1);
    memo_formula = ParametrosEditor<TFormulaEditor>(tab_formulas, "memo_formula");
    lista_variaveis = ParametrosEditor<QListWidget>(tab_formulas, "lista_variaveis");
    // Keeps the order of insertion, so the rows stay parallel to FListaVariaveis, which
    // ExibirFormula fills in the same loop.
    lista_variaveis->setSortingEnabled(false);
    memo_variavel = ParametrosEditor<QPlainTextEdit>(tab_formulas, "memo_variavel");
    memo_variavel->setReadOnly(true);
    bt_validar_formula = ParametrosEditor<QPushButton>(tab_formulas, "bt_validar_formula");
    bt_validar_formula->setText(QStringLiteral("Validar/Testar Fórmula"));
    bt_restaurar_formula_padrao = ParametrosEditor<QPushButton>(tab_formulas, "bt_restaurar_formula_padrao");
    bt_restaurar_formula_padrao->setText(QStringLiteral("Restaurar Padrão"));

    auto *linha = new QHBoxLayout;
    linha->addWidget(rotulo);
    linha->addWidget(cb_formula, 1);
    linha->addWidget(bt_validar_formula);
    linha->addWidget(bt_restaurar_formula_padrao);
    grade->addLayout(linha, 0, 0);
    grade->addWidget(memo_formula, 1, 0, 3, 1);
    grade->addWidget(new QLabel(QStringLiteral("Variáveis:"), tab_formulas), 0, 1);
    grade->addWidget(lista_variaveis, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Especificação:"), tab_formulas), 2, 1);
    grade->addWidget(memo_variavel, 3, 1);
    grade->setColumnStretch(0, 3);
    grade->setColumnStretch(1, 1);
    grade->setRowStretch(1, 2);
    grade->setRowStretch(3, 1);

    connect(cb_formula, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { RunGuarded([this] { ExibirFormula(); }); });
    // Every change of the text goes straight into FFormulas, so switching to another formula and
    // back keeps unsaved edits.
    connect(memo_formula, &QPlainTextEdit::textChanged, this, [this] {
        // While ExibirFormula replaces the text, the change is not an edit. Without this test its
        // clear() would store an empty text over the formula now selected.
        if (FExibindoFormula)
            return;
        // Texto gives a pointer into FFormulas, or null when the code stands for no formula, for
        // example with nothing selected.
        if (QString *texto = FFormulas.Texto(CodigoFormula()))
            *texto = memo_formula->toPlainText();
    });
    connect(lista_variaveis, &QListWidget::currentRowChanged, this, [this] { exibirAjudaVariavel(); });
    connect(bt_restaurar_formula_padrao, &QPushButton::clicked, this, [this] { RunGuarded([this] { RestaurarFormulaPadrao(); }); });
    connect(bt_validar_formula, &QPushButton::clicked, this, [this] { RunGuarded([this] { ValidarFormula(); }); });
}

// ---- Years ----

bool TFParametrosImovelIPTU::ExercicioSelecionado() const
{
    // A first entry that begins with '<' is a placeholder, not a year, so the window counts as
    // having no year even though that entry is selected.
    return cb_data_exercicio->count() > 0 && !cb_data_exercicio->itemText(0).startsWith(QLatin1Char('<')) &&
           cb_data_exercicio->currentIndex() >= 0;
}

// Parses the combo text with FormatoExercicio, the format AbrirNovoExercicio also uses to find a
// year in the list. Without a year the date is invalid.
QDate TFParametrosImovelIPTU::Exercicio() const
{
    return ExercicioSelecionado() ? QDate::fromString(cb_data_exercicio->currentText(), TParametrosExercicioIPTU::FormatoExercicio)
                                  : QDate();
}

// Returns the row of the selected year, asking FLogica again when the cache is empty or holds
// another year. Callers that need fresh data reset FParametro first. The result can be null.
std::shared_ptr<TParametroIptu> TFParametrosImovelIPTU::GetParametro()
{
    const QDate exercicio = Exercicio();
    if (!FParametro || FParametro->DataExercicio != exercicio)
        FParametro = FLogica.Parametro(exercicio);
    return FParametro;
}

// Refills the list and selects AExercicio, or the first entry when none is given or the text is
// not found. It loads no data; CarregarExercicio has to follow.
void TFParametrosImovelIPTU::CarregarExercicios(const QString &AExercicio)
{
    // clear, addItems and setCurrentIndex would each be able to start a load of a year that is
    // about to change.
    const QSignalBlocker bloqueio(cb_data_exercicio);
    cb_data_exercicio->clear();
    cb_data_exercicio->addItems(FLogica.Exercicios());
    const int indice = AExercicio.isEmpty() ? 0 : cb_data_exercicio->findText(AExercicio);
    cb_data_exercicio->setCurrentIndex(indice < 0 ? 0 : indice);
    cb_data_exercicio->setFocus();
}

void TFParametrosImovelIPTU::habilitarAbas(bool AHabilitar)
{
    for (QWidget *aba : {tab_geral, tab_edificacao, tab_subtipos, tab_aliquotas, tab_fator_localizacao, tab_parcelamento,
                         tab_formulas})
        PageControl1->setTabEnabled(PageControl1->indexOf(aba), AHabilitar);
}

void TFParametrosImovelIPTU::CarregarExercicio()
{
    if (ExercicioSelecionado()) {
        // Drops the cached row, so the same year is read again too, not just a different one.
        FParametro.reset();
        carregarParametros();
        habilitarAbas(true);
    } else {
        habilitarAbas(false);
        LimparTela();
    }
}

// The order counts. The bindings fill the editors first; the instalment grid then adjusts the due
// dates to the number of instalments; FFormulas must hold the new year before the formula combo
// moves. Without a row the screen is left as it is.
void TFParametrosImovelIPTU::carregarParametros()
{
    const auto parametro = GetParametro();
    if (!parametro)
        return;
    FVinculosParametro.ObjectToForm(*parametro);
    carregarValoresFator();
    carregarModoAliquota();
    carregarGradesFaixas();
    FFormulas = TFormulas::De(*parametro);
    // Going through -1 makes sure that selecting 0 is a change. If entry 0 was already selected,
    // setting it again would emit nothing and the editor would keep the formula of the previous
    // year.
    cb_formula->setCurrentIndex(-1);
    cb_formula->setCurrentIndex(0);
}

// Sets the label and value of every factor item for the selected year.
void TFParametrosImovelIPTU::carregarValoresFator()
{
    const QDate exercicio = Exercicio();
    for (const TFatorPainelIPTU &fator : TParametrosExercicioIPTU::FatoresPainel()) {
        for (int i = 1; i <= fator.Itens; ++i) {
            TCurrencyEdit *editor = EditoresFator.value(fator.NomeEditor(i));
            if (!editor)
                continue;
            if (auto *rotulo = findChild<QLabel *>(QStringLiteral("lb_") + fator.NomeEditor(i).mid(3)))
                rotulo->setText(FLogica.NomeItem(fator.Fator, i) + QStringLiteral(":"));
            const auto valor = FLogica.ValorFator(exercicio, fator.Fator, i);
            // A missing value is shown as null instead of zero. SalvarConfiguracoes keeps the
            // difference and passes nullopt when the binding answers null.
            TVinculo *vinculo = FVinculosFator.Of(editor);
            if (valor) {
                // The panel's decimals, or more when the stored value has them: a save must not
                // round a value nobody touched.
                const long long dezMilesimos = std::llround(*valor * 10000.0);
                // Example with two panel decimals: 1.255 becomes 12550 ten-thousandths and the
                // step starts at 100. 12550 % 100 is 50, so one decimal is added and the step
                // drops to 10; the remainder is then 0 and three decimals are shown. 1.5 becomes
                // 15000 and stays at two. Rounding to a whole number first keeps floating-point
                // residue out of the remainder, and four decimals are the limit.
                int decimais = fator.Decimais;
                long long passo = 1;
                for (int i = decimais; i < 4; ++i)
                    passo *= 10;
                while (decimais < 4 && dezMilesimos % passo != 0) {
                    ++decimais;
                    passo /= 10;
                }
                editor->setText(FormatFloat(QStringLiteral("###,###,##0.") + QString(decimais, QLatin1Char('0')), *valor));
            }
            else if (vinculo)
                vinculo->Mostrar(QVariant());
            else
                editor->clear();
        }
    }
}

// Fills the combo once and afterwards leaves it alone, so the chosen factor survives a change of
// mode. LimparTela empties it, and the next call fills it again.
void TFParametrosImovelIPTU::preencherFatoresAliquota()
{
    if (cbFatoresAliquotaIPTU->count() > 0)
        return;
    for (const auto &fator : FLogica.Fatores()) {
        // Keeps the codes that begin with "FT", without the two named here. The code goes into the
        // item data, where carregarModoAliquota and the save look for it.
        if (!fator->Fator.startsWith(QLatin1String("FT")) || fator->Fator == QLatin1String("FT_ISE_IPTU") ||
            fator->Fator == QLatin1String("FT_ISE_TSU"))
            continue;
        cbFatoresAliquotaIPTU->addItem(QStringLiteral("Terreno: ") + fator->Descricao, fator->Fator);
    }
    // The first item added was selected by the combo itself; the choice is left to the user or to
    // carregarModoAliquota.
    cbFatoresAliquotaIPTU->setCurrentIndex(-1);
}

// Shows the page of the mode and loads its data. A mode other than "V" or "F" falls to the single
// rate. The grid pointers are tested because a page can be shown before the grids exist.
void TFParametrosImovelIPTU::mostrarModoAliquota(const QString &AModo)
{
    if (AModo == QLatin1String("V")) {
        notebook_aliquotas_iptu->setCurrentWidget(paginaV);
        if (GradeAliquotasV)
            GradeAliquotasV->Carregar();
    } else if (AModo == QLatin1String("F")) {
        notebook_aliquotas_iptu->setCurrentWidget(paginaF);
        // Without a year the combo is left unfilled.
        if (ExercicioSelecionado())
            preencherFatoresAliquota();
        if (GradeAliquotasF)
            GradeAliquotasF->Carregar();
    } else {
        notebook_aliquotas_iptu->setCurrentWidget(paginaU);
        if (ExercicioSelecionado())
            ed_valor_aliquota_iptu->setText(
                FormatFloat(QStringLiteral("###,###,##0.00"), TFuncoesCalculoIPTU::getAliquotaUnica(Exercicio())));
    }
}

QString TFParametrosImovelIPTU::modoAliquota() const
{
    // The page names "U", "V" and "F" are the codes stored as the rate mode.
    return notebook_aliquotas_iptu->currentWidget()->objectName();
}

// Selects the radio button of the stored mode, with "U" when there is no row or the code is
// another one, and restores the factor chosen for mode "F".
void TFParametrosImovelIPTU::carregarModoAliquota()
{
    const auto parametro = GetParametro();
    const QString modo = parametro ? parametro->TipoAliquotaIptu : QStringLiteral("U");
    QRadioButton *botao = modo == QLatin1String("V")   ? rb_aliquota_vvi
                          : modo == QLatin1String("F") ? rb_aliquota_vvi_terrenoedificacao
                                                       : rb_aliquota_unica;
    // A button that is already checked emits no toggled signal, so the page is refreshed by hand.
    // Between two years of mode "U" the editor would otherwise keep the rate of the previous one.
    // In the other case setChecked does the work through the handler.
    if (botao->isChecked())
        mostrarModoAliquota(botao == rb_aliquota_vvi ? QStringLiteral("V")
                            : botao == rb_aliquota_unica ? QStringLiteral("U")
                                                         : QStringLiteral("F"));
    else
        botao->setChecked(true);
    if (modo == QLatin1String("F")) {
        preencherFatoresAliquota();
        const QString fator = parametro->FatorAliquotaIptu.value_or(QString());
        // An empty factor falls back to FT_OCU. If the code is not in the list the first entry is
        // taken, and with an empty list the index stays -1.
        int indice = cbFatoresAliquotaIPTU->findData(fator.isEmpty() ? QStringLiteral("FT_OCU") : fator);
        cbFatoresAliquotaIPTU->setCurrentIndex(indice < 0 && cbFatoresAliquotaIPTU->count() > 0 ? 0 : indice);
    }
}

// Enables as many due dates as the year allows instalments and empties the rest. With n = 2 the
// first and second are enabled, the third is disabled and cleared; without a year n is 0 and all
// three are off. The bindings save a disabled date as null.
void TFParametrosImovelIPTU::HabilitarVencimentosParcelas()
{
    const int n = ExercicioSelecionado() ? TFuncoesCalculoIPTU::getQtdMaximaParcelas(Exercicio()) : 0;
    TDateEdit *editores[3] = {ed_vencimento_1a_parcela, ed_vencimento_2a_parcela, ed_vencimento_3a_parcela};
    for (int i = 0; i < 3; ++i) {
        editores[i]->setEnabled(n > i);
        if (n <= i)
            editores[i]->clear();
    }
}

// Warns about a weekend date and brings the focus back to the editor. The date itself is left as
// typed, and a disabled editor is not checked.
void TFParametrosImovelIPTU::verificarFimDeSemana(TDateEdit *AEditor)
{
    if (FVerificandoData || !AEditor->isEnabled() || !TParametrosExercicioIPTU::FimDeSemana(AEditor->Date()))
        return;
    // The message takes the focus and can cause further focus events. The flag stops a second
    // warning until the editor has the focus again, so it is released in the delayed call and not
    // here.
    FVerificandoData = true;
    Tarvik::UserInteraction().ShowMessage(
        mtWarning, QStringLiteral("A data escolhida é um sábado/domingo. Escolha outra data!"));
    // Called from a focus-out event, where the focus change is still under way; setting the focus
    // at once could be overridden by it. With AEditor as context, the call is dropped if the
    // editor is destroyed first.
    QTimer::singleShot(0, AEditor, [this, AEditor] {
        AEditor->setFocus();
        FVerificandoData = false;
    });
}

// Empties the window when there is no year. The year combo is left alone, and cb_formula is reset
// at the end, with its signal blocked.
void TFParametrosImovelIPTU::LimparTela()
{
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w == cb_data_exercicio || w == cb_formula)
            continue;
        // The line edit inside a combo belongs to that combo and is reset through its index, so it
        // is skipped here.
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && !qobject_cast<QComboBox *>(w->parentWidget()))
            edit->clear();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->setCurrentIndex(-1);
    }
    // The cached row and the formulas go before the grids reload, so nothing below can bring back
    // values of the previous year.
    FParametro.reset();
    FFormulas = TFormulas();
    rb_aliquota_unica->setChecked(true);
    notebook_aliquotas_iptu->setCurrentWidget(paginaU);
    cbFatoresAliquotaIPTU->clear();
    carregarGradesFaixas();
    {
        // Blocked, so the formula area is cleared once by the direct call below and not a second
        // time through the signal.
        const QSignalBlocker bloqueio(cb_formula);
        cb_formula->setCurrentIndex(-1);
    }
    ExibirFormula();
}

// ---- Save ----

bool TFParametrosImovelIPTU::ValidarVencimentos()
{
    // Collects the screen state into a plain structure, so the rules stay in
    // TParametrosExercicioIPTU and can run without widgets. The enabled flags tell them which
    // instalments are in use.
    TVencimentosIPTU v;
    v.Exercicio = Exercicio();
    v.CotaUnica = ed_vencimento_cota_unica->Date();
    TDateEdit *editores[3] = {ed_vencimento_1a_parcela, ed_vencimento_2a_parcela, ed_vencimento_3a_parcela};
    for (int i = 0; i < 3; ++i) {
        v.Parcela[i] = editores[i]->Date();
        v.ParcelaHabilitada[i] = editores[i]->isEnabled();
    }
    v.ModoFator = rb_aliquota_vvi_terrenoedificacao->isChecked();
    v.FatorEscolhido = cbFatoresAliquotaIPTU->currentIndex() >= 0;
    const auto falha = TParametrosExercicioIPTU::ValidarVencimentos(v);
    if (!falha)
        return true;
    Tarvik::UserInteraction().ShowMessage(mtInformation, falha->Mensagem);
    // The failure names the tab and the editor by object name, so these must match the names given
    // when they were built. The tab is changed first, which makes the editor visible when it gets
    // the focus.
    if (auto *aba = findChild<QWidget *>(falha->Aba))
        PageControl1->setCurrentWidget(aba);
    if (auto *editor = findChild<QWidget *>(falha->Editor))
        editor->setFocus();
    return false;
}

// Answers true when the data was stored, and the caller then closes the window. False means the
// user has already seen a message and the window stays open with the typed values.
bool TFParametrosImovelIPTU::SalvarConfiguracoes()
{
    // Checked outside the try block, so a refusal goes to the caller's guard and is not reported
    // as an error while saving.
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("PAR_IPTU_EDI"));
    if (!ValidarVencimentos())
        return false;
    try {
        TGravacaoExercicioIPTU gravacao;
        // Works on a copy of the cached row. If reading the form or saving fails, FParametro does
        // not hold half-applied edits.
        gravacao.Editado = std::make_shared<TParametroIptu>(*GetParametro());
        FVinculosParametro.FormToObject(*gravacao.Editado);
        gravacao.TipoAliquota = modoAliquota();
        // An empty editor leaves the rate unassigned, which is different from saving a rate of
        // zero.
        if (gravacao.TipoAliquota == QLatin1String("U") && !ed_valor_aliquota_iptu->text().trimmed().isEmpty())
            gravacao.AliquotaUnica = ed_valor_aliquota_iptu->Value();
        if (rb_aliquota_vvi_terrenoedificacao->isChecked() && cbFatoresAliquotaIPTU->currentIndex() >= 0)
            gravacao.FatorAliquota = cbFatoresAliquotaIPTU->currentData().toString();
        gravacao.Formulas = FFormulas;
        // The key is the editor's name, the same under which painelFator registered it; an empty
        // value travels as nullopt.
        for (auto it = EditoresFator.cbegin(); it != EditoresFator.cend(); ++it) {
            const QVariant valor = FVinculosFator.Of(it.value())->Valor();
            gravacao.ValoresFator.insert(it.key(), valor.isNull() ? std::nullopt : std::optional<double>(valor.toDouble()));
        }
        FLogica.Salvar(Exercicio(), gravacao);
    } catch (const EcxEditValidationError &) {
        // Passed on unchanged to the caller's guard, without the "Erro ao salvar" message. This
        // handler has to stay ahead of the general ones.
        throw;
    } catch (const Exception &e) {
        // The state after a failed save is unknown here, so the next GetParametro reads the row
        // again.
        FParametro.reset();
        Tarvik::UserInteraction().ShowMessage(
            mtError, QStringLiteral("Erro ao salvar as configurações: ") + e.Message());
        return false;
    } catch (const std::exception &e) {
        FParametro.reset();
        Tarvik::UserInteraction().ShowMessage(
            mtError, QStringLiteral("Erro ao salvar as configurações: ") + QString::fromUtf8(e.what()));
        return false;
    }
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Configurações salvas!"));
    return true;
}

// ---- New year, delete, close ----

void TFParametrosImovelIPTU::AbrirNovoExercicio()
{
    // The permission is checked before the dialog opens, so nobody fills it in for nothing.
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("PAR_IPTU_INS"));
    TFAbrirNovoExercicio dialogo(this);
    // Without a year the combo holds just the placeholder, which must not be offered as a source
    // year.
    if (ExercicioSelecionado())
        for (int i = 0; i < cb_data_exercicio->count(); ++i)
            dialogo.cb_data_exercicio->addItem(cb_data_exercicio->itemText(i));
    if (dialogo.exec() != QDialog::Accepted)
        return;
    const QDate exercicio = dialogo.ed_data_exercicio->Date();
    const QDate referencia = dialogo.ed_data_referencia->Date();
    auto servico = GlobalContainer().Resolve<IParametroIptuService>();
    // An invalid date means no source year was chosen; the service is then called without that
    // argument.
    const QDate origem = dialogo.ExercicioOrigem();
    const QStringList etapasComErro = origem.isValid()
                                          ? servico->ProcessarNovoExercicio(exercicio, referencia, QVariant(origem))
                                          : servico->ProcessarNovoExercicio(exercicio, referencia);
    // Failed steps do not undo the new year: the user is told which ones failed, and the year is
    // listed and selected all the same.
    if (!etapasComErro.isEmpty())
        Tarvik::UserInteraction().ShowMessage(
            mtWarning, QStringLiteral("O exercício %1 foi aberto, mas %2 etapa(s) da preparação falharam e "
                                      "seus dados não foram gerados:\n\n%3")
                           .arg(exercicio.toString(QStringLiteral("dd/MM/yyyy")))
                           .arg(etapasComErro.size())
                           .arg(etapasComErro.join(QStringLiteral("\n\n"))));
    // The text has to be in the format of the list entries, otherwise it is not found and the
    // first entry is selected.
    CarregarExercicios(exercicio.toString(TParametrosExercicioIPTU::FormatoExercicio));
    CarregarExercicio();
}

// The checks run from the cheapest to the final one: a year must be selected, it must have no IPTU
// batches, the user needs the permission, and then confirms, with "No" as the default answer.
void TFParametrosImovelIPTU::ExcluirExercicio()
{
    if (!ExercicioSelecionado()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Nenhum exercício cadastrado!"));
        return;
    }
    // Kept for the two messages, which show the year as the list does.
    const QString texto = cb_data_exercicio->currentText();
    auto servico = GlobalContainer().Resolve<IParametroIptuService>();
    if (!servico->PodeExcluirExercicio(Exercicio())) {
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("O exercício ") + texto +
                             QStringLiteral(" não pode ser excluído, pois existem lotes de IPTU gerados!"));
        return;
    }
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("PAR_IPTU_DEL"));
    if (!Tarvik::UserInteraction().Question(QStringLiteral("Atenção!"),
                                            QStringLiteral("Você realmente deseja excluir o exercício \"") + texto +
                                                QStringLiteral("\" e todas as suas configurações?"),
                                            Tarvik::bNo))
        return;
    servico->ExcluirExercicio(Exercicio());
    FParametro.reset();
    // Without an argument the first remaining year is selected. If none is left, CarregarExercicio
    // disables the tabs and clears the screen.
    CarregarExercicios();
    CarregarExercicio();
}

// Inside an MDI area the frame around this widget is what has to close; elsewhere the widget
// closes itself.
void TFParametrosImovelIPTU::fechar()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Asks for confirmation unless the data was saved or no year is selected. It does not compare
// values, so the question also appears when nothing was changed. A "No", the default, keeps the
// window open.
void TFParametrosImovelIPTU::closeEvent(QCloseEvent *AEvent)
{
    if (!FSalvou && cb_data_exercicio->currentText() != TParametrosExercicioIPTU::NenhumRegistro &&
        cb_data_exercicio->currentIndex() >= 0 &&
        !Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"),
                                            QStringLiteral("Cancelar a edição de dados do exercício ") +
                                                cb_data_exercicio->currentText() + QStringLiteral("?"),
                                            Tarvik::bNo)) {
        AEvent->ignore();
        return;
    }
    FParametro.reset();
    TFTarvikUIBase::closeEvent(AEvent);
}

// The years are loaded on the first show; when the window is hidden and shown again, its edits
// remain.
void TFParametrosImovelIPTU::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBase::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    PageControl1->setCurrentIndex(0);
    RunGuarded([this] {
        CarregarExercicios();
        CarregarExercicio();
    });
}

// ---- Keys, hints ----

bool TFParametrosImovelIPTU::FormKeyDown(QKeyEvent *AEvent)
{
    // Goes through fechar, so Esc asks the same question as closing the window.
    if (AEvent->key() == Qt::Key_Escape) {
        fechar();
        return true;
    }
    if (AEvent->key() == Qt::Key_F4) {
        // Clicking the button gives F4 the same checks and guard as the mouse. The key is consumed
        // even when the button is disabled.
        if (bt_salvar_configuracoes->isEnabled())
            bt_salvar_configuracoes->click();
        return true;
    }
    return TFTarvikUIBase::FormKeyDown(AEvent);
}

// Enter presses the focused button; in other widgets the base class decides what Enter does.
bool TFParametrosImovelIPTU::FormKeyPress(QKeyEvent *AEvent)
{
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)) {
        if (auto *botao = qobject_cast<QPushButton *>(QApplication::focusWidget())) {
            botao->click();
            return true;
        }
    }
    return TFTarvikUIBase::FormKeyPress(AEvent);
}

// Watches the editors chosen in the constructor, without consuming their events: the base class
// receives each of them.
bool TFParametrosImovelIPTU::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (auto *w = qobject_cast<QWidget *>(AWatched)) {
        if (AEvent->type() == QEvent::FocusIn) {
            // A widget without the property, such as a date editor with no hint, gives an empty
            // text and so clears the label.
            status_bar_hint->setText(w->property(ParametrosHintProperty).toString());
        } else if (AEvent->type() == QEvent::FocusOut) {
            status_bar_hint->clear();
            // Opening a popup such as the calendar, or switching to another window, also takes the
            // focus but does not mean the user has left the date, so the weekend check is skipped.
            if (auto *data = qobject_cast<TDateEdit *>(w);
                data && static_cast<QFocusEvent *>(AEvent)->reason() != Qt::ActiveWindowFocusReason &&
                static_cast<QFocusEvent *>(AEvent)->reason() != Qt::PopupFocusReason)
                verificarFimDeSemana(data);
        }
    }
    return TFTarvikUIBase::eventFilter(AWatched, AEvent);
}

// ---- Formulas ----

QString TFParametrosImovelIPTU::CodigoFormula() const
{
    // An empty code means no formula, and ExibirFormula and the text handler then do nothing with
    // it.
    if (!ExercicioSelecionado() || cb_formula->currentIndex() < 0)
        return QString();
    // Splits at hyphens and blanks and takes the first part: "TCL - Taxa de Coleta de Lixo" gives
    // "TCL".
    return cb_formula->currentText().split(QRegularExpression(QStringLiteral("[-\\s]")), Qt::SkipEmptyParts).value(0).trimmed();
}

// Clears the formula area, then shows the text of the selected formula and the variables it can
// use. The text comes from FFormulas, so it includes edits not saved yet.
void TFParametrosImovelIPTU::ExibirFormula()
{
    // The flag covers both replacements of the text, here and below, so the textChanged handler
    // does not write them back into FFormulas.
    FExibindoFormula = true;
    memo_formula->clear();
    lista_variaveis->clear();
    memo_variavel->clear();
    FListaVariaveis.clear();
    FExibindoFormula = false;
    if (!ExercicioSelecionado()) {
        // The signal is blocked because it is connected to this very method.
        const QSignalBlocker bloqueio(cb_formula);
        cb_formula->setCurrentIndex(-1);
        return;
    }
    const QString codigo = CodigoFormula();
    QString *texto = FFormulas.Texto(codigo);
    if (!texto)
        return;
    FExibindoFormula = true;
    memo_formula->setPlainText(*texto);
    FExibindoFormula = false;
    const auto formula = TFormulaIPTU::FormulaFactory(codigo, std::make_shared<TGenericDAO<>>(true));
    const TFormulaIPTU::TDicionario &dicionario = formula->getDicionario();
    QStringList nomes = dicionario.keys();
    // Sorted by name, whatever order the dictionary keeps. The description goes into the item
    // data, where exibirAjudaVariavel finds it.
    std::sort(nomes.begin(), nomes.end());
    for (const QString &nome : nomes) {
        FListaVariaveis << dicionario.value(nome);
        auto *item = new QListWidgetItem(nome, lista_variaveis);
        item->setData(Qt::UserRole, dicionario.value(nome));
    }
}

void TFParametrosImovelIPTU::exibirAjudaVariavel()
{
    // Clearing the list leaves no current item; the text is then left to ExibirFormula, which
    // empties it.
    if (QListWidgetItem *item = lista_variaveis->currentItem())
        memo_variavel->setPlainText(item->data(Qt::UserRole).toString());
}

// Changes the editor and FFormulas; the default text reaches the stored year with the next save.
void TFParametrosImovelIPTU::RestaurarFormulaPadrao()
{
    if (!ExercicioSelecionado())
        return;
    const QString codigo = CodigoFormula();
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"), QStringLiteral("Deseja restaurar a fórmula padrão de ") + codigo,
        Tarvik::bYes))
        return;
    memo_formula->clear();
    // FExibindoFormula is off here on purpose of the data flow: the textChanged handler has to
    // copy the default text into FFormulas.
    memo_formula->setPlainText(TFuncoesCalculoIPTU::getFormulaPadrao(codigo));
}

// Validates the text as it stands in the editor and, if the user wants, tries it on one property.
// Nothing is stored.
void TFParametrosImovelIPTU::ValidarFormula()
{
    if (!ExercicioSelecionado())
        return;
    const auto formula = TFormulaIPTU::FormulaFactory(CodigoFormula(), std::make_shared<TGenericDAO<>>(true));
    // This is the loaded row, not the form, so general values typed but not saved do not enter the
    // test.
    formula->setParametros(GetParametro());
    formula->setFormula(memo_formula->toPlainText());
    const QString variavel = formula->Variavel().toUpper();
    if (!formula->Validar()) {
        Tarvik::UserInteraction().ShowMessage(
            mtWarning, QStringLiteral("Erro ao validar a fórmula de ") + variavel + QChar(13) +
                         QStringLiteral("Erro: ") + formula->ErrorMsg());
        return;
    }
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"),
        QStringLiteral("Fórmula de ") + variavel + QStringLiteral(" válida!") + QChar(13) +
            QStringLiteral("Deseja testá-la com algum imóvel?"),
        Tarvik::bNo))
        return;
    // FEscolhaImovel, when set, replaces the search dialog. Both answer null when no property was
    // chosen, which ends the trial without a message.
    const auto escolher = FEscolhaImovel ? FEscolhaImovel : [](QWidget *ADono) -> std::shared_ptr<TImovel> {
        TFBuscaImovel busca(ADono);
        busca.SetDAO(std::make_shared<TGenericDAO<>>(true));
        busca.SetClazz(typeid(TImovel));
        busca.SetObjeto(std::make_shared<TImovel>());
        busca.SetModo(TModo(modoSomenteBusca | pnlGrid));
        busca.SetTitulo(QStringLiteral("Escolha o Imóvel"));
        busca.ShowModal(ADono);
        // The search returns a general object; the cast gives null if it is not a TImovel.
        return busca.Escolheu() ? std::dynamic_pointer_cast<TImovel>(busca.Objeto()) : nullptr;
    };
    const auto imovel = escolher(this);
    if (!imovel)
        return;
    // The trial runs the formula for the chosen property, so the memory shows its values.
    formula->Calcular(imovel);
    // The values come first and an error is added after them, so a calculation that failed still
    // shows what it worked with.
    QString memoria = formula->VariaveisEValores();
    if (!formula->ErrorMsg().isEmpty())
        memoria += QStringLiteral("Erro: ") + formula->ErrorMsg();
    Tarvik::UserInteraction().ShowMessage(mtInformation, memoria);
}
