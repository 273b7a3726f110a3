#pragma once
// What the registry forms of one description share (street types, location factors, exemption
// reasons, cancellation reasons): the generated code, never typed, and the description, upper case.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class TFCadDescricao : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    QLineEdit *ed_codigo = nullptr;
    QLineEdit *ed_descricao = nullptr;

protected:
    using TFTarvikUIBaseCadastro::TFTarvikUIBaseCadastro;

    // The grid's "CÓDIGO" and "DESCRIÇÃO", the default order (by the code or by the description)
    // and the two editors under their captions.
    template <auto MId, auto MDescricao>
    void Montar(const QString &ARotuloCodigo, const QString &ARotuloDescricao, bool AOrdemPorCodigo)
    {
        Coluna<MId>(QStringLiteral("CÓDIGO"), 85);
        Coluna<MDescricao>(QStringLiteral("DESCRIÇÃO"), 420);
        AddOrder(QStringLiteral("view") + (AOrdemPorCodigo ? Tarvik::MappedColumn<MId>() : Tarvik::MappedColumn<MDescricao>()).Name,
                 Tarvik::odAscending);
        auto *form = new QFormLayout(TabSheet1);
        form->setVerticalSpacing(4);
        ed_codigo = Campo<MId>("ed_codigo", form, ARotuloCodigo);
        Tarvik::SetTag(ed_codigo, -1);
        ed_descricao = Campo<MDescricao>("ed_descricao", form, ARotuloDescricao);
        Tarvik::MaiusculasAoDigitar(ed_descricao);
    }
};
