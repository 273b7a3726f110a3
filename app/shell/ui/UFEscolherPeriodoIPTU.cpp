/*
 * Collects a period, a situation and the code of a property or a taxpayer for a report. The
 * constructor builds the widgets, and FormShow registers the lookups behind the two code edits.
 * Verificar gathers everything typed into FFiltro and lets it decide, and GuardarResultados then
 * copies the public results out of FFiltro. The option group only switches which of the two code
 * boxes is enabled.
 */
#include "UFEscolherPeriodoIPTU.h"

#include "Entidades.Klv.Contribuinte.h"
#include "Entidades.Klv.Enderecos.h"
#include "Entidades.Klv.Imovel.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "uGlobalConfig.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Tarvik;

QStringList TFEscolherPeriodoIPTU::Situacoes()
{
    return {QStringLiteral("L - Lançado"), QStringLiteral("P - Pago"), QStringLiteral("C - Cancelado")};
}

TFEscolherPeriodoIPTU::TFEscolherPeriodoIPTU(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FEscolherPeriodoIPTU"), QStringLiteral("Escolha o Período"), AParent)
{
    CriarPeriodo();
    cb_situacao = CriarCombo(QStringLiteral("cb_situacao"), Situacoes(), this);
    Corpo()->addWidget(Linha(QStringLiteral("Situação.......:"), cb_situacao, this));

    cxTipoRelatorio = new TRadioGroup(QStringLiteral("Imóvel ou Contribuinte"), this);
    cxTipoRelatorio->setObjectName(QStringLiteral("cxTipoRelatorio"));
    cxTipoRelatorio->SetItems({QStringLiteral("Imóvel"), QStringLiteral("Contribuinte")});
    // Changing the choice toggles two buttons, one off and one on. Reacting only to the one
    // switched on runs the handler once per change, when the new choice is already set.
    for (QAbstractButton *opcao : cxTipoRelatorio->findChildren<QAbstractButton *>())
        connect(opcao, &QAbstractButton::toggled, this, [this](bool AMarcado) {
            if (AMarcado)
                cxTipoRelatorioClick();
        });
    Corpo()->addWidget(cxTipoRelatorio);

    ckImovel = new QGroupBox(QStringLiteral("Imóvel"), this);
    ckImovel->setObjectName(QStringLiteral("ckImovel"));
    auto *imovelLayout = new QVBoxLayout(ckImovel);
    // The property's description is its address below, not a label beside the code.
    QLabel *semRotulo = nullptr;
    ed_cod_imovel = CriarCodigo(QStringLiteral("ed_cod_imovel"), QString(), semRotulo, ckImovel);
    auto *endereco = new QGridLayout;
    // Adds one row, a caption in column 0 and an empty value label in column 1, and returns the
    // value label for MostrarImovel to fill. The minimum width reserves room for the text, since
    // the labels have none when the dialog is first laid out.
    const auto descricao = [&](const QString &ACaption, const QString &AName, int ALinha) {
        endereco->addWidget(new QLabel(ACaption, ckImovel), ALinha, 0);
        auto *label = new QLabel(ckImovel);
        label->setObjectName(AName);
        label->setMinimumWidth(300);
        endereco->addWidget(label, ALinha, 1);
        return label;
    };
    lb_desc_rua = descricao(QStringLiteral("Rua:"), QStringLiteral("lb_desc_rua"), 0);
    lb_desc_bairro = descricao(QStringLiteral("Bairro......:"), QStringLiteral("lb_desc_bairro"), 1);
    lb_desc_numero = descricao(QStringLiteral("Número......:"), QStringLiteral("lb_desc_numero"), 2);
    lb_desc_proprietario = descricao(QStringLiteral("Proprietário:"), QStringLiteral("lb_desc_proprietario"), 3);
    endereco->setColumnStretch(1, 1);
    imovelLayout->addLayout(endereco);
    Corpo()->addWidget(ckImovel);

    ckContribuinte = new QGroupBox(QStringLiteral("Contribuinte"), this);
    ckContribuinte->setObjectName(QStringLiteral("ckContribuinte"));
    // The group takes ownership of this layout, which is installed before CriarCodigo is given the
    // group as parent.
    new QVBoxLayout(ckContribuinte);
    ed_cod_contribuinte = CriarCodigo(QStringLiteral("ed_cod_contribuinte"), QStringLiteral("lb_contribuinte"),
                                      lb_contribuinte, ckContribuinte);
    Corpo()->addWidget(ckContribuinte);

    CriarBotoes(false);
    EnterPara(ed_data2, ed_cod_imovel);
    EnterPara(ed_cod_imovel, bt_ok);
    F8AbreBusca(ed_cod_imovel);
    // A code typed or changed clears the description of the property looked up before.
    connect(ed_cod_imovel, &QLineEdit::textChanged, this, [this] { MostrarImovel(nullptr); });
}

void TFEscolherPeriodoIPTU::cxTipoRelatorioClick()
{
    // Runs only when an option is switched on, so until the first choice both boxes keep their
    // initial enabled state.
    const bool imovelEscolhido = cxTipoRelatorio->ItemIndex() == TFiltroPeriodoIPTU::opImovel;
    ckImovel->setEnabled(imovelEscolhido);
    ckContribuinte->setEnabled(!imovelEscolhido);
}

// Called with null both when the code text changes and when a lookup ends without a property, so
// an address never stays beside a code it does not belong to.
void TFEscolherPeriodoIPTU::MostrarImovel(const std::shared_ptr<TImovel> &AImovel)
{
    if (!AImovel) {
        for (QLabel *label : {lb_desc_rua, lb_desc_bairro, lb_desc_numero, lb_desc_proprietario})
            label->clear();
        return;
    }
    auto dao = GlobalConfig().GenericDAO();
    // The property holds only the ids of its street and district, so each name takes a lookup of
    // its own. An id that finds nothing gives an empty label, not an error.
    const auto rua = dao->Manager().Find<TLogradouro>(AImovel->LogradouroId);
    const auto bairro = dao->Manager().Find<TBairro>(AImovel->LogradouroIdBairro);
    lb_desc_rua->setText(rua ? rua->Descricao : QString());
    lb_desc_bairro->setText(bairro ? bairro->Descricao : QString());
    // The number is optional in the entity; a missing one is shown as empty text.
    lb_desc_numero->setText(AImovel->LogradouroNumero.value_or(QString()));
    lb_desc_proprietario->setText(AImovel->ProprietarioNome);
}

// Both lookups are registered before the base class continues with its own show step.
void TFEscolherPeriodoIPTU::FormShow()
{
    RegistrarBusca(ed_cod_contribuinte, lb_contribuinte, typeid(TContribuinte), QStringLiteral("TFCadContribuintes"),
                   QStringLiteral("Escolha o Contribuinte"), QStringLiteral("Contribuinte não encontrado!"), QString(),
                   QStringLiteral("Nome"));
    // The callback receives a general entity. The cast yields null when there is none or when it
    // is not a TImovel, and MostrarImovel then clears the labels.
    TButtonEditManager::GetInstance()->RegistrarButtonEdit(
        ed_cod_imovel, typeid(TImovel), QStringLiteral("TFBuscaImovel"), lb_desc_rua, false,
        ModoSomenteBuscaLista, QStringLiteral("Escolha o Imóvel"), QStringLiteral("Imóvel não encontrado!"),
        QStringLiteral("Codigo"), QStringLiteral("ProprietarioNome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool) { MostrarImovel(std::dynamic_pointer_cast<TImovel>(AObjeto)); });
    TFFiltroRelatorioBase::FormShow();
}

// Refills the whole filter from the widgets on each call, so nothing is left from an earlier
// refused attempt. Both codes are read whichever box is enabled; Opcao goes with them to tell
// which was chosen. The period is shown back after the check, even when the filter is refused.
TVerificacaoFiltro TFEscolherPeriodoIPTU::Verificar()
{
    FFiltro.Periodo = PeriodoDigitado();
    FFiltro.Situacao = ValorCombo(cb_situacao);
    FFiltro.Opcao = cxTipoRelatorio->ItemIndex();
    FFiltro.Imovel = ed_cod_imovel->text();
    FFiltro.Contribuinte = ed_cod_contribuinte->text();
    TVerificacaoFiltro recusa = FFiltro.Verificar();
    MostrarPeriodo(FFiltro.Periodo);
    return recusa;
}

// Reads FFiltro, not the widgets, so the results are exactly the values Verificar last examined.
// It therefore relies on Verificar having run before.
void TFEscolherPeriodoIPTU::GuardarResultados()
{
    data1 = FFiltro.Periodo.Data1();
    data2 = FFiltro.Periodo.Data2();
    imovel = FFiltro.Imovel;
    contribuinte = FFiltro.Contribuinte;
    status_dam = FFiltro.Situacao;
}
