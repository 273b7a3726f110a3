#pragma once
// "Imóveis": the property register's workspace. The latest version of every property, active and
// cancelled, with their counts; new and altered properties in the property form, cancellation
// here (with its reason), the BCI and the exemption request prints, filter, locate and export.

#include "Tarvik.UI.Base.Lista.h"

#include <functional>

class QAction;
class QPushButton;

class TFImoveis : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
public:
    explicit TFImoveis(QWidget *AParent = nullptr);

    static QString SqlImoveis();
    // The same rows without the lookups: what the counters count.
    static QString SqlContagemImoveis();
    static const QString MsgPossuiDebitos;

    // The dialog of the reason: answers the reason id chosen, or 0 when cancelled. Tests replace it.
    using TPerguntaMotivo = std::function<int32_t(QWidget *AParent)>;
    static void DefinirPerguntaMotivo(TPerguntaMotivo APergunta);

    QPushButton *bt_inserir, *bt_alterar, *bt_cancelar, *bt_bci, *bt_requisicao_isencao, *bt_filtrar, *bt_exportar;
    QAction *MenuIncluir, *MenuAlterar, *MenuCancelar, *MenuImprimirBCI, *MenuRequisicaoIsencao, *MenuFiltrar;

    void CarregarImoveis() { AtualizarDados(); }
    void NovoImovel();
    void EditarImovel();
    void CancelarImovelSelecionado();
    void ImprimirBCI();
    void ImprimirRequerimentoIsencao();

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    void Editar() override;
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("IMÓVEIS"); }

private:
    bool cancelado() const;
};
