// The band and value grids of the IPTU parameters window: rate bands of pages "V" and "F",
// instalment, preview and glebe bands, subtype and location-factor values.

#include "UFParametrosImovelIPTU.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingView.h"
#include "UFParametrosImovelIPTUFaixa.h"
#include "UFParametrosImovelIPTUValores.h"
#include "uCxGridManager.h"

#include <QComboBox>
#include <QGroupBox>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Tarvik;

// Needs the tab pages, their layouts, cbFatoresAliquotaIPTU and the due-date editors, so it runs
// after montarAliquotas and montarParcelamento. Methods that may run earlier test the grid
// pointers first.
void TFParametrosImovelIPTU::montarGradesFaixas()
{
    // Passed as a function, so a grid can ask for the year selected at that moment; with no year
    // it gets an invalid date.
    const auto exercicio = [this] { return ExercicioSelecionado() ? Exercicio() : QDate(); };
    // These bands belong to no factor item, hence the constant -1; the grid of page "F" asks
    // ItemFatorAliquotaAtual instead.
    GradeAliquotasV = new TGradeFaixasIPTU(
        TTipoFaixaIPTU::Aliquota, QString(),
        {QStringLiteral("view_vvi_aliquotas"), QStringLiteral("bt_vvi_novo"), QStringLiteral("bt_vvi_editar"),
         QStringLiteral("bt_vvi_excluir"), QStringLiteral("Nova Alíquota")},
        exercicio, [] { return -1; }, paginaV);
    AreaGradeAliquotasV->addWidget(GradeAliquotasV);

    GradeAliquotasF = new TGradeFaixasIPTU(
        TTipoFaixaIPTU::Aliquota, QString(),
        {QStringLiteral("view_vvi_fator_aliquotas"), QStringLiteral("bt_vvi_fator_novo"),
         QStringLiteral("bt_vvi_fator_editar"), QStringLiteral("bt_vvi_fator_excluir"), QStringLiteral("Nova Alíquota")},
        exercicio, [this] { return ItemFatorAliquotaAtual(); }, paginaF);
    AreaGradeAliquotasF->addWidget(GradeAliquotasF);
    // A new band needs an item of the land factor.
    connect(GradeAliquotasF, &TGradeFaixasIPTU::carregado, this,
            [this] { GradeAliquotasF->bt_novo->setEnabled(ExercicioSelecionado() && ItemFatorAliquotaAtual() >= 0); });

    // The items of the land factor chosen, beside the bands.
    auto *fatorTerreno = cbFatoresAliquotaIPTU->parentWidget();
    viewFatoresAliquota = new TGridView(fatorTerreno);
    viewFatoresAliquota->setObjectName(QStringLiteral("viewFatoresAliquota"));
    TListingView *itens = viewFatoresAliquota->Listing();
    itens->setObjectName(QStringLiteral("viewFatoresAliquota"));
    itens->SetFormName(QStringLiteral("FParametrosImovelIPTU"));
    const int banda = itens->AddBand(QString());
    // The hidden id must stay column 0: ItemFatorAliquotaAtual reads it with CurrentValue(0), and
    // CarregarFatoresAliquota builds its rows as id, then description.
    itens->SetColumnVisible(itens->AddColumn({QStringLiteral("viewFatoresAliquotaID_ITEM"), QStringLiteral("ID_ITEM"),
                                              QStringLiteral("ID_ITEM"), banda, 60, {}, TFieldKind::fkInteger}),
                            false);
    itens->AddColumn({QStringLiteral("viewFatoresAliquotaDESCRICAO"), QStringLiteral("DESCRICAO"),
                      QStringLiteral("DESCRIÇÃO"), banda, 220});
    viewFatoresAliquota->Table()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TcxGridManager::GetInstance().RegisterView(itens);
    // Position 1 lies between the combo and the stretch that montarAliquotas put in this box.
    if (auto *caixa = qobject_cast<QVBoxLayout *>(fatorTerreno->layout()))
        caixa->insertWidget(1, viewFatoresAliquota, 1);
    // Index -1 is ignored, so emptying or deselecting the combo starts no load.
    connect(cbFatoresAliquotaIPTU, &QComboBox::currentIndexChanged, this, [this](int AIndice) {
        if (AIndice >= 0)
            RunGuarded([this] { CarregarFatoresAliquota(); });
    });
    // Only a row change of the item grid reloads the factor bands.
    connect(viewFatoresAliquota, &TGridView::currentRowChanged, this,
            [this] { RunGuarded([this] { GradeAliquotasF->Carregar(); }); });

    GradeParcelamento = new TGradeFaixasIPTU(
        TTipoFaixaIPTU::Parcela, QStringLiteral("Regras para Parcelamento do Valor do IPTU"),
        {QStringLiteral("view_parcelas"), QStringLiteral("bt_regra_parcelamento_novo"),
         QStringLiteral("bt_regra_parcelamento_editar"), QStringLiteral("bt_regra_parcelamento_excluir"),
         QStringLiteral("Nova Regra")},
        exercicio, nullptr, tab_parcelamento);
    AreaGradeParcelamento->addWidget(GradeParcelamento);
    // Each reload puts the dates of the year's row back into the three editors, replacing dates
    // typed but not saved.
    connect(GradeParcelamento, &TGradeFaixasIPTU::carregado, this, [this] {
        // The due dates follow the year row and the largest instalment count at once.
        const auto parametro = ExercicioSelecionado() ? GetParametro() : nullptr;
        const std::optional<QDate> datas[3] = {
            parametro ? parametro->DataVencimento1aParcela : std::nullopt,
            parametro ? parametro->DataVencimento2aParcela : std::nullopt,
            parametro ? parametro->DataVencimento3aParcela : std::nullopt};
        TDateEdit *editores[3] = {ed_vencimento_1a_parcela, ed_vencimento_2a_parcela, ed_vencimento_3a_parcela};
        for (int i = 0; i < 3; ++i) {
            if (datas[i])
                editores[i]->SetDate(*datas[i]);
            else
                editores[i]->clear();
        }
        // Must come after the dates are filled in, because it clears the instalments beyond the
        // maximum. With a maximum of 2, a stored third date is shown first and then removed; in
        // the opposite order it would stay in a disabled editor.
        HabilitarVencimentosParcelas();
    });

    GradePrevio = new TGradeFaixasIPTU(
        TTipoFaixaIPTU::Previo, QStringLiteral("Regra de faixas de IPTU para exibição no relatório prévio do exercício"),
        {QStringLiteral("view_previo"), QStringLiteral("bt_regra_previo_novo"), QStringLiteral("bt_regra_previo_editar"),
         QStringLiteral("bt_regra_previo_excluir"), QStringLiteral("Nova Regra")},
        exercicio, nullptr, tab_previo);
    AreaGradePrevio->addWidget(GradePrevio);

    GradeFatorGleba = new TGradeFaixasIPTU(
        TTipoFaixaIPTU::FatorGleba, QStringLiteral("Fator de gleba por faixas de área do terreno"),
        {QStringLiteral("viewFatorGleba"), QStringLiteral("bt_fator_gleba_novo"), QStringLiteral("bt_fator_gleba_editar"),
         QStringLiteral("bt_fator_gleba_excluir"), QStringLiteral("Novo Fator")},
        exercicio, nullptr, tab_fator_gleba);
    AreaGradeFatorGleba->addWidget(GradeFatorGleba);

    GradeSubtipos = new TGradeValoresIPTU(TGradeValoresIPTU::TTipo::Subtipo, exercicio, tab_subtipos);
    AreaGradeSubtipos->addWidget(GradeSubtipos);
    GradeFatorLocalizacao =
        new TGradeValoresIPTU(TGradeValoresIPTU::TTipo::FatorLocalizacao, exercicio, tab_fator_localizacao);
    AreaGradeFatorLocalizacao->addWidget(GradeFatorLocalizacao);
}

