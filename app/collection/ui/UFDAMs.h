#pragma once
// "DAMs - Documentos de Arrecadação Municipal": the workspace of the DAMs of every type but IPTU
// (which has its own window). Lists the DAMs issued this month, or in debt consultation the
// taxpayer's open DAMs overdue at a date, counts them by status and starts every action on a DAM:
// new, duplicate, edit or view (in TFCadDAM), emission through its document's dialog, cancellation
// of a stand-alone DAM, due-date change, payment (Pix or manual), bank return files, the IPTU DAM
// window, filter, locate and export.

#include "Tarvik.UI.Base.Documentos.h"

#include <QString>

struct TDam;

class TFDAMs : public Tarvik::TFTarvikUIBaseDocumentos {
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

    QPushButton *bt_alterar_vencimento = nullptr, *bt_baixar = nullptr, *btArquivoRetorno = nullptr, *bt_dams_iptu = nullptr;
    QAction *MenuAlterarVencimentoDAM = nullptr;

    // The emission of DAM AIdDam through its document's dialog, after the question.
    void EmitirSelecionado(int32_t AIdDam);
    void AlterarVencimentoSelecionado();
    void BaixarSelecionado();
    void AbrirRetornosBancarios();

    // The title TFCadDAM opens a DAM with, and whether it may be edited.
    static QString TituloEdicao(const TDam &ADam, bool *AEditavel);

protected:
    // The cancellation of a stand-alone launched DAM only; the due-date change of a launched one
    // not yet paid; the payment of a launched one.
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    QString TituloDoFormulario(const Tarvik::TEntity &ADam, bool *AEditavel) const override;
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void EmitirPorTipo(const TDam &ADam);
    bool lancadoAvulso() const;

    bool FFiltrosDefinidos = false;
};
