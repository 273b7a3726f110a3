#pragma once
// "IPTU - Imposto Predial e Territorial Urbano": the batches ("Exercícios / Lotes") over the
// selected batch's launches ("Lançamentos"), the colour legend of the batch's launch counts, the
// batch and launch operations (new batch, cancel batch or its emission, calculate, emit, due
// dates, the launch viewer) and the IPTU reports and prints. The operations' questions and
// refusals are in TFluxosIPTU; the dialogs are opened here.

#include "Tarvik.UI.Base.Lista.h"

#include <atomic>
#include <functional>

class QAction;
class QMenu;
class QPushButton;

class TFIPTUs : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
public:
    explicit TFIPTUs(QWidget *AParent = nullptr);
    ~TFIPTUs() override;

    static QString SqlLotes();
    static QString SqlLancamentos();

    // The batch grid and its rows.
    Tarvik::TGridView *gridLotes() const { return FGridLotes; }
    Tarvik::TListingView *viewLotes() const;
    int32_t IdLoteAtual() const;
    QVariant ValorLote(const QString &AFieldName) const;

    QPushButton *bt_relatorios, *bt_dams_iptu, *bt_cancelar_emissao, *bt_novo_lote, *bt_cancelar_lote, *bt_ver_lancamento,
        *bt_processar, *bt_emitir, *bt_imprimir, *bt_filtrar, *bt_atualizar_vencimentos;
    QMenu *MenuRelatorios, *MenuImprimir;
    QAction *MenuTabelaParametros, *MenuRelatorioPrevio, *MenuCadastroImobiliario, *MenuImoveisIsentos,
        *MenuRelatorioProprietario, *MenuRelatorioLogradouros, *MenuRelatorioBairros, *MenuCarnes,
        *MenuProtocoloEntrega, *MenuRolBaixas, *MenuMemoriaCalculo, *MenuImprimirCarnes, *MenuImprimirDAMs;

    // The dialogs the operations open; tests replace them (answer: the dialog closed with OK).
    using TAbrirDialogo = std::function<bool(QWidget *AParent, int32_t id_lote, int32_t id_lancamento)>;
    static void DefinirDialogoNovoLote(TAbrirDialogo A);
    static void DefinirDialogoProcessar(TAbrirDialogo A);
    static void DefinirDialogoEmitir(TAbrirDialogo A);
    static void DefinirDialogoLancamento(TAbrirDialogo A);
    static void DefinirDialogoDAMs(TAbrirDialogo A);

    void CarregarLotes();
    void CarregarLancamentos();
    void AtualizarBotoesLote();
    void AtualizarMenuRelatorios();

    void NovoLote();
    void CancelarLote();
    void CancelarEmissao();
    void ProcessarIPTU();
    void EmitirIPTU();
    void VerLancamento();
    void AtualizarVencimentos();
    void DAMsDeIPTU();
    void ImprimirCarnes();
    void ImprimirDAMs();

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override {}
    void Editar() override;
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("IPTU"); }
    void showEvent(QShowEvent *AEvent) override;

private:
    void loteMudou();
    bool possuiLote() const;
    bool loteAtivo() const;
    void executarRun(const QString &AChave, bool AEmitir);

    Tarvik::TGridView *FGridLotes;
    Tarvik::IQueryPtr FQueryLotes;
    std::atomic<int32_t> FIdLoteLegenda{0};
    int32_t FIdLoteCarregado = -1; // the batch whose launches are listed
    int32_t FIdLoteSelecionar = 0; // the batch to select again after the batches reload
    bool FRegistrado = false;
};
