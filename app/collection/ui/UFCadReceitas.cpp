/*
 * Builds the form that lists and edits revenue codes, binding each editor to a field of TReceita.
 * The way the amount is shown and the state of the ceiling depend on two combos, and
 * ed_tipoPropertiesChange is the one place that works both out. It runs at construction, when
 * either combo changes, after a record is loaded and after the buttons change state. The two
 * overrides call the base first, so the ceiling rule has the last word over what the base has set.
 */
#include "UFCadReceitas.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UCamposCadastro.h"
#include "UFCadConvenios.h"

#include <QLabel>

using namespace Tarvik;

TFCadReceitas::TFCadReceitas(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Receitas Tributárias"), AParent)
{
    setObjectName(QStringLiteral("FCadReceitas"));
    Coluna<&TReceita::IdReceita>(QStringLiteral("CÓDIGO"), 85);
    Coluna<&TReceita::Codigo>(QStringLiteral("COD. ORÇAMENTO"), 140);
    Coluna<&TReceita::Descricao>(QStringLiteral("DESCRIÇÃO"), 330);
    Coluna<&TReceita::ValorTipo>(QStringLiteral("TIPO"), 60);
    Coluna<&TReceita::Valor>(QStringLiteral("ALÍQUOTA"), 100);
    view->SetColumnVisible(Coluna<&TReceita::PossuiTeto>(QStringLiteral("POSSUI TETO"), 90), false);
    Coluna<&TReceita::ValorTeto>(QStringLiteral("VALOR TETO"), 110);
    AddOrder(QStringLiteral("viewID_RECEITA"), odAscending);

    SetAlturaCadastro(250);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TReceita::IdReceita>("ed_codigo", form, QStringLiteral("Código...........:"));
    SetTag(ed_codigo, -1);
    ed_codigo_orcamento = AddEditor<TMaskEdit>("ed_codigo_orcamento", 0, form, QStringLiteral("Código Orçamento.:"));
    // Only the digits are stored: the mask keeps its points out of the value.
    ed_codigo_orcamento->SetEditMask(QStringLiteral("9999.99.99;0;_"));
    Bind<&TReceita::Codigo>(ed_codigo_orcamento);
    ed_descricao = Campo<&TReceita::Descricao>("ed_descricao", form, QStringLiteral("Descrição........:"));
    MaiusculasAoDigitar(ed_descricao);
    ed_tipo = AddEditor<QComboBox>("ed_tipo", 1, form, QStringLiteral("Tipo.............:"));
    // The first string of each pair is the combo's data, which ed_tipoPropertiesChange compares;
    // the second is only the text shown. Changing a letter here means changing it there too.
    Bind<&TReceita::ValorTipo>(ed_tipo).Opcoes(
        {{"I", QStringLiteral("I - Índice")}, {"V", QStringLiteral("V - Valor")}, {"U", QStringLiteral("U - UFM/UFIR")}});
    ed_aliquota = Campo<&TReceita::Valor, TCurrencyEdit>("ed_aliquota", form, QStringLiteral("Alíquota/Valor...:"));
    ed_aliquota->SetBounds(0, 9999999);
    ed_possui_teto = Campo<&TReceita::PossuiTeto>("ed_possui_teto", form, QStringLiteral("Possui Teto......:"),
                                                 {{"S", QStringLiteral("S - Sim")}, {"N", QStringLiteral("N - Não")}});
    ed_teto = AddEditor<TCurrencyEdit>("ed_teto", 0, form, QStringLiteral("Valor do Teto Máximo:"));
    // Enabled only while the revenue has a ceiling.
    Bind<&TReceita::ValorTeto>(ed_teto).NuloSeDesabilitado();
    ed_teto->SetBounds(0, 99999999);
    ed_teto->SetDisplayFormat(QStringLiteral("R$ ,0.00"));
    // The cast gives null when the row has no QLabel, which is why ed_tipoPropertiesChange tests
    // lb_teto before using it.
    lb_teto = qobject_cast<QLabel *>(form->labelForField(ed_teto));
    const TCampoBusca convenio = CampoBusca(form, "ed_convenio", QStringLiteral("Convênio Bancário:"), "lb_convenio", 7);
    ed_convenio = convenio.Edit;
    lb_convenio = convenio.Descricao;
    Bind<&TReceita::Convenio>(ed_convenio);
    // The callback replaces the label on each lookup: a description when the agreement is found,
    // an empty text when it is not, so no earlier agreement stays on screen.
    TButtonEditManager::GetInstance()->RegistrarButtonEdit<TConvenio, TFCadConvenios>(
        ed_convenio, lb_convenio, true, ModoPadraoBusca, QStringLiteral("Escolha o Convênio"),
        QStringLiteral("Convênio não encontrado!"), QString(), QString(), {},
        [this](const std::shared_ptr<TEntity> &AConvenio, bool AEncontrou) {
            lb_convenio->setText(AEncontrou ? DescricaoConvenio(static_cast<const TConvenio &>(*AConvenio)) : QString());
        });

    // Both combos share one handler, because the display format and the ceiling are always worked
    // out together.
    connect(ed_tipo, &QComboBox::currentIndexChanged, this, &TFCadReceitas::ed_tipoPropertiesChange);
    connect(ed_possui_teto, &QComboBox::currentIndexChanged, this, &TFCadReceitas::ed_tipoPropertiesChange);
    // The signals were connected after the options were filled in, so this call gives the editors
    // their first state.
    ed_tipoPropertiesChange();
}

// A FEBRABAN agreement is identified by its company code, any other type, or none, by its
// agreement number. Null fields become empty text, so the label keeps its fixed words.
QString TFCadReceitas::DescricaoConvenio(const TConvenio &AConvenio)
{
    if (AConvenio.Tipo.value_or(QString()) == QLatin1String("FEBRABAN"))
        return QStringLiteral("Empresa: ") + AConvenio.FebrabanEmpresa.value_or(QString()) + QStringLiteral(", Banco: ") +
               AConvenio.BancoAgencia.value_or(QString());
    return QStringLiteral("Nosso Número: ") + AConvenio.NumeroConvenio.value_or(QString()) + QStringLiteral(", Banco: ") +
           AConvenio.BancoAgencia.value_or(QString());
}

bool TFCadReceitas::possuiTeto() const { return ed_possui_teto->currentData().toString() == QLatin1String("S"); }

// Works only from the current combos and form state, so it can be called again at any time with
// the same result.
void TFCadReceitas::ed_tipoPropertiesChange()
{
    const QString tipo = ed_tipo->currentData().toString();
    // Type U and an empty selection both fall to the last format, a plain number with neither
    // currency nor percent sign.
    ed_aliquota->SetDisplayFormat(tipo == QLatin1String("V")   ? QStringLiteral("R$ ,0.00")
                                  : tipo == QLatin1String("I") ? QStringLiteral(",0.00 %")
                                                               : QStringLiteral(",0.00"));
    const bool teto = possuiTeto();
    const bool editando = Logica().State() != browse;
    // The ceiling needs both conditions: in browse it stays disabled even for a revenue with "S".
    ed_teto->setEnabled(teto && editando);
    if (lb_teto)
        lb_teto->setEnabled(teto);
    SetTag(ed_teto, teto ? 1 : 0);
    // An amount left from an earlier "S" must not stay visible once the ceiling is disabled.
    if (!teto)
        ed_teto->clear();
    // Comes last, after the tag of ed_teto has been set for the current choice.
    DestacarCamposObrigatorios(editando ? CorObrigatorioFalha() : CorObrigatorioNormal());
}

void TFCadReceitas::AtualizarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar)
{
    TFTarvikUIBaseCadastro::AtualizarBotoes(ANovo, AEditar, ACancelar, ADeletar, ASalvar);
    ed_tipoPropertiesChange();
}

void TFCadReceitas::ObjectToForm()
{
    TFTarvikUIBaseCadastro::ObjectToForm();
    ed_tipoPropertiesChange();
}
