#pragma once
// What the street and district forms share: they list the municipality's city unless told
// otherwise, propose that city for a new record, and look the city up by its IBGE code.

#include "Entidades.Klv.Base.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "UCamposCadastro.h"

#include <optional>

// The municipality's city: the city of the street of the parameters row.
struct TCidadeMunicipio {
    int32_t IdCidade = 0;
    QString Codigo; // IBGE code
    QString Descricao;
    QString Uf;
};
// Empty when the parameters row or its street is missing.
std::optional<TCidadeMunicipio> CidadeDoMunicipio();

class TFCadEnderecoMunicipio : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    // IBGE code proposed for the city of a new record (empty: the municipality's city).
    QString ibge_cidade;
    // The grid starts filtered on the municipality's city; a lookup opener may clear it before
    // the form shows.
    bool iniciar_com_filtro = true;

    Tarvik::TButtonEdit *ed_cidade = nullptr;
    QLabel *lb_cidade = nullptr;

protected:
    using TFTarvikUIBaseCadastro::TFTarvikUIBaseCadastro;

    // The city lookup on the layout; the form binds it to its entity's city by the IBGE code.
    void CriarCampoCidade(QFormLayout *ALayout, const QString &ARotulo);

    void btNovoClick() override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void filtrarPeloMunicipio();
    bool FFiltroAplicado = false;
};
