#pragma once
// What the FEBRABAN segment and value-type tables share: a one-character code that is the key
// (typed at insertion, never changed afterwards) and a description, both upper case.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class TFCadTabelaCodigo : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    QLineEdit *ed_codigo = nullptr;
    QLineEdit *ed_descricao = nullptr;

    // Editing leaves the code (the key) disabled and moves the focus on.
    void AtualizarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar) override;

protected:
    using TFTarvikUIBaseCadastro::TFTarvikUIBaseCadastro;

    template <auto MCodigo, auto MDescricao> void Montar(bool AOrdemPorCodigo)
    {
        Coluna<MCodigo>(QStringLiteral("CÓDIGO"), 85);
        Coluna<MDescricao>(QStringLiteral("DESCRIÇÃO"), 380);
        AddOrder(AOrdemPorCodigo ? QStringLiteral("viewCODIGO") : QStringLiteral("viewDESCRICAO"), Tarvik::odAscending);
        auto *form = new QFormLayout(TabSheet1);
        form->setVerticalSpacing(4);
        ed_codigo = Campo<MCodigo>("ed_codigo", form, QStringLiteral("Código...:"));
        Tarvik::SetTag(ed_codigo, 1);
        ed_descricao = Campo<MDescricao>("ed_descricao", form, QStringLiteral("Descrição:"));
        Tarvik::MaiusculasAoDigitar(ed_codigo);
        Tarvik::MaiusculasAoDigitar(ed_descricao);
    }
};
