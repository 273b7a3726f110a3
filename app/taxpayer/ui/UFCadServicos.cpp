/*
 * Maintains the municipal services: a grid over tb_servico joined with the LC 116 list, and a
 * sheet of editors bound to the members of TServico. The constructor builds columns, editors and
 * bindings, and the base form moves between browsing, inserting and editing. The "Cobrar INSS"
 * combo governs the INSS reduction through AplicarRegraInss, which has to follow the base's
 * enabling, since that treats the editors alike. ObjectToForm remembers the LC 116 code it showed,
 * and FormToObject relies on that memory, so a service must be loaded into the form before it is
 * stored from it.
 */
#include "UFCadServicos.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.UI.Editors.h"
#include "UDialogUtils.h"
#include "UFCadTILCP116.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Tarvik;

const QString TFCadServicos::MsgAliquotaIssMaxima =
    QStringLiteral("A Lei Complementar Nº 116/2003, em seu artigo 8º, regulamenta que a alíquota do ISSQN não pode ser maior "
                   "que 5% (cinco porcento).");
const QString TFCadServicos::MsgCodigoServicoObrigatorio =
    QStringLiteral("É necessário informar um código de serviço da lei 116/2003!");

namespace {
// The order matters: AplicarRegraInss takes position 0 of the INSS combo for "S", so swapping the
// two entries would invert the rule.
const QList<TOpcao> ServicosSimNao = {{QStringLiteral("S"), QStringLiteral("S - Sim")},
                                      {QStringLiteral("N"), QStringLiteral("N - Não")}};
}

