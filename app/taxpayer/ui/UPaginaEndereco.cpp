/*
 * Builds an address form whose lookups open one after another, unit before city, city before
 * street and district. A change of unit clears the city and has Habilitar recompute what is
 * enabled, while an address being shown goes through mostrarCidade, which suspends the clearing.
 * The lookups in FBusca hold the city found and are given Habilitar as their callback.
 */
#include "UPaginaEndereco.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "UCamposCadastro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QScopedValueRollback>

using namespace Tarvik;

// Positions here double as combo indexes, since the combo is filled from this list in order: BA is
// 4, and indexOf gives -1 for an unknown unit, which leaves the combo empty.
const QStringList TPaginaEndereco::Ufs = {
    QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"), QStringLiteral("BA"),
    QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
    QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
    QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
    QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"), QStringLiteral("SP"),
    QStringLiteral("SE"), QStringLiteral("TO")};

TPaginaEndereco::TPaginaEndereco(const TRotulos &ARotulos, const std::function<void(TPaginaEndereco &)> &AVincular,
                                 std::function<bool()> AEditando, QWidget *AParent)
    : QWidget(AParent), FEditando(std::move(AEditando))
{
    auto *form = new QFormLayout(this);
    form->setVerticalSpacing(4);
    ed_uf = new QComboBox(this);
    ed_uf->setObjectName(QStringLiteral("ed_uf"));
    ed_uf->addItems(Ufs);
    // Adding items to an empty combo selects the first, so without this a blank address would
    // start at AC.
    ed_uf->setCurrentIndex(-1);
    form->addRow(ARotulos.Uf, ed_uf);
    const TCampoBusca cidade = CampoBusca(form, "ed_cidade", QStringLiteral("Cidade:"), "lb_cidade", 7);
    ed_cidade = cidade.Edit;
    lb_cidade = cidade.Descricao;
    const TCampoBusca logradouro = CampoBusca(form, "ed_logradouro", ARotulos.Logradouro, "lb_logradouro", 9);
    ed_logradouro = logradouro.Edit;
    lb_logradouro = logradouro.Descricao;
    ed_numero = new QLineEdit(this);
    ed_numero->setObjectName(QStringLiteral("ed_numero"));
    MaiusculasAoDigitar(ed_numero);
    form->addRow(QStringLiteral("Número:"), ed_numero);
    ed_complemento = new QLineEdit(this);
    ed_complemento->setObjectName(QStringLiteral("ed_complemento"));
    MaiusculasAoDigitar(ed_complemento);
    form->addRow(QStringLiteral("Complemento:"), ed_complemento);
    const TCampoBusca bairro = CampoBusca(form, "ed_bairro", ARotulos.Bairro, "lb_bairro", 9);
    ed_bairro = bairro.Edit;
    lb_bairro = bairro.Descricao;
    ed_cep = new TMaskEdit(this);
    ed_cep->setObjectName(QStringLiteral("ed_cep"));
    ed_cep->SetEditMask(QStringLiteral("99999\\-999;1;_"));
    form->addRow(ARotulos.Cep, ed_cep);

    // Runs once all the editors exist and before the handler below is connected, so an index
    // change made while binding doesn't reach the code that clears the city.
    AVincular(*this);
    // The binding sizes its editors by their columns; the page keeps its own widths.
    ed_uf->setMaximumWidth(80);
    ed_numero->setMaximumWidth(120);
    ed_cep->setMaximumWidth(100);
    for (TButtonEdit *busca : {ed_cidade, ed_logradouro, ed_bairro})
        busca->setMaximumWidth(busca->minimumWidth());
    SetObrigatorio(true);

    FBusca.Registrar(ed_uf, ed_cidade, lb_cidade, ed_logradouro, lb_logradouro, ed_bairro, lb_bairro, [this] { Habilitar(); });
    // A new unit: the city is typed again.
    connect(ed_uf, &QComboBox::currentIndexChanged, this, [this] {
        if (!FMostrando)
            ed_cidade->clear();
        Habilitar();
    });
}

// Two guards work together: FMostrando stops this page's own handler from clearing the city, and
// SemLimpar covers the lookups. The rollback restores the flag on every exit.
void TPaginaEndereco::mostrarCidade(int AIndiceUf, const QString &ACodigoCidade)
{
    const QScopedValueRollback<bool> mostrando(FMostrando, true);
    FBusca.SemLimpar([&] {
        ed_uf->setCurrentIndex(AIndiceUf);
        ed_cidade->setText(ACodigoCidade);
    });
    // Called outright because setting an index the combo already has emits no signal.
    Habilitar();
}

void TPaginaEndereco::MostrarCidadeDe(const TLogradouro *ALogradouro)
{
    const TCidade *cidade = ALogradouro ? ALogradouro->Cidade.Get() : nullptr;
    mostrarCidade(cidade ? Ufs.indexOf(cidade->Uf) : -1, cidade ? cidade->Codigo : QString());
}

// The unit must go first: FMostrando isn't raised here, so a change of unit clears the city, and a
// code set earlier would be lost.
void TPaginaEndereco::IniciarCom(const QString &AUf, const QString &ACodigoCidade)
{
    ed_uf->setCurrentIndex(Ufs.indexOf(AUf));
    ed_cidade->setText(ACodigoCidade);
    Habilitar();
}

// Nothing in the page watches the editing state; FEditando is asked again on each call, so a
// change of the form's mode shows only after one.
void TPaginaEndereco::Habilitar()
{
    const bool comUf = FEditando() && ed_uf->currentIndex() >= 0;
    ed_cidade->setEnabled(comUf);
    // Street and district belong to a city found.
    const bool comCidade = comUf && FBusca.IdCidade() > 0;
    ed_logradouro->setEnabled(comCidade);
    ed_bairro->setEnabled(comCidade);
}

void TPaginaEndereco::SetObrigatorio(bool AObrigatorio)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ed_uf, ed_cidade, ed_logradouro, ed_numero, ed_bairro, ed_cep})
        SetTag(w, AObrigatorio ? 1 : 0);
}