// Answers -1 when there is no item: grid not built yet, no factor chosen, or no current row. The
// handler of carregado then keeps the button for a new band disabled.
int32_t TFParametrosImovelIPTU::ItemFatorAliquotaAtual() const
{
    if (!viewFatoresAliquota || cbFatoresAliquotaIPTU->currentIndex() < 0 || viewFatoresAliquota->CurrentRow() < 0)
        return -1;
    return viewFatoresAliquota->CurrentValue(0).toInt();
}

// Lists the items of the chosen factor, selects the first and reloads the bands for it. Without a
// factor the list becomes empty and the bands are loaded for item -1.
void TFParametrosImovelIPTU::CarregarFatoresAliquota()
{
    QVector<QVariantList> linhas;
    const QString fator = cbFatoresAliquotaIPTU->currentData().toString();
    if (!fator.isEmpty()) {
        for (const auto &item : FLogica.Itens())
            if (item->Fator == fator)
                linhas << QVariantList{item->IdItem, item->Descricao};
    }
    {
        // Filling the grid and setting its row would emit currentRowChanged and reload the bands
        // on the way; blocked, they are loaded once, below.
        const QSignalBlocker bloqueio(viewFatoresAliquota);
        viewFatoresAliquota->ShowRows(linhas);
        if (!linhas.isEmpty())
            viewFatoresAliquota->SetCurrentRow(0);
    }
    GradeAliquotasF->Carregar();
}

void TFParametrosImovelIPTU::CarregarParcelamento() { GradeParcelamento->Carregar(); }

// Reloads the grids for the selected year, or for none after LimparTela.
void TFParametrosImovelIPTU::carregarGradesFaixas()
{
    // The last grids are built in one go with this one, so its pointer stands for them all.
    if (!GradeParcelamento)
        return;
    CarregarParcelamento();
    GradePrevio->Carregar();
    GradeFatorGleba->Carregar();
    GradeSubtipos->Carregar();
    GradeFatorLocalizacao->Carregar();
    // Page "F" goes through CarregarFatoresAliquota, because its item list must be rebuilt before
    // the bands that depend on the current item. On the single-rate page both band grids are
    // reloaded, so neither keeps rows of the previous year.
    if (notebook_aliquotas_iptu->currentWidget() == paginaV)
        GradeAliquotasV->Carregar();
    else if (notebook_aliquotas_iptu->currentWidget() == paginaF)
        CarregarFatoresAliquota();
    else {
        GradeAliquotasV->Carregar();
        GradeAliquotasF->Carregar();
    }
}