TFCadServicos::TFCadServicos(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Tabela de Serviços"), AParent)
{
    setObjectName(QStringLiteral("FCadServicos"));
    // The left join keeps services with no matching LC 116 item in the list; for them
    // lcp_descricao is null.
    SetSQLQuery(QStringLiteral("select s.*, lcp.codigo || ' - ' || lcp.descricao as lcp_descricao "
                               "from tb_servico s left join ti_lcp116 lcp on s.codigo_servico = lcp.codigo"));
    Coluna<&TServico::IdServico>(QStringLiteral("CÓDIGO"), 90);
    Coluna<&TServico::Descricao>(QStringLiteral("SERVIÇO"), 380);
    Coluna<&TServico::IssAliquota>(QStringLiteral("ALÍQUOTA ISS"), 115, QStringLiteral("#,0.00"));
    Coluna<&TServico::InssCobranca>(QStringLiteral("COBRAR INSS"), 110);
    Coluna<&TServico::TaxaCobranca>(QStringLiteral("COBRAR TAXA"), 110);
    view->SetColumnVisible(Coluna<&TServico::InssDeducao>(QStringLiteral("DEDUÇÃO INSS"), 95), false);
    view->SetColumnVisible(Coluna<&TServico::IrDeducao>(QStringLiteral("DEDUÇÃO IR"), 95), false);
    view->SetColumnVisible(Coluna<&TServico::ReducaoBaseCalculo>(QStringLiteral("REDUÇÃO BASE DE CÁLCULO"), 150), false);
    // LCP_DESCRICAO is computed by the query's join, so the column is named by hand instead of
    // being taken from a TServico member like the others.
    view->AddColumn(TGridColumn(QStringLiteral("viewLCP_DESCRICAO"), QStringLiteral("LCP_DESCRICAO"),
                                QStringLiteral("LCP 116/2003"), -1, 400));
    AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);

    SetAlturaCadastro(250);
    TabSheet1->setWindowTitle(QStringLiteral("Dados"));
    PageControlCadastro->setTabText(0, QStringLiteral("Dados"));
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TServico::IdServico>("ed_codigo", form, QStringLiteral("Código......:"));
    SetTag(ed_codigo, -1);
    ed_codigo->setMaximumWidth(90);
    ed_descricao = Campo<&TServico::Descricao>("ed_descricao", form, QStringLiteral("Descrição...:"));
    MaiusculasAoDigitar(ed_descricao);

    // The LC 116 item: the code typed under its mask, its description beside it.
    auto *linhaLcp = new QWidget(TabSheet1);
    auto *caixaLcp = new QHBoxLayout(linhaLcp);
    caixaLcp->setContentsMargins(0, 0, 0, 0);
    ed_codigo_servico = new TButtonEdit(linhaLcp);
    ed_codigo_servico->setObjectName(QStringLiteral("ed_codigo_servico"));
    ed_codigo_servico->setInputMask(MascaraParaQt(QStringLiteral("99\\.99;1;_")));
    ed_codigo_servico->setMaximumWidth(90);
    lb_servico_lcp116 = new QLabel(linhaLcp);
    lb_servico_lcp116->setObjectName(QStringLiteral("lb_servico_lcp116"));
    caixaLcp->addWidget(ed_codigo_servico);
    caixaLcp->addWidget(lb_servico_lcp116, 1);
    form->addRow(QStringLiteral("LC 116/2003.:"), linhaLcp);
    SetTag(ed_codigo_servico, 1);
    // No Bind call is made for this editor: ObjectToForm writes its text itself, and FormToObject
    // looks at servico.Lcp116 after the base has copied.
    TButtonEditManager::GetInstance()->RegistrarButtonEdit<TLcp116, TFCadTILCP116>(
        ed_codigo_servico, lb_servico_lcp116, true, ModoSomenteBuscaLista,
        QStringLiteral("Escolha o Serviço associado à lista anexa da LCP 116/2003"), QStringLiteral("Serviço não encontrado!"),
        QStringLiteral("Codigo"), QStringLiteral("Descricao"));

    ed_aliquota_iss = percentual("ed_aliquota_iss", form, QStringLiteral("Alíquota ISS:"), 0, 5);
    Bind<&TServico::IssAliquota>(ed_aliquota_iss);
    // The comparison is strict: 5 passes, 5.01 is refused with the text of the law.
    ed_aliquota_iss->SetOnValidate([](TCurrencyEdit &AEdit) {
        if (AEdit.Value() > 5)
            throw EcxEditValidationError(MsgAliquotaIssMaxima);
    });
    ed_deduzir_inss = Campo<&TServico::InssCobranca>("ed_deduzir_inss", form, QStringLiteral("Cobrar INSS.:"), ServicosSimNao);
    ed_deduzir_inss->setMaximumWidth(120);
    ed_inss_deducao = percentual("ed_inss_deducao", form, QStringLiteral("Redução Base de Cálculo INSS:"), 0, 100);
    // Never null: an empty reduction is 0.
    Bind<&TServico::InssDeducao>(ed_inss_deducao).ZeroSeVazio();
    // The cast gives null if the row's label is no QLabel, hence the test in AplicarRegraInss.
    lb_inss_deducao = qobject_cast<QLabel *>(form->labelForField(ed_inss_deducao));
    ed_irrf_deducao = percentual("ed_irrf_deducao", form, QStringLiteral("Redução IRRF:"), 0, 100);
    Bind<&TServico::IrDeducao>(ed_irrf_deducao).ZeroSeVazio();
    SetTag(ed_irrf_deducao, 1);
    ed_cobrar_taxa = Campo<&TServico::TaxaCobranca>("ed_cobrar_taxa", form, QStringLiteral("Cobrar Taxa.:"), ServicosSimNao);
    ed_cobrar_taxa->setMaximumWidth(120);
    ed_reducao_base_calculo =
        percentual("ed_reducao_base_calculo", form, QStringLiteral("Redução Base de Cálculo.....:"), 0, 100);
    Bind<&TServico::ReducaoBaseCalculo>(ed_reducao_base_calculo);

    auto *abaObservacao = new QWidget;
    abaObservacao->setObjectName(QStringLiteral("TabObservacao"));
    PageControlCadastro->addTab(abaObservacao, QStringLiteral("Observação"));
    auto *caixaObservacao = new QVBoxLayout(abaObservacao);
    ed_observacao = new QPlainTextEdit(abaObservacao);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    caixaObservacao->addWidget(ed_observacao);
    Bind<&TServico::Observacao>(ed_observacao).TextoVazio();

    // The base's HabilitarCampos is named explicitly: the override would apply the INSS rule by
    // itself, and the rule would then run twice for one change.
    connect(ed_deduzir_inss, &QComboBox::currentIndexChanged, this, [this] {
        // Repainted from the start: an editor no longer mandatory loses its red border.
        if (Logica().State() != browse)
            TFTarvikUIBaseCadastro::HabilitarCampos(true);
        AplicarRegraInss();
    });
}

// Creates a percentage editor but leaves the binding to the caller, who knows the member. The
// value is the percentage itself, not a fraction: an upper bound of 5 means 5 %, and 100 the whole
// base.
TCurrencyEdit *TFCadServicos::percentual(const char *AName, QFormLayout *ALayout, const QString &ALabel, double AMin,
                                         double AMax)
{
    auto *edit = AddEditor<TCurrencyEdit>(AName, 0, ALayout, ALabel);
    edit->SetBounds(AMin, AMax);
    edit->SetDisplayFormat(QStringLiteral(",0.00 %"));
    // As wide as a bound number's editor, bound or not.
    edit->setMaximumWidth(LarguraDeEditor(edit));
    return edit;
}

