#pragma once
// "DAMs - Documentos de Arrecadação Municipal": the workspace of the DAMs of every type but IPTU
// (which has its own window). Lists the DAMs issued this month, or in debt consultation the
// taxpayer's open DAMs overdue at a date, counts them by status and starts every action on a DAM:
// new, duplicate, edit or view (in TFCadDAM), emission through its document's dialog, cancellation
// of a stand-alone DAM, due-date change, payment (Pix or manual), bank return files, the IPTU DAM
// window, filter, locate and export.

#include "Tarvik.UI.Base.Lista.h"

#include <QString>

class QAction;
class QPushButton;
struct TDam;

class TFDAMs : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
    // How the service invoice form opens the debt consultation through the form manager.
    Q_PROPERTY(bool ConsultaDebitos MEMBER consulta_debito)
    Q_PROPERTY(int IdContribuinte MEMBER id_contribuinte)
    Q_PROPERTY(QString DataVencimentoLimite MEMBER data_vencimento)
public:
    explicit TFDAMs(QWidget *AParent = nullptr);

    static const QString FormularioDAM;
    static QString SqlDAMs();

    // Set by the opener before the form shows: the debt consultation of a taxpayer, listing its
    // launched DAMs due before data_vencimento ("dd/MM/yyyy").
    bool consulta_debito = false;
    int32_t id_contribuinte = -1;
    QString data_vencimento;

    QPushButton *bt_inserir, *bt_duplicar, *bt_editar, *bt_cancelar, *bt_alterar_vencimento, *bt_baixar,
        *btArquivoRetorno, *bt_dams_iptu, *bt_imprimir, *bt_filtrar, *RzToolButton1;
    QAction *MenuInserirDAM, *MenuDuplicarDAM, *MenuEditarDAM, *MenuCancelarDAM, *MenuAlterarVencimentoDAM,
        *MenuImprimirDAM, *MenuFiltrarDAM;

    void NovoDAM();
    void DuplicarDAM();
    void EditarDAM();
    void EmitirSelecionado(int32_t AIdDam);
    void CancelarSelecionado();
    void AlterarVencimentoSelecionado();
    void BaixarSelecionado();
    void AbrirRetornosBancarios();

    // The title TFCadDAM opens a DAM with, and whether it may be edited.
    static QString TituloEdicao(const TDam &ADam, bool *AEditavel);

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    void Editar() override { EditarDAM(); }
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("DAMS"); }
    void showEvent(QShowEvent *AEvent) override;

private:
    void EmitirPorTipo(const TDam &ADam);
    void abrirNovoDAM(const QString &APermissao, int32_t AIdParaDuplicar);
    int32_t idAtual() const;
    QString statusAtual() const;

    bool FFiltrosDefinidos = false;
};
