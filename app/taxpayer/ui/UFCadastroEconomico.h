#pragma once
// "Cadastro Econômico": the list of the economic registry's taxpayers with their situation,
// accredited service, latest business permit, address and payment data; counts the active ones of
// the listed rows and starts new, edit and delete (in the taxpayer registry form).

#include "Tarvik.UI.Base.Lista.h"

class QAction;
class QPushButton;

class TFCadastroEconomico : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
public:
    explicit TFCadastroEconomico(QWidget *AParent = nullptr);

    static QString SqlContribuintes();

    QPushButton *bt_inserir, *bt_editar, *bt_excluir, *bt_filtrar, *RzToolButton1;
    QAction *MenuInserirContribuinte, *MenuEditarContribuinte, *MenuExcluirContribuinte, *MenuFiltrarContribuintes;

    void NovoContribuinte();
    void EditarContribuinte();
    void ExcluirSelecionado();

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    void Editar() override { EditarContribuinte(); }
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("CONTRIBUINTES"); }
};
