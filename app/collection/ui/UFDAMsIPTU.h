#pragma once
// "DAMs de IPTU": every IPTU DAM with its launch, batch, property, owner, calculation and revenue
// lines, opened for everything, one batch or one property. From it the clerk views a DAM, pays one
// off by hand, changes a due date (a new DAM replaces the old one), prints the launch's carnet,
// imports bank return files and exports the list. TDAMsIPTULogica holds the rules the screen
// follows; TFDAMsIPTU binds them to the list workspace.

#include "Tarvik.UI.Base.Lista.h"

#include <QDate>

class QAction;
class QPushButton;
class TFAlterarVencimentoDAM;

// Which row actions the current row allows.
struct TBotoesDAMsIPTU {
    bool Visualizar = false;
    bool Carne = false;
    bool AlterarVencimento = false;
    bool Baixar = false;
    bool operator==(const TBotoesDAMsIPTU &) const = default;
};

class TDAMsIPTULogica {
public:
    static const QString MsgVencimentoAposLancamento;
    static const QString MsgVencimentoAposAtual;
    static const QString MsgVencimentoHoje;

    // The list's statement: the IPTU DAMs (kind 3) with everything the grid shows.
    static QString Sql();
    // The same rows without the lookups: what the counters count.
    static QString SqlContagem();
    // A cancelled DAM prints no carnet; only a launched one is paid off or re-dated.
    static TBotoesDAMsIPTU Botoes(bool APossuiRegistros, const QString &AStatus);
    // The title of the DAM form opened to view a DAM in that state; empty for another state.
    static QString TituloVisualizacao(const QString &AStatus);
    // What the due-date dialog charges on: the single quota's amount before its discount.
    static double ValorParcelaVencimento(int32_t AParcelaNum, double AValorTotal, double ABaseCalculo);
    // The checks of a new due date in their order: the first message that fails, or empty.
    static QString ValidarNovoVencimento(const QDate &ANovo, const QDate &ALancamento, const QDate &AVencimentoAtual,
                                         const QDate &AHoje);
};

class TFDAMsIPTU : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
public:
    explicit TFDAMsIPTU(QWidget *AParent = nullptr);

    // Opens the list as a tab of the main window: tipo "ID_LOTE" filters by that batch,
    // "ID_IMOVEL" by that property version, "IMOVEL_CODIGO" by the property's code (the DAMs of
    // all its versions), anything else shows every IPTU DAM.
    static TFDAMsIPTU *Abrir(const QString &tipo, int32_t id);
    // Set before the list shows (0: no filter); a batch wins over a property version, a version
    // over a property code.
    void DefinirFiltro(int32_t AIdLote, int32_t AIdImovel, int32_t ACodigoImovel = 0);
    int32_t id_lote() const { return FIdLote; }
    int32_t id_imovel() const { return FIdImovel; }

    // How the due-date dialog is run (tests answer it); true on its OK result.
    using TExecutarVencimento = std::function<bool(TFAlterarVencimentoDAM &)>;
    static void DefinirExecucaoVencimento(TExecutarVencimento AExecutar);

    QPushButton *bt_visualizar, *bt_filtrar, *bt_baixar, *bt_retorno, *bt_carne, *bt_vencimento, *bt_exportar;
    QAction *MenuVisualizar, *MenuBaixar, *MenuCarne, *MenuVencimento;

    void VisualizarDAM();
    void BaixarDAM();
    void AlterarVencimento();
    void ImprimirCarne();
    void ArquivoRetorno();

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    void Editar() override { VisualizarDAM(); }
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("DAMS de IPTU"); }

private:
    TBotoesDAMsIPTU BotoesAtuais() const;
    int32_t IdDamAtual() const;

    int32_t FIdLote = 0;
    int32_t FIdImovel = 0;
};