void TFCadServicos::AplicarRegraInss()
{
    // HabilitarCampos is virtual and leads here, possibly before the constructor has made the
    // editor; the header's nullptr keeps this test valid until then.
    if (!ed_inss_deducao)
        return;
    const bool editando = Logica().State() != browse;
    // With nothing selected the index is -1, which counts as not charging.
    const bool cobrar = editando && ed_deduzir_inss->currentIndex() == 0;
    ed_inss_deducao->setEnabled(cobrar);
    if (lb_inss_deducao)
        lb_inss_deducao->setEnabled(cobrar);
    // The tag must be set before the highlighting below, which marks the mandatory editors.
    SetTag(ed_inss_deducao, cobrar ? 1 : 0);
    if (editando)
        DestacarCamposObrigatorios(CorObrigatorioFalha());
}

void TFCadServicos::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    AplicarRegraInss();
}

// The base goes first because AplicarRegraInss reads the state it sets. The general reduction is
// given its 0 here, as its binding lacks the ZeroSeVazio of the INSS and IRRF ones.
void TFCadServicos::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    AplicarRegraInss();
    ed_reducao_base_calculo->SetValue(0);
    setarFoco(ed_descricao);
}

void TFCadServicos::btSalvarClick()
{
    // The mask's point stays in the text even when nothing was typed, so an isEmpty test would
    // never succeed; a digit is looked for instead. "." is refused, "01." goes on.
    if (!ed_codigo_servico->text().contains(QRegularExpression(QStringLiteral("\\d")))) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgCodigoServicoObrigatorio);
        setarFoco(ed_codigo_servico);
        return;
    }
    // The bounds are checked when an editor is left; a value typed and saved at once too.
    for (TCurrencyEdit *e : {ed_aliquota_iss, ed_inss_deducao, ed_irrf_deducao, ed_reducao_base_calculo})
        if (e->isEnabled())
            try {
                ValidarEditor(e);
            } catch (const EcxEditValidationError &) {
                // The focus goes to the offending editor, and the rethrow keeps the base's save
                // from running.
                setarFoco(e);
                throw;
            }
    TFTarvikUIBaseCadastro::btSalvarClick();
}

// The old item is put back only if the copy left none, one had been loaded and the editor still
// shows it. With "01" loaded, the text "01." equals MascaraDoCodigo("01") and the key returns; had
// the user typed "01.99" and no item been found, the texts differ and the service stays without
// one.
void TFCadServicos::FormToObject()
{
    TFTarvikUIBaseCadastro::FormToObject();
    auto &servico = static_cast<TServico &>(*Objeto());
    // An item whose code does not fill the mask (a heading of the list, "01") shows as "01." and
    // the lookup does not find it; the item the service had is kept while the editor still shows it.
    if (!servico.Lcp116.Get() && !FCodigoLcpCarregado.isEmpty() &&
        ed_codigo_servico->text().remove(QLatin1Char('_')).trimmed() == MascaraDoCodigo(FCodigoLcpCarregado))
        servico.Lcp116.SetKey(FCodigoLcpCarregado);
}

QString TFCadServicos::MascaraDoCodigo(const QString &ACodigo)
{
    // What the editor's "99.99" mask shows of a code, without its blanks.
    QString digitos = ACodigo;
    digitos.remove(QLatin1Char('.'));
    // "01.05" becomes "0105" and then "01.05" again; "01" has nothing after its second digit and
    // gives "01.". Digits beyond the fourth are dropped.
    return digitos.left(2) + QLatin1Char('.') + digitos.mid(2, 2);
}

void TFCadServicos::ObjectToForm()
{
    TFTarvikUIBaseCadastro::ObjectToForm();
    const auto &servico = static_cast<const TServico &>(*Objeto());
    const TLcp116 *lcp = servico.Lcp116.Get();
    // Emptied for a service without an item, so that the code of the service shown before cannot
    // be put into this one by FormToObject.
    FCodigoLcpCarregado = lcp ? lcp->Codigo : QString();
    if (lcp)
        ed_codigo_servico->setText(lcp->Codigo);
    else
        ed_codigo_servico->clear();
}
