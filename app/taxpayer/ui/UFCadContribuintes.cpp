/*
 * Builds and drives the taxpayer registration form: a grid fed by one joined query, and an editor
 * split into tabs. Most editors are bound to fields of TContribuinte and travel with the base
 * form's ObjectToForm and FormToObject, while the CNAE, representative and situation lists are
 * handled here, in vectors that share their entries with the taxpayer's collections and fill the
 * tables row for row. The person type decides which editors, captions, masks and tabs apply. While
 * a sub-list entry is open the tabs are locked. Document numbers are checked when their editor
 * loses the focus, the taxpayer's own ones again before saving.
 */
#include "UFCadContribuintes.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.Interaction.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "uDMControles.h"
#include "UFCadBairros.h"
#include "UFCadLogradouros.h"
#include "UFCadServicos.h"
#include "UFCadTICNAE.h"
#include "UFCadTICidade.h"
#include "UFCadTIGenerica.h"
#include "UFCadTIMotivoSituacaoCadastral.h"
#include "UFCadTISituacaoCadastral.h"
#include "UFuncoes.h"
#include "UStringUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Tarvik;

const QString TFCadContribuintes::MsgCpfCnpjExistente = QStringLiteral("O CPF/CNPJ informado existe em outro cadastro!");
const QString TFCadContribuintes::TituloConsultaSimples = QStringLiteral("Consulta Simples Nacional");
const QString TFCadContribuintes::MsgConsultaSimples = QStringLiteral(
    "No caso do prestador ser optante do simples nacional, alguns impostos deixarão de ser cobrados. Assim, é "
    "importante consultar essa informação no site da receita federal. Gostaria de fazer isso agora?");

namespace {
const QString ContribRotuloCpf = QStringLiteral("CPF.:");
const QString ContribRotuloCnpj = QStringLiteral("CNPJ:");
const QString ContribMascaraCpf = QStringLiteral("!999.999.999-99;1;_");
const QString ContribMascaraCnpj = QStringLiteral("!99.999.999/9999-99;1;_");
const QString ContribPrincipal = QStringLiteral("PRINCIPAL");

// The address lives in a function-local static, created on first use and handed out by reference.
// SetEnderecoConsultaSimples therefore changes it for every form of the process, not for one
// instance.
QString &ContribEnderecoSimples()
{
    static QString endereco =
        QStringLiteral("https://www8.receita.fazenda.gov.br/SIMPLESNACIONAL/aplicacoes.aspx?id=21");
    return endereco;
}

// With nothing selected the result is a null string, which equals none of the letters the callers
// compare it with, so an unset combo never passes for "F", "J" or "S".
QString ContribValorCombo(const QComboBox *ACombo)
{
    return ACombo->currentIndex() >= 0 ? ACombo->currentData().toString() : QString();
}

// Each pair is the stored value and then the text shown: {"S", "S - Sócio"} displays the second
// and keeps "S" as item data, which is what ContribValorCombo returns.
QComboBox *ContribCombo(QWidget *AParent, const char *AName, const QList<QPair<QString, QString>> &AItens)
{
    auto *combo = new QComboBox(AParent);
    combo->setObjectName(QLatin1String(AName));
    for (const auto &item : AItens)
        combo->addItem(item.second, item.first);
    // Qt selects the first item added to an empty combo; going back to -1 makes the user choose,
    // and lets the handlers tell "not chosen" from a real choice.
    combo->setCurrentIndex(-1);
    return combo;
}

// The handlers use the current row number as an index into the matching vector. Sorting therefore
// has to stay off, as it is by default in Qt: a table sorted on its own would make Editar and
// Excluir act on another entry.
QTableWidget *ContribTabela(QWidget *AParent, const char *AName, const QStringList &ACabecalhos)
{
    auto *tabela = new QTableWidget(0, ACabecalhos.size(), AParent);
    Q_UNUSED(AName); // unnamed, as the bar buttons
    tabela->setHorizontalHeaderLabels(ACabecalhos);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setStretchLastSection(true);
    return tabela;
}

// The button is created without a parent; the layout gives it to the widget the layout is
// installed on, which then owns it.
QPushButton *ContribBotao(QHBoxLayout *ABarra, const char *AName, const QString &ATexto)
{
    // Unnamed: the base form takes every named control of its sheets for an editor.
    auto *botao = new QPushButton(ATexto);
    Q_UNUSED(AName);
    ABarra->addWidget(botao);
    return botao;
}

// What a count editor takes: digits, and a decimal comma whose fraction is cut off.
const QRegularExpression &ContribContagemPermitida()
{
    // Up to nine digits keep the whole part at 999999999, below the 32-bit limit of 2147483647.
    // "12,5" and an empty text are accepted; "1.234" is not, since the point is no allowed
    // character.
    static const QRegularExpression permitida(QStringLiteral("^[0-9]{0,9}(,[0-9]*)?$"));
    return permitida;
}

// The situation cell: the active-taxpayer style for "ATIVA", the cancelled-document style otherwise.
class TContribSituacaoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base fills the option first, because it would otherwise overwrite the colours and font
    // set here. An empty cell, or a style that is not defined, keeps the normal look, and each
    // part of a style is applied only if it is set.
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        const QString texto = AIndex.data().toString();
        if (texto.isEmpty())
            return;
        const QString nome = texto == QLatin1String("ATIVA") ? QStringLiteral("stContribuinteAtivo")
                                                             : QStringLiteral("stDocumentoCancelado");
        if (!dmControles().HasStyle(nome))
            return;
        const TGridStyle &estilo = dmControles().Style(nome);
        if (estilo.Color.isValid())
            AOption->backgroundBrush = estilo.Color;
        // HighlightedText is set as well, so the text keeps its colour while the row is selected.
        if (estilo.TextColor.isValid()) {
            AOption->palette.setColor(QPalette::Text, estilo.TextColor);
            AOption->palette.setColor(QPalette::HighlightedText, estilo.TextColor);
        }
        if (estilo.HasFont())
            AOption->font = estilo.Font(AOption->font);
    }
};

// Expects digits only. Eleven digits are shown as a CPF; any other length goes to the CNPJ format.
QString ContribNumeroFormatado(const QString &ADigitos)
{
    return ADigitos.size() == 11 ? TFormatador::CPF(ADigitos) : TFormatador::CNPJ(ADigitos);
}
} // namespace

QString TFCadContribuintes::EnderecoConsultaSimples() { return ContribEnderecoSimples(); }
void TFCadContribuintes::SetEnderecoConsultaSimples(const QString &AEndereco) { ContribEnderecoSimples() = AEndereco; }

// The order of the steps matters: first the controls of all tabs, then the lookups and signals,
// and last the calls that set the initial state, because these touch controls on several tabs. A
// new control that estadosDasBarras or ed_tipoPropertiesChange uses must be created before those
// last calls.
TFCadContribuintes::TFCadContribuintes(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro Econômico (Contribuintes)"), AParent)
{
    setObjectName(QStringLiteral("FCadContribuintes"));
    // The left joins keep a taxpayer in the grid when its service, street, district or situation
    // is missing. The city is reached through the district, so a taxpayer without a district shows
    // no city or unit. The street type is put before the street name only when it has a text:
    // "RUA" and "DAS FLORES" give "RUA DAS FLORES", and without a type the name stands alone. Both
    // SQL fragments go in with one arg call, so a percent mark inside the first is not taken for a
    // place marker.
    SetSQLQuery(QStringLiteral(
        "select c.id_contribuinte, c.status, sc.descricao as status_descricao, c.tipo, c.cpf_cnpj, "
        "%1 as cpf_cnpj_formatado, c.nome, c.id_servico, s.descricao as servico_descricao, "
        "ua.data_lancamento as ultimo_alvara, uat.descricao as tipo_alvara, c.nome_fantasia, c.inscricao_municipal, "
        "c.inscricao_estadual, c.inscricao_cadastro_imob, c.outro_documento, c.nit_pis, c.simples_nacional, "
        "c.autonomo_com_tll, c.id_logradouro, "
        "case when coalesce(lt.descricao, '') <> '' then lt.descricao || ' ' || l.descricao else l.descricao end "
        "as logradouro, c.id_bairro, b.descricao as bairro, ci.descricao as cidade, ci.uf, c.cep, c.endereco_numero, "
        "c.endereco_complemento, c.pagamento_banco, c.pagamento_agencia, c.pagamento_conta, c.data_abertura, "
        "c.porte_empresa, c.regime_tributacao, c.tll_area_comercial, c.tll_numero_empregados, "
        "c.tll_hoteis_numero_quartos, c.tll_hospitais_numero_leitos, c.tll_barbeiro_numero_cadeiras, "
        "c.tll_cinema_teatro_num_lugares, c.tll_ensino_numero_salas, c.tll_jogos_numero_mesas, "
        "c.tll_jogos_numero_pistas, c.tll_jogos_numero_aparelhos, c.observacao "
        "from tb_contribuinte c "
        "left join tb_servico s on s.id_servico = c.id_servico "
        "left join tb_logradouro l on l.id_logradouro = c.id_logradouro "
        "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo "
        "left join tb_bairro b on b.id_bairro = c.id_bairro "
        "left join tc_cidade ci on ci.id_cidade = b.id_cidade "
        "left join ti_situacao_cadastral sc on sc.codigo = c.status %2")
                    .arg(TFuncoes::SqlCpfCnpjFormatado(QStringLiteral("c.cpf_cnpj")),
                         TFuncoes::SqlJuncaoUltimoAlvara(QStringLiteral("c"), QStringLiteral("ua"), QStringLiteral("uat"))));
    // Each column is named "view" plus its field: coluna("NOME", ...) creates viewNOME. AddOrder
    // and the delegate below find their columns by that name, so renaming a field here means
    // changing them too. Columns passed with false are created but start hidden.
    auto coluna = [this](const char *ANome, const QString &ACaption, int ALargura, bool AVisivel = true) {
        const QString campo = QLatin1String(ANome);
        view->AddColumn(TGridColumn(QStringLiteral("view") + campo, campo, ACaption, -1, ALargura));
        if (!AVisivel)
            view->SetColumnVisible(view->ColumnByName(QStringLiteral("view") + campo), false);
    };
    coluna("STATUS_DESCRICAO", QStringLiteral("SITUAÇÃO"), 110);
    coluna("ID_CONTRIBUINTE", QStringLiteral("CÓDIGO"), 70);
    coluna("TIPO", QStringLiteral("TIPO"), 45);
    coluna("CPF_CNPJ_FORMATADO", QStringLiteral("CPF / CNPJ"), 140);
    coluna("NOME", QStringLiteral("NOME DO CONTRIBUINTE"), 300);
    coluna("ID_SERVICO", QStringLiteral("CÓD. ATIVIDADE"), 80, false);
    coluna("SERVICO_DESCRICAO", QStringLiteral("SERVIÇO CREDENCIADO"), 220);
    coluna("ULTIMO_ALVARA", QStringLiteral("ÚLTIMO ALVARÁ"), 100);
    coluna("TIPO_ALVARA", QStringLiteral("TIPO ALVARÁ"), 90);
    coluna("NOME_FANTASIA", QStringLiteral("NOME FANTASIA"), 200, false);
    coluna("INSCRICAO_MUNICIPAL", QStringLiteral("INSCRIÇÃO MUNICIPAL"), 110, false);
    coluna("INSCRICAO_ESTADUAL", QStringLiteral("INSCRIÇÃO ESTADUAL"), 110, false);
    coluna("INSCRICAO_CADASTRO_IMOB", QStringLiteral("INSCRIÇÃO CADASTRO IMOBILIÁRIO"), 150, false);
    coluna("OUTRO_DOCUMENTO", QStringLiteral("OUTRO DOCUMENTO"), 110, false);
    coluna("NIT_PIS", QStringLiteral("NIT / PIS"), 110, false);
    coluna("SIMPLES_NACIONAL", QStringLiteral("SIMPLES NACIONAL"), 90, false);
    coluna("AUTONOMO_COM_TLL", QStringLiteral("AUTÔNOMO"), 80, false);
    coluna("ID_LOGRADOURO", QStringLiteral("CÓD. LOGRADOURO"), 90, false);
    coluna("LOGRADOURO", QStringLiteral("LOGRADOURO"), 220);
    coluna("ID_BAIRRO", QStringLiteral("CÓD. BAIRRO"), 80, false);
    coluna("BAIRRO", QStringLiteral("BAIRRO"), 150);
    coluna("CIDADE", QStringLiteral("CIDADE"), 150);
    coluna("UF", QStringLiteral("UF"), 40);
    coluna("CEP", QStringLiteral("CEP"), 80);
    coluna("ENDERECO_NUMERO", QStringLiteral("ENDEREÇO NUMERO"), 80, false);
    coluna("ENDERECO_COMPLEMENTO", QStringLiteral("ENDEREÇO COMPLEMENTO"), 150, false);
    coluna("PAGAMENTO_BANCO", QStringLiteral("BANCO P/ PAGAMENTO"), 120, false);
    coluna("PAGAMENTO_AGENCIA", QStringLiteral("AGÊNCIA P/ PAGAMENTO"), 100, false);
    coluna("PAGAMENTO_CONTA", QStringLiteral("CONTA P/ PAGAMENTO"), 100, false);
    coluna("DATA_ABERTURA", QStringLiteral("DATA ABERTURA"), 100);
    coluna("PORTE_EMPRESA", QStringLiteral("PORTE"), 60);
    coluna("REGIME_TRIBUTACAO", QStringLiteral("REGIME TRIB."), 80);
    AddOrder(QStringLiteral("viewNOME"), odAscending);
    // A Qt view does not take ownership of a delegate, so the table is made its parent and deletes
    // it.
    grid->Table()->setItemDelegateForColumn(view->ColumnByName(QStringLiteral("viewSTATUS_DESCRICAO")),
                                            new TContribSituacaoDelegate(grid->Table()));

    SetAlturaCadastro(300);
    PageControlCadastro->setTabText(0, QStringLiteral("Cadastro"));
    auto *colunas = new QHBoxLayout(TabSheet1);
    auto *esquerda = new QFormLayout;
    auto *direita = new QFormLayout;
    esquerda->setVerticalSpacing(4);
    direita->setVerticalSpacing(4);
    colunas->addLayout(esquerda, 1);
    colunas->addLayout(direita, 1);
    // AddEditor parents on the layout's widget: both columns live on TabSheet1.
    ed_codigo = Campo<&TContribuinte::IdContribuinte>("ed_codigo", esquerda, QStringLiteral("Código:"));
    SetTag(ed_codigo, -1);
    ed_codigo->setMaximumWidth(90);
    ed_tipo = Campo<&TContribuinte::Tipo>("ed_tipo", esquerda, QStringLiteral("Tipo:"),
                                          {{QStringLiteral("F"), QStringLiteral("F - Física")},
                                           {QStringLiteral("J"), QStringLiteral("J - Jurídica")}});
    SetTag(ed_tipo, 1);
    ed_tipo->setMaximumWidth(150);
    ed_cpf_cnpj = Campo<&TContribuinte::CpfCnpj, TMaskEdit>("ed_cpf_cnpj", esquerda, ContribRotuloCpf);
    Vinculos().Of(ed_cpf_cnpj)->Digitos();
    ed_cpf_cnpj->setMaximumWidth(160);
    ed_cpf_cnpj->installEventFilter(this);
    // Kept because the caption changes between CPF and CNPJ with the person type. It also serves
    // as memory: ed_tipoPropertiesChange compares the caption before and after to know whether the
    // kind of number changed. The label exists only once the row has been added to the layout.
    lb_cpf_cnpj = qobject_cast<QLabel *>(esquerda->labelForField(ed_cpf_cnpj));
    ed_nome = Campo<&TContribuinte::Nome>("ed_nome", esquerda, QStringLiteral("Nome:"));
    SetTag(ed_nome, 1);
    ed_nome->setMaxLength(150);
    MaiusculasAoDigitar(ed_nome);
    ed_fantasia = Campo<&TContribuinte::NomeFantasia>("ed_fantasia", esquerda, QStringLiteral("Nome Fantasia:"));
    ed_fantasia->setMaxLength(100);
    MaiusculasAoDigitar(ed_fantasia);
    // CampoBusca returns the key editor together with the label for its description. Both pointers
    // are kept, because the lookup registered further down needs the pair.
    const TCampoBusca servico = CampoBusca(esquerda, "ed_servico", QStringLiteral("Serviço:"), "lb_servico", 9);
    ed_servico = servico.Edit;
    lb_servico = servico.Descricao;
    // The column is required by the table: asked for here rather than refused by the database.
    Bind<&TContribuinte::Servico>(ed_servico);
    const TCampoBusca porte = CampoBusca(esquerda, "ed_porte_empresa", QStringLiteral("Porte Empresa:"), "lb_porte_empresa", 9);
    ed_porte_empresa = porte.Edit;
    lb_porte_empresa = porte.Descricao;
    Bind<&TContribuinte::PorteEmpresa>(ed_porte_empresa).Referencia();
    // The binding sizes a key's editor for any number; these keep the width of their digits.
    for (TButtonEdit *busca : {ed_servico, ed_porte_empresa})
        busca->setMaximumWidth(busca->minimumWidth());
    ed_simples = Campo<&TContribuinte::SimplesNacional>("ed_simples", esquerda, QStringLiteral("Simples Nacional:"),
                                                         {{QStringLiteral("S"), QStringLiteral("S - Sim")},
                                                          {QStringLiteral("N"), QStringLiteral("N - Não")}});
    ed_simples->setMaximumWidth(120);
    ed_simples->installEventFilter(this);
    ed_autonomo = Campo<&TContribuinte::AutonomoComTll>("ed_autonomo", esquerda, QStringLiteral("Autônomo com TLL:"),
                                                         {{QStringLiteral("S"), QStringLiteral("S - Sim")},
                                                          {QStringLiteral("N"), QStringLiteral("N - Não")}});
    ed_autonomo->setMaximumWidth(120);
    ed_inscricao_imobiliaria =
        Campo<&TContribuinte::InscricaoCadastroImob, TMaskEdit>("ed_inscricao_imobiliaria", direita, QStringLiteral("Insc. Imobiliária:"));
    Vinculos().Of(ed_inscricao_imobiliaria)->Digitos().TextoVazio();
    ed_inscricao_imobiliaria->SetEditMask(QStringLiteral("99\\.99\\.999\\.9999\\.99;1;_"));
    ed_inscricao_imobiliaria->setMaximumWidth(160);
    ed_outro_documento = Campo<&TContribuinte::OutroDocumento>("ed_outro_documento", direita, QStringLiteral("Outro Documento:"));
    Bind<&TContribuinte::OutroDocumento>(ed_outro_documento).TextoVazio();
    ed_outro_documento->setMaxLength(30);
    MaiusculasAoDigitar(ed_outro_documento);
    ed_data_abertura = Campo<&TContribuinte::DataAbertura, TDateEdit>("ed_data_abertura", direita,
                                                                        QStringLiteral("Data Nascimento:"));
    ed_data_abertura->setMaximumWidth(110);
    // Kept for the same reason as the number's label: the date is a birth date for a person and an
    // opening date for a company.
    lb_data_abertura = qobject_cast<QLabel *>(direita->labelForField(ed_data_abertura));
    ed_inscricao_municipal = Campo<&TContribuinte::InscricaoMunicipal>("ed_inscricao_municipal", direita,
                                                                        QStringLiteral("Insc. Municipal:"));
    Bind<&TContribuinte::InscricaoMunicipal>(ed_inscricao_municipal).TextoVazio();
    ed_inscricao_municipal->setMaxLength(10);
    ed_inscricao_estadual = Campo<&TContribuinte::InscricaoEstadual>("ed_inscricao_estadual", direita,
                                                                      QStringLiteral("Insc. Estadual:"));
    Bind<&TContribuinte::InscricaoEstadual>(ed_inscricao_estadual).TextoVazio();
    ed_inscricao_estadual->setMaxLength(20);
    ed_nit_pis = Campo<&TContribuinte::NitPis, TMaskEdit>("ed_nit_pis", direita, QStringLiteral("NIT/PIS:"));
    Vinculos().Of(ed_nit_pis)->Digitos().TextoVazio();
    ed_nit_pis->SetEditMask(QStringLiteral("99\\.999999\\.99\\-9;1;_"));
    ed_nit_pis->setMaximumWidth(140);
    ed_nit_pis->installEventFilter(this);

    // Situação Cadastral
    TabSituacao = new QWidget;
    TabSituacao->setObjectName(QStringLiteral("TabSituacao"));
    PageControlCadastro->addTab(TabSituacao, QStringLiteral("Situação Cadastral"));
    auto *caixaSituacao = new QVBoxLayout(TabSituacao);
    // The buttons and the entry editors sit in separate panels, so that barraSituacao can show the
    // bar alone and open the editors only while an entry is being made. The CNAE and
    // representative tabs are built the same way.
    PanelSituacaoBotoes = new QWidget;
    auto *barraSit = new QHBoxLayout(PanelSituacaoBotoes);
    barraSit->setContentsMargins(0, 0, 0, 0);
    btSituacaoCadastralNova = ContribBotao(barraSit, "btSituacaoCadastralNova", QStringLiteral("Incluir"));
    btSituacaoCadastralCancelar = ContribBotao(barraSit, "btSituacaoCadastralCancelar", QStringLiteral("Cancelar"));
    btSituacaoCadastralSalvar = ContribBotao(barraSit, "btSituacaoCadastralSalvar", QStringLiteral("Salvar"));
    barraSit->addStretch(1);
    caixaSituacao->addWidget(PanelSituacaoBotoes);
    PanelSituacaoEdicao = new QWidget(TabSituacao);
    auto *formSit = new QFormLayout(PanelSituacaoEdicao);
    formSit->setContentsMargins(0, 0, 0, 0);
    const TCampoBusca situacao = CampoBusca(formSit, "ed_situacao_cadastral", QStringLiteral("Situação:"), "lb_situacao_cadastral", 2);
    ed_situacao_cadastral = situacao.Edit;
    lb_situacao_cadastral = situacao.Descricao;
    const TCampoBusca motivo = CampoBusca(formSit, "ed_motivo_situacao_cadastral", QStringLiteral("Motivo:"),
                                          "lb_motivo_situacao_cadastral", 2);
    ed_motivo_situacao_cadastral = motivo.Edit;
    lb_motivo_situacao_cadastral = motivo.Descricao;
    ed_situacao_cadastral_observacao = new QLineEdit(PanelSituacaoEdicao);
    ed_situacao_cadastral_observacao->setObjectName(QStringLiteral("ed_situacao_cadastral_observacao"));
    ed_situacao_cadastral_observacao->setMaxLength(255);
    formSit->addRow(QStringLiteral("Observação:"), ed_situacao_cadastral_observacao);
    caixaSituacao->addWidget(PanelSituacaoEdicao);
    cdsSituacaoCadastral = ContribTabela(TabSituacao, "cdsSituacaoCadastral",
                                         {QStringLiteral("DATA"), QStringLiteral("CÓD."), QStringLiteral("SITUAÇÃO"),
                                          QStringLiteral("CÓD."), QStringLiteral("MOTIVO"), QStringLiteral("OBSERVAÇÃO")});
    caixaSituacao->addWidget(cdsSituacaoCadastral, 1);

    // Endereço
    TabEndereco = new QWidget;
    TabEndereco->setObjectName(QStringLiteral("TabEndereco"));
    PageControlCadastro->addTab(TabEndereco, QStringLiteral("Endereço"));
    auto *caixaEndereco = new QVBoxLayout(TabEndereco);
    caixaEndereco->setContentsMargins(0, 0, 0, 0);
    // The shared address page creates its own editors; the first callback binds those that belong
    // to the taxpayer, and the second lets the page ask whether the form is editing. City and unit
    // are not bound here: the taxpayer reaches its city through the street or district.
    PaginaEndereco = new TPaginaEndereco(
        {QStringLiteral("UF:"), QStringLiteral("Logradouro:"), QStringLiteral("Bairro:"), QStringLiteral("CEP:")},
        [this](TPaginaEndereco &APagina) {
            Bind<&TContribuinte::Logradouro>(APagina.ed_logradouro);
            Bind<&TContribuinte::EnderecoNumero>(APagina.ed_numero);
            Bind<&TContribuinte::EnderecoComplemento>(APagina.ed_complemento).TextoVazio();
            Bind<&TContribuinte::Bairro>(APagina.ed_bairro);
            Bind<&TContribuinte::Cep>(APagina.ed_cep).Digitos();
        },
        [this] { return editando(); }, TabEndereco);
    caixaEndereco->addWidget(PaginaEndereco);
    PaginaEndereco->ed_numero->setMaxLength(15);

    // CNAEs
    TabCnae = new QWidget;
    TabCnae->setObjectName(QStringLiteral("TabCnae"));
    PageControlCadastro->addTab(TabCnae, QStringLiteral("CNAEs"));
    auto *caixaCnae = new QVBoxLayout(TabCnae);
    PanelCnaeBotoes = new QWidget;
    auto *botoesCnae = new QHBoxLayout(PanelCnaeBotoes);
    botoesCnae->setContentsMargins(0, 0, 0, 0);
    btCnaeNovo = ContribBotao(botoesCnae, "btCnaeNovo", QStringLiteral("Incluir"));
    btCnaeEditar = ContribBotao(botoesCnae, "btCnaeEditar", QStringLiteral("Editar"));
    btCnaeCancelar = ContribBotao(botoesCnae, "btCnaeCancelar", QStringLiteral("Cancelar"));
    btCnaeSalvar = ContribBotao(botoesCnae, "btCnaeSalvar", QStringLiteral("Salvar CNAE"));
    btCnaeExcluir = ContribBotao(botoesCnae, "btCnaeExcluir", QStringLiteral("Excluir"));
    botoesCnae->addStretch(1);
    caixaCnae->addWidget(PanelCnaeBotoes);
    PanelCnaeEdicao = new QWidget(TabCnae);
    auto *formCnae = new QFormLayout(PanelCnaeEdicao);
    formCnae->setContentsMargins(0, 0, 0, 0);
    const TCampoBusca cnae = CampoBusca(formCnae, "ed_cnae", QStringLiteral("CNAE:"), "lb_cnae", 9);
    ed_cnae = cnae.Edit;
    lb_cnae = cnae.Descricao;
    // The subclass is typed as printed, with its hyphen and slash.
    ed_cnae->setValidator(nullptr);
    // The mask is written in the same notation as those passed to SetEditMask and converted for
    // the plain Qt input mask of this button editor. Filled in, it has nine characters, as in
    // "1234-5/67", which is the length set on the next line.
    ed_cnae->setInputMask(MascaraParaQt(QStringLiteral("9999\\-9\\/99;1;_")));
    ed_cnae->setMaxLength(9);
    ed_cnae_principal = new QCheckBox(QStringLiteral("CNAE Principal"), PanelCnaeEdicao);
    ed_cnae_principal->setObjectName(QStringLiteral("ed_cnae_principal"));
    formCnae->addRow(QString(), ed_cnae_principal);
    caixaCnae->addWidget(PanelCnaeEdicao);
    cdsCnae = ContribTabela(TabCnae, "cdsCnae", {QStringLiteral("CNAE"), QStringLiteral("DENOMINAÇÃO"), QStringLiteral("PRINCIPAL")});
    cdsCnae->setColumnWidth(1, 420);
    caixaCnae->addWidget(cdsCnae, 1);

    // Representantes
    TabRepresentante = new QWidget;
    TabRepresentante->setObjectName(QStringLiteral("TabRepresentante"));
    PageControlCadastro->addTab(TabRepresentante, QStringLiteral("Representantes"));
    auto *caixaRep = new QVBoxLayout(TabRepresentante);
    PanelRepresentanteBotoes = new QWidget;
    auto *barraRep = new QHBoxLayout(PanelRepresentanteBotoes);
    barraRep->setContentsMargins(0, 0, 0, 0);
    btRepresentanteNovo = ContribBotao(barraRep, "btRepresentanteNovo", QStringLiteral("Incluir"));
    btRepresentanteCancelar = ContribBotao(barraRep, "btRepresentanteCancelar", QStringLiteral("Cancelar"));
    btRepresentanteSalvar = ContribBotao(barraRep, "btRepresentanteSalvar", QStringLiteral("Adicionar"));
    btRepresentanteExcluir = ContribBotao(barraRep, "btRepresentanteExcluir", QStringLiteral("Excluir"));
    barraRep->addStretch(1);
    caixaRep->addWidget(PanelRepresentanteBotoes);
    PanelRepresentanteEdicao = new QWidget(TabRepresentante);
    auto *formRep = new QFormLayout(PanelRepresentanteEdicao);
    formRep->setContentsMargins(0, 0, 0, 0);
    // The editors of this panel are not bound to any object: btRepresentanteSalvarClick reads them
    // by hand and barraRepresentante empties them.
    ed_representante_tipo = ContribCombo(PanelRepresentanteEdicao, "ed_representante_tipo",
                                         {{QStringLiteral("S"), QStringLiteral("S - Sócio")},
                                          {QStringLiteral("R"), QStringLiteral("R - Representante Legal")}});
    formRep->addRow(QStringLiteral("Tipo:"), ed_representante_tipo);
    ed_representante_tipo_pessoa = ContribCombo(PanelRepresentanteEdicao, "ed_representante_tipo_pessoa",
                                                {{QStringLiteral("F"), QStringLiteral("F - Física")},
                                                 {QStringLiteral("J"), QStringLiteral("J - Jurídica")}});
    formRep->addRow(QStringLiteral("Pessoa:"), ed_representante_tipo_pessoa);
    ed_representante_cpf_cnpj = new TMaskEdit(PanelRepresentanteEdicao);
    ed_representante_cpf_cnpj->setObjectName(QStringLiteral("ed_representante_cpf_cnpj"));
    ed_representante_cpf_cnpj->setMaximumWidth(160);
    ed_representante_cpf_cnpj->installEventFilter(this);
    formRep->addRow(ContribRotuloCpf, ed_representante_cpf_cnpj);
    lb_representante_cpf_cnpj = qobject_cast<QLabel *>(formRep->labelForField(ed_representante_cpf_cnpj));
    ed_representante_nome = new QLineEdit(PanelRepresentanteEdicao);
    ed_representante_nome->setObjectName(QStringLiteral("ed_representante_nome"));
    ed_representante_nome->setMaxLength(200);
    MaiusculasAoDigitar(ed_representante_nome);
    formRep->addRow(QStringLiteral("Nome:"), ed_representante_nome);
    caixaRep->addWidget(PanelRepresentanteEdicao);
    cdsRepresentante = ContribTabela(TabRepresentante, "cdsRepresentante",
                                     {QStringLiteral("TIPO"), QStringLiteral("CPF / CNPJ"), QStringLiteral("NOME / RAZÃO SOCIAL")});
    cdsRepresentante->setColumnWidth(1, 160);
    caixaRep->addWidget(cdsRepresentante, 1);

    // Dados de Pagamento
    TabPagamento = new QWidget;
    TabPagamento->setObjectName(QStringLiteral("TabPagamento"));
    PageControlCadastro->addTab(TabPagamento, QStringLiteral("Dados de Pagamento"));
    auto *pagamento = new QFormLayout(TabPagamento);
    ed_pagamento_banco = Campo<&TContribuinte::PagamentoBanco>("ed_pagamento_banco", pagamento, QStringLiteral("Banco:"));
    Bind<&TContribuinte::PagamentoBanco>(ed_pagamento_banco).TextoVazio();
    ed_pagamento_banco->setMaxLength(50);
    ed_pagamento_agencia = Campo<&TContribuinte::PagamentoAgencia>("ed_pagamento_agencia", pagamento, QStringLiteral("Agência:"));
    Bind<&TContribuinte::PagamentoAgencia>(ed_pagamento_agencia).TextoVazio();
    ed_pagamento_agencia->setMaxLength(15);
    ed_pagamento_conta = Campo<&TContribuinte::PagamentoConta>("ed_pagamento_conta", pagamento, QStringLiteral("Conta:"));
    Bind<&TContribuinte::PagamentoConta>(ed_pagamento_conta).TextoVazio();
    ed_pagamento_conta->setMaxLength(15);
    for (QLineEdit *e : {ed_pagamento_banco, ed_pagamento_agencia, ed_pagamento_conta}) {
        e->setMaximumWidth(300);
        MaiusculasAoDigitar(e);
    }

    // Outras Informações
    TabOutras = new QWidget;
    TabOutras->setObjectName(QStringLiteral("TabOutras"));
    PageControlCadastro->addTab(TabOutras, QStringLiteral("Outras Informações"));
    auto *outrasColunas = new QHBoxLayout(TabOutras);
    auto *outras1 = new QFormLayout;
    auto *outras2 = new QFormLayout;
    outrasColunas->addLayout(outras1);
    outrasColunas->addLayout(outras2);
    // Creates the editor and its row only; the binding follows below for each count. The validator
    // has the editor as parent and is deleted with it.
    auto contagem = [this](QFormLayout *ALayout, const char *ANome, const QString &ARotulo) {
        auto *e = new QLineEdit(TabOutras);
        e->setObjectName(QLatin1String(ANome));
        e->setValidator(new QRegularExpressionValidator(ContribContagemPermitida(), e));
        ALayout->addRow(ARotulo, e);
        return e;
    };
    ed_tll_area_comercial = new TCurrencyEdit(TabOutras);
    ed_tll_area_comercial->setObjectName(QStringLiteral("ed_tll_area_comercial"));
    Bind<&TContribuinte::TllAreaComercial>(ed_tll_area_comercial);
    ed_tll_area_comercial->setMaximumWidth(100);
    outras1->addRow(QStringLiteral("Área Comercial (m²):"), ed_tll_area_comercial);
    ed_tll_numero_empregados = contagem(outras1, "ed_tll_numero_empregados", QStringLiteral("Nº Empregados:"));
    ed_tll_hoteis_numero_quartos = contagem(outras1, "ed_tll_hoteis_numero_quartos", QStringLiteral("Hotéis - Nº Quartos:"));
    ed_tll_hospitais_numero_leitos = contagem(outras1, "ed_tll_hospitais_numero_leitos", QStringLiteral("Hospitais - Nº Leitos:"));
    ed_tll_barbeiro_numero_cadeiras =
        contagem(outras1, "ed_tll_barbeiro_numero_cadeiras", QStringLiteral("Barbearias - Nº Cadeiras:"));
    ed_tll_cinema_teatro_numero_lugares =
        contagem(outras2, "ed_tll_cinema_teatro_numero_lugares", QStringLiteral("Cinemas/Teatros - Nº Lugares:"));
    ed_tll_jogos_numero_mesas = contagem(outras2, "ed_tll_jogos_numero_mesas", QStringLiteral("Jogos - Nº Mesas:"));
    ed_tll_jogos_numero_pistas = contagem(outras2, "ed_tll_jogos_numero_pistas", QStringLiteral("Jogos - Nº Pistas:"));
    ed_tll_jogos_numero_aparelhos = contagem(outras2, "ed_tll_jogos_numero_aparelhos", QStringLiteral("Jogos - Nº Aparelhos:"));
    ed_tll_ensino_numero_salas = contagem(outras2, "ed_tll_ensino_numero_salas", QStringLiteral("Ensino - Nº Salas:"));
    // The counts that are licence-fee bases: whole numbers, a fraction typed is cut off.
    Bind<&TContribuinte::TllNumeroEmpregados>(ed_tll_numero_empregados).Contagem(true);
    Bind<&TContribuinte::TllHoteisNumeroQuartos>(ed_tll_hoteis_numero_quartos).Contagem(true);
    Bind<&TContribuinte::TllHospitaisNumeroLeitos>(ed_tll_hospitais_numero_leitos).Contagem(true);
    Bind<&TContribuinte::TllBarbeiroNumeroCadeiras>(ed_tll_barbeiro_numero_cadeiras).Contagem(true);
    Bind<&TContribuinte::TllCinemaTeatroNumLugares>(ed_tll_cinema_teatro_numero_lugares).Contagem(true);
    Bind<&TContribuinte::TllJogosNumeroMesas>(ed_tll_jogos_numero_mesas).Contagem(true);
    Bind<&TContribuinte::TllJogosNumeroPistas>(ed_tll_jogos_numero_pistas).Contagem(true);
    Bind<&TContribuinte::TllJogosNumeroAparelhos>(ed_tll_jogos_numero_aparelhos).Contagem(true);
    Bind<&TContribuinte::TllEnsinoNumeroSalas>(ed_tll_ensino_numero_salas).Contagem(true);
    for (QLineEdit *e : {ed_tll_numero_empregados, ed_tll_hoteis_numero_quartos, ed_tll_hospitais_numero_leitos,
                         ed_tll_barbeiro_numero_cadeiras, ed_tll_cinema_teatro_numero_lugares, ed_tll_jogos_numero_mesas,
                         ed_tll_jogos_numero_pistas, ed_tll_jogos_numero_aparelhos, ed_tll_ensino_numero_salas})
        e->setMaximumWidth(100);

    // Observação
    TabObservacao = new QWidget;
    TabObservacao->setObjectName(QStringLiteral("TabObservacao"));
    PageControlCadastro->addTab(TabObservacao, QStringLiteral("Observação"));
    auto *obs = new QVBoxLayout(TabObservacao);
    ed_observacao = new QPlainTextEdit(TabObservacao);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    Bind<&TContribuinte::Observacao>(ed_observacao).TextoVazio();
    obs->addWidget(ed_observacao);

    // The lookups, all search-only. Those of the sub-list panels keep the tabs locked while a
    // sub-entry is open (the manager frees them on every found key).
    auto *manager = TButtonEditManager::GetInstance().get();
    // This callback only ever sets the lock. Lifting it is left to the barra methods, through
    // travarAbas, when the entry closes.
    const TProcButtonEditOnChange manterTrava = [this](const std::shared_ptr<TEntity> &, bool) {
        if (FCnaeEmEdicao || FRepresentanteEmEdicao || FSituacaoEmEdicao)
            PermitirMudarAba() = false;
    };
    manager->RegistrarButtonEdit<TServico, TFCadServicos>(ed_servico, lb_servico, true, ModoSomenteBuscaLista,
                                                          QStringLiteral("Escolha o Serviço"),
                                                          QStringLiteral("Serviço não encontrado!"), QString(),
                                                          QStringLiteral("Descricao"));
    // The generic table holds several lists told apart by TABELA; the condition keeps the search
    // to the company sizes, so that codes of other lists do not turn up.
    manager->RegistrarButtonEdit<TGenerica, TFCadTIGenerica>(
        ed_porte_empresa, lb_porte_empresa, true, ModoSomenteBuscaLista, QStringLiteral("Escolha o Porte da Empresa"),
        QStringLiteral("Porte da Empresa não encontrado!"), QStringLiteral("Codigo"), QStringLiteral("Descricao"),
        TSqlCondition(QStringLiteral("(TABELA = :tabela_porte)"), {{QStringLiteral("tabela_porte"), QStringLiteral("PORTE_EMPRESA")}}));
    manager->RegistrarButtonEdit<TSituacaoCadastral, TFCadTISituacaoCadastral>(
        ed_situacao_cadastral, lb_situacao_cadastral, true, ModoSomenteBuscaLista, QStringLiteral("Escolha a Situação Cadastral"),
        QStringLiteral("Situação cadastral não encontrada!"), QStringLiteral("Codigo"), QStringLiteral("Descricao"), {},
        manterTrava);
    manager->RegistrarButtonEdit<TMotivoSituacaoCadastral, TFCadTIMotivoSituacaoCadastral>(
        ed_motivo_situacao_cadastral, lb_motivo_situacao_cadastral, true, ModoSomenteBuscaLista,
        QStringLiteral("Escolha o motivo da situação cadastral"),
        QStringLiteral("Motivo da situação cadastral não encontrado!"), QStringLiteral("Codigo"), QStringLiteral("Descricao"), {},
        manterTrava);
    // The lookup returns the subclass to the editor and its denomination to the label.
    // btCnaeSalvarClick copies both into the entry, and takes an empty label as a CNAE that was
    // not found.
    manager->RegistrarButtonEdit<TCnae, TFCadTICNAE>(ed_cnae, lb_cnae, true, ModoSomenteBuscaLista,
                                                     QStringLiteral("Escolha o CNAE"), QStringLiteral("CNAE não encontrado!"),
                                                     QStringLiteral("Subclasse"), QStringLiteral("Denominacao"), {}, manterTrava);

    // Connected only now, with every tab built: the handler touches controls that did not exist
    // yet when the combo was filled.
    connect(ed_tipo, &QComboBox::currentIndexChanged, this, [this] { ed_tipoPropertiesChange(); });
    connect(btCnaeNovo, &QPushButton::clicked, this, [this] { RunGuarded([this] { btCnaeNovoClick(); }); });
    connect(btCnaeEditar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btCnaeEditarClick(); }); });
    connect(btCnaeCancelar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btCnaeCancelarClick(); }); });
    connect(btCnaeSalvar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btCnaeSalvarClick(); }); });
    connect(btCnaeExcluir, &QPushButton::clicked, this, [this] { RunGuarded([this] { btCnaeExcluirClick(); }); });
    connect(ed_cnae_principal, &QCheckBox::clicked, this, [this] { ed_cnae_principalClick(); });
    // A double click is a shortcut for Editar and obeys the same state: it does nothing while the
    // form is browsing, when the bar is hidden, or while another entry is open.
    connect(cdsCnae, &QTableWidget::cellDoubleClicked, this, [this] {
        if (btCnaeEditar->isEnabled() && !PanelCnaeBotoes->isHidden())
            btCnaeEditarClick();
    });
    connect(btRepresentanteNovo, &QPushButton::clicked, this, [this] { RunGuarded([this] { btRepresentanteNovoClick(); }); });
    connect(btRepresentanteCancelar, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btRepresentanteCancelarClick(); }); });
    connect(btRepresentanteSalvar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btRepresentanteSalvarClick(); }); });
    connect(btRepresentanteExcluir, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btRepresentanteExcluirClick(); }); });
    connect(ed_representante_tipo_pessoa, &QComboBox::currentIndexChanged, this,
            [this] { ed_representante_tipo_pessoaPropertiesChange(); });
    connect(btSituacaoCadastralNova, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btSituacaoCadastralNovaClick(); }); });
    connect(btSituacaoCadastralCancelar, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btSituacaoCadastralCancelarClick(); }); });
    connect(btSituacaoCadastralSalvar, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btSituacaoCadastralSalvarClick(); }); });

    // After the base's own handler: back in browsing the two bars go.
    connect(btCancelar, &QPushButton::clicked, this, [this] {
        // Qt calls slots in the order they were connected, so the base has already decided here.
        // If the form is still editing, the bars stay as they are.
        if (!editando()) {
            barraCnae(false, false);
            barraRepresentante(false, false);
            travarAbas(false);
        }
    });

    // Form opens in browsing: no bar visible, no entry open, tabs free. The type handler then only
    // settles the "Outras Informações" tab, as it stops there outside editing.
    barraCnae(false, false);
    barraRepresentante(false, false);
    barraSituacao(false, false);
    ed_tipoPropertiesChange();
}

// Valid only while the form holds an object: the pointer is dereferenced unchecked, and the cast
// relies on that object being a TContribuinte. Do not keep the reference beyond the call, since
// the form may move on to another record.
TContribuinte &TFCadContribuintes::contribuinte() const { return static_cast<TContribuinte &>(*Objeto()); }

// Inserting and editing both count as editing; browse is the one state that does not. The
// const_cast is there because Logica() is not a const method, while only the state is read.
bool TFCadContribuintes::editando() const { return const_cast<TFCadContribuintes *>(this)->Logica().State() != browse; }

QString TFCadContribuintes::tipo() const { return ContribValorCombo(ed_tipo); }

// The id passed to ExisteContribuinte along with the number, so that a record being edited can be
// told from others with the same number. A record being inserted has none yet and gives 0,
// whatever the code editor shows.
int32_t TFCadContribuintes::idEditado() const
{
    if (const_cast<TFCadContribuintes *>(this)->Logica().State() == insert)
        return 0;
    return ed_codigo->text().toInt();
}

// When an editor loses the focus, Qt already reports the control that receives it. The checks use
// this to let the user go to Cancelar with a wrong number still typed, instead of being sent back
// to the editor.
bool TFCadContribuintes::cancelando() const { return QApplication::focusWidget() == btCancelar; }

// The tab is shown for companies ("J") alone. If it is the current one when it has to go, the form
// first returns to the first tab, so that the choice of another page is not left to the tab
// control.
void TFCadContribuintes::mostrarAbaOutras()
{
    const int indice = PageControlCadastro->indexOf(TabOutras);
    const bool visivel = tipo() == QLatin1String("J");
    if (!visivel && PageControlCadastro->currentIndex() == indice)
        PageControlCadastro->setCurrentIndex(0);
    PageControlCadastro->setTabVisible(indice, visivel);
}

// Applies the person type to the whole form. The tab is settled first because it follows the type
// in browsing too; the rest concerns editing only. Changing "F" to "J", for instance, enables the
// Simples and company size editors, disables NIT/PIS and the autonomous choice, switches caption
// and mask to CNPJ, renames the date and empties the number and NIT/PIS.
void TFCadContribuintes::ed_tipoPropertiesChange()
{
    mostrarAbaOutras();
    if (!editando())
        return;
    const QString t = tipo();
    const bool fisica = t == QLatin1String("F");
    const bool juridica = t == QLatin1String("J");
    // Read before the caption is changed below; the comparison at the end depends on it.
    const QString rotuloAntes = lb_cpf_cnpj->text();
    ed_nit_pis->setEnabled(fisica);
    ed_autonomo->setEnabled(fisica);
    ed_simples->setEnabled(juridica);
    ed_porte_empresa->setEnabled(juridica);
    // Without a type the caption and mask stay as they were; the last branch below empties the
    // number in that case.
    if (fisica || juridica) {
        lb_cpf_cnpj->setText(fisica ? ContribRotuloCpf : ContribRotuloCnpj);
        ed_cpf_cnpj->SetEditMask(fisica ? ContribMascaraCpf : ContribMascaraCnpj);
    }
    // The tags follow the type: 1 on the editors that matter for it, 0 otherwise. They have to be
    // set before repintar, which highlights the mandatory editors.
    SetTag(ed_simples, juridica ? 1 : 0);
    SetTag(ed_porte_empresa, juridica ? 1 : 0);
    SetTag(ed_tll_area_comercial, juridica ? 1 : 0);
    SetTag(ed_autonomo, fisica ? 1 : 0);
    if (juridica) {
        lb_data_abertura->setText(QStringLiteral("Dt. de Abertura:"));
        ed_nit_pis->clear();
    } else if (fisica) {
        ed_simples->setCurrentIndex(-1);
        ed_porte_empresa->clear();
        lb_data_abertura->setText(QStringLiteral("Data Nascimento:"));
    } else {
        ed_cpf_cnpj->clear();
    }
    // The number is emptied only when its kind really changed. Running the handler again with the
    // same type, as ObjectToForm and btEditarClick do, must not wipe the number of the record
    // shown.
    if (rotuloAntes != lb_cpf_cnpj->text())
        ed_cpf_cnpj->clear();
    repintar();
}

// Enabling comes first and highlighting second, so that the highlight is worked out on the final
// state of the editors. In browsing nothing is done, as this would open the editors.
void TFCadContribuintes::repintar()
{
    if (!editando())
        return;
    HabilitarCampos(true);
    DestacarCamposObrigatorios(CorObrigatorioFalha());
}

// The base switches all editors alike, so the ones that depend on the person type are corrected
// right after it. The base can call this override at any time, so the type rules have to be here
// as well as in ed_tipoPropertiesChange, or the next call would undo them. Without ed_tipo only
// the base part runs.
void TFCadContribuintes::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    if (!ed_tipo)
        return;
    const QString t = tipo();
    ed_nit_pis->setEnabled(AHabilitar && t == QLatin1String("F"));
    ed_autonomo->setEnabled(AHabilitar && t == QLatin1String("F"));
    ed_simples->setEnabled(AHabilitar && t == QLatin1String("J"));
    ed_porte_empresa->setEnabled(AHabilitar && t == QLatin1String("J"));
    PaginaEndereco->Habilitar();
    // estadosDasBarras uses the buttons of the three bars and two of the tables. The three
    // controls tested are each created after the buttons of their own bar, so once they exist the
    // others do too.
    if (cdsCnae && cdsRepresentante && btSituacaoCadastralSalvar)
        estadosDasBarras();
}

// The sub-lists still hold the entries of the record shown before, so they are emptied and redrawn
// for the new one. The situation bar is not opened here: a new taxpayer gets its first situation
// in FormToObject.
void TFCadContribuintes::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    FCnaes.clear();
    FRepresentantes.clear();
    FSituacoes.clear();
    mostrarCnaes();
    mostrarRepresentantes();
    mostrarSituacoes();
    // A new address starts in the municipality of the parameters, found through the street
    // registered there. If the service, the row, the street or its city is missing, the address
    // simply starts without a city.
    const auto parametros = GlobalContainer().Resolve<IParametroService>();
    if (const auto parametro = parametros ? parametros->getParametroFromDB() : nullptr) {
        const TLogradouro *logradouro = parametro->Logradouro.Get();
        if (const TCidade *cidade = logradouro ? logradouro->Cidade.Get() : nullptr)
            PaginaEndereco->IniciarCom(cidade->Uf, cidade->Codigo);
    }
    PaginaEndereco->Habilitar();
    // The type handler did its browsing part only while the form was not editing; it is run again
    // to set editors, captions and tags for the new state.
    ed_tipoPropertiesChange();
    barraCnae(true, false);
    barraRepresentante(true, false);
}

// Unlike a new record, an existing one also gets the situation bar, so its situation can be
// changed with a dated entry in the history.
void TFCadContribuintes::btEditarClick()
{
    TFTarvikUIBaseCadastro::btEditarClick();
    // The base may leave the form browsing; the bars then must not appear over a record that
    // cannot be changed.
    if (!editando())
        return;
    PaginaEndereco->Habilitar();
    ed_tipoPropertiesChange();
    barraSituacao(true, false);
    barraCnae(true, false);
    barraRepresentante(true, false);
}

// Once the record is saved, the CNAE and representative bars close, which also empties the
// representative editors and frees the tabs.
void TFCadContribuintes::AfterSave()
{
    TFTarvikUIBaseCadastro::AfterSave();
    barraCnae(false, false);
    barraRepresentante(false, false);
}

// Returns false only after showing a message and sending the focus back to the number. An empty
// number passes, as does a disabled editor or a focus that went to Cancelar. It is called both on
// leaving the editor and by btSalvarClick, so it must remain harmless when repeated.
bool TFCadContribuintes::ValidarCpfCnpj()
{
    if (!ed_cpf_cnpj->isEnabled() || cancelando())
        return true;
    // The mask's punctuation is dropped before any test: "123.456.789-09" becomes "12345678909",
    // and a mask with no digit typed counts as empty.
    const QString numero = TFuncoes::getSomenteNumeros(ed_cpf_cnpj->text());
    if (numero.isEmpty())
        return true;
    const auto servico = GlobalContainer().Resolve<IContribuinteService>();
    // The search for another taxpayer comes before the check digits, so a number already
    // registered gets that message even if its digits are wrong.
    if (servico->ExisteContribuinte(numero, idEditado())) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgCpfCnpjExistente);
        setarFoco(ed_cpf_cnpj);
        return false;
    }
    // Any type other than "F" is checked as a CNPJ.
    const bool cpf = tipo() == QLatin1String("F");
    if (cpf ? !TFuncoes::ValidaCPF(numero) : !TFuncoes::ValidaCNPJ(numero)) {
        Tarvik::UserInteraction().ShowMessage(
            mtError, cpf ? QStringLiteral("CPF inválido!") : QStringLiteral("CNPJ inválido!"));
        setarFoco(ed_cpf_cnpj);
        return false;
    }
    return true;
}

// Follows the same pattern as ValidarCpfCnpj, without a search in the database. The editor is
// enabled for persons only, so a company is never asked for a valid NIT/PIS.
bool TFCadContribuintes::ValidarNitPis()
{
    if (!ed_nit_pis->isEnabled() || cancelando())
        return true;
    const QString numero = TFuncoes::getSomenteNumeros(ed_nit_pis->text());
    if (numero.isEmpty() || TFuncoes::ValidaNITPIS(numero))
        return true;
    Tarvik::UserInteraction().ShowMessage(mtError, QStringLiteral("NIT/PIS inválido!"));
    setarFoco(ed_nit_pis);
    return false;
}

// The numbers are checked again here, because leaving an editor does not always run its check: a
// change of window, for instance, is not taken as leaving. The first check that fails has already
// moved the focus and shown its message, so the second is not run.
void TFCadContribuintes::btSalvarClick()
{
    if (!ValidarCpfCnpj() || !ValidarNitPis())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
    // A save that the base did not carry through leaves the form editing; the bars then stay open,
    // so the sub-lists can still be corrected.
    if (!editando()) {
        barraCnae(false, false);
        barraRepresentante(false, false);
    }
}

// Offers the consultation each time the editor is left with "S" chosen during editing; any other
// value, or none, goes by silently.
void TFCadContribuintes::ed_simplesExit()
{
    if (!editando() || ContribValorCombo(ed_simples) != QLatin1String("S"))
        return;
    if (Tarvik::UserInteraction().Question(TituloConsultaSimples, MsgConsultaSimples, Tarvik::bYes))
        UserInteraction().OpenUrl(QUrl(EnderecoConsultaSimples()));
}

// Stands for the enter and exit events of four editors: the taxpayer's number, NIT/PIS, Simples
// Nacional and the representative's number. Outside editing nothing is checked. A new editor needs
// both a branch here and installEventFilter in the constructor.
bool TFCadContribuintes::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (editando() && (AEvent->type() == QEvent::FocusIn || AEvent->type() == QEvent::FocusOut)) {
        const bool entrou = AEvent->type() == QEvent::FocusIn;
        // The cast holds because the event type was tested just above: only focus events get here.
        const auto reason = static_cast<QFocusEvent *>(AEvent)->reason();
        // The focus a message box takes or gives back is no leaving.
        const bool saiu = !entrou && !FValidando && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // A check may open a message box, which moves the focus and brings events back to this
        // filter. FValidando marks that time, so the nested loss of focus does not start a second
        // check and a second box.
        auto validar = [this](const std::function<void()> &ATeste) {
            FValidando = true;
            RunGuarded(ATeste);
            FValidando = false;
        };
        // A number cannot be typed before its type is known, since the type decides the mask. The
        // focus is sent to the type by a queued call: it runs from the event loop, after Qt has
        // finished the focus change now under way.
        if (AWatched == ed_cpf_cnpj) {
            if (entrou && ed_tipo->currentIndex() < 0)
                QMetaObject::invokeMethod(this, [this] { setarFoco(ed_tipo); }, Qt::QueuedConnection);
            else if (saiu)
                validar([this] { ValidarCpfCnpj(); });
        } else if (AWatched == ed_nit_pis && saiu) {
            validar([this] { ValidarNitPis(); });
        } else if (AWatched == ed_simples && saiu) {
            validar([this] { ed_simplesExit(); });
        } else if (AWatched == ed_representante_cpf_cnpj) {
            if (entrou && ed_representante_tipo_pessoa->currentIndex() < 0)
                QMetaObject::invokeMethod(this, [this] { ed_representante_tipo_pessoa->setFocus(); }, Qt::QueuedConnection);
            else if (saiu)
                validar([this] { ValidarCpfCnpjRepresentante(); });
        }
    }
    // The event goes on to the base in every case; the checks above watch it and never consume it.
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}

// After the bound editors are copied, a taxpayer without a situation is given the one with code
// "02". One that already has a situation keeps it; changes are made through the situation tab.
void TFCadContribuintes::FormToObject()
{
    TFTarvikUIBaseCadastro::FormToObject();
    TContribuinte &c = contribuinte();
    if (!c.Status.Get())
        c.Status = DAO()->Manager().Find<TSituacaoCadastral>(QStringLiteral("02"));
}

// Order matters in three steps: caption, mask and city first, then the bound editors, then the
// type handler. With the caption already right, the handler finds no change of kind and leaves the
// number just loaded in place. A record whose type is not "F" gets the CNPJ mask.
void TFCadContribuintes::ObjectToForm()
{
    const TContribuinte &c = contribuinte();
    // Before the bound editors: the number is shown in its type's mask, the street and district
    // are looked up in the city shown.
    const bool fisica = c.Tipo == QLatin1String("F");
    lb_cpf_cnpj->setText(fisica ? ContribRotuloCpf : ContribRotuloCnpj);
    ed_cpf_cnpj->SetEditMask(fisica ? ContribMascaraCpf : ContribMascaraCnpj);
    PaginaEndereco->MostrarCidadeDe(c.Logradouro.Get());
    TFTarvikUIBaseCadastro::ObjectToForm();
    ed_tipoPropertiesChange();
    // The vectors are filled anew from the taxpayer's collections and share the entries with them.
    // Changing a field through a vector thus changes the taxpayer itself, but adding or removing
    // has to be done on both sides.
    FCnaes.clear();
    for (std::size_t i = 0; i < c.Cnaes.size(); ++i)
        FCnaes.push_back(c.Cnaes.Shared(i));
    FRepresentantes.clear();
    for (std::size_t i = 0; i < c.Representantes.size(); ++i)
        FRepresentantes.push_back(c.Representantes.Shared(i));
    FSituacoes.clear();
    for (std::size_t i = 0; i < c.HistoricoSituacaoCadastral.size(); ++i)
        FSituacoes.push_back(c.HistoricoSituacaoCadastral.Shared(i));
    mostrarCnaes();
    mostrarRepresentantes();
    mostrarSituacoes();
}

// ---- sub-lists ---------------------------------------------------------------------------------

void TFCadContribuintes::travarAbas(bool ATravar) { PermitirMudarAba() = !ATravar; }

// Sorts the vector itself and not just the display, so that row i of the table remains entry i of
// FCnaes. Every change to the vector must be followed by this call before a row number is used
// again.
void TFCadContribuintes::mostrarCnaes()
{
    // Principal first, as the sub-grid sorts it.
    std::stable_sort(FCnaes.begin(), FCnaes.end(), [](const auto &a, const auto &b) {
        // A missing Principal counts as "not principal". The sort is stable, so the others keep
        // their order: N, S, N with names a, b, c becomes b, a, c.
        return a->Principal.value_or(QString()) == QLatin1String("S") && b->Principal.value_or(QString()) != QLatin1String("S");
    });
    // Read before the row count changes, since shrinking the table can move the current cell.
    const int atual = cdsCnae->currentRow();
    cdsCnae->setRowCount(static_cast<int>(FCnaes.size()));
    for (int i = 0; i < static_cast<int>(FCnaes.size()); ++i) {
        const auto &e = FCnaes[i];
        PreencherLinha(cdsCnae, i, {e->Cnae, e->Denominacao,
                                  e->Principal.value_or(QString()) == QLatin1String("S") ? ContribPrincipal : QString()});
    }
    // Keeps the selection at the same position within the new bounds: after the last of five rows
    // is removed, row 4 becomes 3, and with no selection (-1) the first row is chosen. An empty
    // list is skipped, as its upper bound would be -1, below the lower one.
    if (!FCnaes.empty())
        cdsCnae->setCurrentCell(std::clamp(atual, 0, static_cast<int>(FCnaes.size()) - 1), 0);
}

// The single place that opens and closes a CNAE entry: it sets visibility, the state flag, the
// buttons and the tab lock together. The flag must be set before estadosDasBarras, which derives
// the buttons from it.
void TFCadContribuintes::barraCnae(bool AVisivel, bool AEditando)
{
    // Closing the entry also drops the mark that it edits an existing one. Opening leaves the mark
    // alone, so btCnaeNovoClick clears it beforehand and btCnaeEditarClick sets it afterwards.
    FEditandoCnae = FEditandoCnae && AEditando;
    PanelCnaeBotoes->setVisible(AVisivel);
    PanelCnaeEdicao->setVisible(AVisivel && AEditando);
    FCnaeEmEdicao = AEditando;
    estadosDasBarras();
    travarAbas(AEditando);
}

// Tells whether some entry is marked "S"; an empty list and entries without a mark give false.
static bool ContribTemPrincipal(const std::vector<std::shared_ptr<TContribuinteCnae>> &ACnaes)
{
    return std::any_of(ACnaes.begin(), ACnaes.end(),
                       [](const auto &e) { return e->Principal.value_or(QString()) == QLatin1String("S"); });
}

// The buttons of the three bars as their state says (the base enables every control of the sheets).
void TFCadContribuintes::estadosDasBarras()
{
    // While an entry is open only Cancelar and Salvar work, otherwise the opposite. Editar needs a
    // current row and Excluir at least one row, so the tables must be filled before this runs.
    // Representatives and situations have no Editar.
    btCnaeNovo->setEnabled(!FCnaeEmEdicao);
    btCnaeEditar->setEnabled(!FCnaeEmEdicao && cdsCnae->currentRow() >= 0);
    btCnaeExcluir->setEnabled(!FCnaeEmEdicao && cdsCnae->rowCount() > 0);
    btCnaeCancelar->setEnabled(FCnaeEmEdicao);
    btCnaeSalvar->setEnabled(FCnaeEmEdicao);
    btRepresentanteNovo->setEnabled(!FRepresentanteEmEdicao);
    btRepresentanteExcluir->setEnabled(!FRepresentanteEmEdicao && cdsRepresentante->rowCount() > 0);
    btRepresentanteCancelar->setEnabled(FRepresentanteEmEdicao);
    btRepresentanteSalvar->setEnabled(FRepresentanteEmEdicao);
    btSituacaoCadastralNova->setEnabled(!FSituacaoEmEdicao);
    btSituacaoCadastralCancelar->setEnabled(FSituacaoEmEdicao);
    btSituacaoCadastralSalvar->setEnabled(FSituacaoEmEdicao);
}

// The principal box starts checked when no entry is principal yet, as with the first CNAE of a
// taxpayer, and unchecked otherwise.
void TFCadContribuintes::btCnaeNovoClick()
{
    FEditandoCnae = false;
    ed_cnae->clear();
    barraCnae(true, true);
    ed_cnae_principal->setChecked(!ContribTemPrincipal(FCnaes));
    ed_cnae->setFocus();
}

// Loads the selected entry into the editors without touching it; it changes only when Salvar
// copies them back. Cancelar therefore has nothing to undo.
void TFCadContribuintes::btCnaeEditarClick()
{
    const int linha = cdsCnae->currentRow();
    if (linha < 0 || linha >= static_cast<int>(FCnaes.size()))
        return;
    ed_cnae->setText(FCnaes[linha]->Cnae);
    barraCnae(true, true);
    FEditandoCnae = true;
    ed_cnae_principal->setChecked(FCnaes[linha]->Principal.value_or(QString()) == QLatin1String("S"));
    ed_cnae->setFocus();
}

void TFCadContribuintes::btCnaeCancelarClick() { barraCnae(true, false); }

void TFCadContribuintes::ed_cnae_principalClick()
{
    // The first activity of a taxpayer is always principal.
    if (!ContribTemPrincipal(FCnaes))
        ed_cnae_principal->setChecked(true);
}

// Accepts the open entry, new or existing, into the taxpayer in memory; it does not start the save
// of the record. The description label serves as the test of validity, because it has a text only
// when the lookup found the CNAE.
void TFCadContribuintes::btCnaeSalvarClick()
{
    if (lb_cnae->text().trimmed().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe um CNAE válido!"));
        ed_cnae->setFocus();
        return;
    }
    const bool principal = ed_cnae_principal->isChecked();
    std::shared_ptr<TContribuinteCnae> entrada;
    // The entry edited is taken from the current row, which the locked tabs and the disabled
    // buttons do not change by themselves; the range test covers a table without a selection.
    if (FEditandoCnae) {
        const int linha = cdsCnae->currentRow();
        if (linha < 0 || linha >= static_cast<int>(FCnaes.size()))
            return;
        entrada = FCnaes[linha];
    }
    // Saving a checked entry takes the mark from the others, so it ends up the only principal.
    // With A marked "S" and B being saved as principal, A becomes "N" and B "S". For a new entry
    // entrada is still null here, so the whole list is gone through.
    if (principal)
        for (const auto &e : FCnaes)
            if (e != entrada && e->Principal.value_or(QString()) == QLatin1String("S"))
                e->Principal = QStringLiteral("N");
    // A new entry is linked both ways, to its taxpayer and into the taxpayer's collection, and
    // also goes into the vector behind the table. All share one object, so the fields set below
    // reach each of them.
    if (!entrada) {
        entrada = std::make_shared<TContribuinteCnae>();
        entrada->Contribuinte = std::static_pointer_cast<TContribuinte>(Objeto());
        contribuinte().Cnaes.Add(entrada);
        FCnaes.push_back(entrada);
    }
    entrada->Cnae = ed_cnae->text();
    entrada->Denominacao = lb_cnae->text();
    entrada->Principal = principal ? QStringLiteral("S") : QStringLiteral("N");
    FEditandoCnae = false;
    // The table is refilled before the bar closes, because the buttons depend on its rows.
    mostrarCnaes();
    barraCnae(true, false);
}

// Asks first and removes only from the taxpayer in memory and from the list shown; a refusal
// leaves both untouched.
void TFCadContribuintes::btCnaeExcluirClick()
{
    const int linha = cdsCnae->currentRow();
    if (linha < 0 || linha >= static_cast<int>(FCnaes.size()))
        return;
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"), QStringLiteral("Excluir CNAE selecionado?"), Tarvik::bNo))
        return;
    // The collection is served first, while the vector still holds the entry: after the erase the
    // same index would mean the next entry, or none.
    contribuinte().Cnaes.Remove(FCnaes[linha].get());
    FCnaes.erase(FCnaes.begin() + linha);
    mostrarCnaes();
    barraCnae(true, false);
}

void TFCadContribuintes::mostrarRepresentantes()
{
    // Sorted by name in the vector itself, so that rows and entries keep matching; entries with
    // equal names keep their relative order.
    std::stable_sort(FRepresentantes.begin(), FRepresentantes.end(),
                     [](const auto &a, const auto &b) { return a->NomeRazaoSocial < b->NomeRazaoSocial; });
    cdsRepresentante->setRowCount(static_cast<int>(FRepresentantes.size()));
    for (int i = 0; i < static_cast<int>(FRepresentantes.size()); ++i) {
        const auto &e = FRepresentantes[i];
        PreencherLinha(cdsRepresentante, i, {e->Tipo, ContribNumeroFormatado(e->CpfCnpj), e->NomeRazaoSocial});
    }
    // A selection that already exists stays at its row; only a table without one gets its first
    // row selected.
    if (!FRepresentantes.empty() && cdsRepresentante->currentRow() < 0)
        cdsRepresentante->setCurrentCell(0, 0);
}

// Besides what barraCnae does, this empties the entry editors on both opening and closing. Whoever
// needs their values has to read them before calling it, as btRepresentanteSalvarClick does.
void TFCadContribuintes::barraRepresentante(bool AVisivel, bool AEditando)
{
    PanelRepresentanteBotoes->setVisible(AVisivel);
    PanelRepresentanteEdicao->setVisible(AVisivel && AEditando);
    FRepresentanteEmEdicao = AEditando;
    estadosDasBarras();
    ed_representante_tipo->setCurrentIndex(-1);
    ed_representante_tipo_pessoa->setCurrentIndex(-1);
    ed_representante_cpf_cnpj->clear();
    ed_representante_nome->clear();
    travarAbas(AEditando);
}

void TFCadContribuintes::btRepresentanteNovoClick()
{
    barraRepresentante(true, true);
    ed_representante_tipo->setFocus();
}

void TFCadContribuintes::btRepresentanteCancelarClick() { barraRepresentante(true, false); }

// Gives the representative's number the caption and mask of the chosen kind of person. When the
// combo is reset to -1 nothing changes, so the caption of the last entry stays until the next
// choice.
void TFCadContribuintes::ed_representante_tipo_pessoaPropertiesChange()
{
    const QString antes = lb_representante_cpf_cnpj->text();
    const bool fisica = ContribValorCombo(ed_representante_tipo_pessoa) == QLatin1String("F");
    if (ed_representante_tipo_pessoa->currentIndex() >= 0) {
        lb_representante_cpf_cnpj->setText(fisica ? ContribRotuloCpf : ContribRotuloCnpj);
        ed_representante_cpf_cnpj->SetEditMask(fisica ? ContribMascaraCpf : ContribMascaraCnpj);
    }
    // Digits typed for a CPF make no sense under a CNPJ mask, so a change of kind empties the
    // editor; choosing the same kind again keeps them.
    if (antes != lb_representante_cpf_cnpj->text())
        ed_representante_cpf_cnpj->clear();
}

// Checks only the digits of the number. Unlike the taxpayer's own number, it is not searched for
// among the registered taxpayers, so the same person may represent several of them.
bool TFCadContribuintes::ValidarCpfCnpjRepresentante()
{
    const QString numero = TFuncoes::getSomenteNumeros(ed_representante_cpf_cnpj->text());
    if (!ed_representante_cpf_cnpj->isEnabled() || cancelando() || numero.isEmpty())
        return true;
    const bool cpf = ContribValorCombo(ed_representante_tipo_pessoa) == QLatin1String("F");
    if (cpf ? TFuncoes::ValidaCPF(numero) : TFuncoes::ValidaCNPJ(numero))
        return true;
    Tarvik::UserInteraction().ShowMessage(
        mtError, cpf ? QStringLiteral("CPF inválido!") : QStringLiteral("CNPJ inválido!"));
    ed_representante_cpf_cnpj->setFocus();
    return false;
}

void TFCadContribuintes::btRepresentanteSalvarClick()
{
    const QString numero = TFuncoes::getSomenteNumeros(ed_representante_cpf_cnpj->text());
    // Looks for the first editor left unfilled, in the order they appear on the panel. The number
    // is judged by its digits, so an empty mask with its punctuation counts as missing. One
    // message serves for all; the focus shows which editor is meant.
    QWidget *faltando = nullptr;
    if (ed_representante_tipo->currentIndex() < 0)
        faltando = ed_representante_tipo;
    else if (ed_representante_tipo_pessoa->currentIndex() < 0)
        faltando = ed_representante_tipo_pessoa;
    else if (numero.isEmpty())
        faltando = ed_representante_cpf_cnpj;
    else if (ed_representante_nome->text().trimmed().isEmpty())
        faltando = ed_representante_nome;
    if (faltando) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe um Representante válido!"));
        faltando->setFocus();
        return;
    }
    // Each acceptance creates a new entry, since representatives are added or removed but not
    // edited. The number is stored as bare digits, which is the form ContribNumeroFormatado
    // expects when the table is filled.
    auto entrada = std::make_shared<TContribuinteRepresentante>();
    entrada->CpfCnpj = numero;
    entrada->NomeRazaoSocial = ed_representante_nome->text().trimmed();
    entrada->Tipo = ContribValorCombo(ed_representante_tipo);
    entrada->Contribuinte = std::static_pointer_cast<TContribuinte>(Objeto());
    contribuinte().Representantes.Add(entrada);
    // Appended at the end; mostrarRepresentantes then sorts it into its place by name.
    FRepresentantes.push_back(entrada);
    mostrarRepresentantes();
    barraRepresentante(true, false);
}

// Works like the removal of a CNAE: the row number is checked against the vector, the user
// confirms, and the entry leaves the taxpayer's collection before the vector.
void TFCadContribuintes::btRepresentanteExcluirClick()
{
    const int linha = cdsRepresentante->currentRow();
    if (linha < 0 || linha >= static_cast<int>(FRepresentantes.size()))
        return;
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"), QStringLiteral("Excluir Representante selecionado?"), Tarvik::bNo))
        return;
    contribuinte().Representantes.Remove(FRepresentantes[linha].get());
    FRepresentantes.erase(FRepresentantes.begin() + linha);
    mostrarRepresentantes();
    barraRepresentante(true, false);
}

// Shows the history in the order of the vector, without sorting. An entry whose situation or
// reason is missing still gets its row, with those cells empty.
void TFCadContribuintes::mostrarSituacoes()
{
    cdsSituacaoCadastral->setRowCount(static_cast<int>(FSituacoes.size()));
    for (int i = 0; i < static_cast<int>(FSituacoes.size()); ++i) {
        const auto &e = FSituacoes[i];
        const TSituacaoCadastral *s = e->Situacao.Get();
        const TMotivoSituacaoCadastral *m = e->MotivoSituacao.Get();
        PreencherLinha(cdsSituacaoCadastral, i,
                     {e->Data.toString(QStringLiteral("dd/MM/yyyy")), s ? s->Codigo : QString(), s ? s->Descricao : QString(),
                      m ? m->Codigo : QString(), m ? m->Descricao : QString(), e->Observacao});
    }
    if (!FSituacoes.empty())
        cdsSituacaoCadastral->setCurrentCell(0, 0);
}

// Does not touch the editors, unlike barraRepresentante: btSituacaoCadastralNovaClick empties them
// itself after opening the panel.
void TFCadContribuintes::barraSituacao(bool AVisivel, bool AEditando)
{
    PanelSituacaoBotoes->setVisible(AVisivel);
    PanelSituacaoEdicao->setVisible(AVisivel && AEditando);
    FSituacaoEmEdicao = AEditando;
    estadosDasBarras();
    travarAbas(AEditando);
}

void TFCadContribuintes::btSituacaoCadastralNovaClick()
{
    // Remembered before the panel opens, so that cancelling can give the taxpayer back exactly
    // this situation, including none at all.
    FStatusAntesDaEntrada = contribuinte().Status.TargetEntity();
    barraSituacao(true, true);
    ed_situacao_cadastral->clear();
    ed_motivo_situacao_cadastral->clear();
    ed_situacao_cadastral_observacao->clear();
    ed_situacao_cadastral->setFocus();
}

void TFCadContribuintes::btSituacaoCadastralCancelarClick()
{
    // The situation lookup is bound to the taxpayer's situation: a cancelled entry leaves it as it was.
    barraSituacao(true, false);
    contribuinte().Status.SetTargetEntity(FStatusAntesDaEntrada);
    FStatusAntesDaEntrada.reset();
}

// Records a change of situation: a dated entry in the history and the taxpayer's current situation
// are set together, in memory, and reach the database with the save of the record.
void TFCadContribuintes::btSituacaoCadastralSalvarClick()
{
    // The order of the array is the order in which missing values are reported. Here the
    // observation is mandatory too, not only the two lookups.
    const QPair<QWidget *, QString> exigidos[] = {
        {ed_situacao_cadastral, QStringLiteral("Informe uma situação cadastral válida!")},
        {ed_motivo_situacao_cadastral, QStringLiteral("Informe um motivo válido!")},
        {ed_situacao_cadastral_observacao, QStringLiteral("Informe uma observação válida!")}};
    for (const auto &exigido : exigidos) {
        // The cast is unchecked, so only editors derived from QLineEdit may be put in the array.
        if (static_cast<QLineEdit *>(exigido.first)->text().trimmed().isEmpty()) {
            Tarvik::UserInteraction().ShowMessage(mtInformation, exigido.second);
            exigido.first->setFocus();
            return;
        }
    }
    auto &manager = DAO()->Manager();
    auto situacao = manager.Find<TSituacaoCadastral>(ed_situacao_cadastral->text().trimmed());
    auto entrada = std::make_shared<TContribuinteSituacaoCadastral>();
    // The workstation's own day, as the office records it.
    entrada->Data = QDate::currentDate();
    // The same object is used for the history entry and, below, for the taxpayer's current
    // situation, so the two agree.
    entrada->Situacao = situacao;
    entrada->MotivoSituacao = manager.Find<TMotivoSituacaoCadastral>(ed_motivo_situacao_cadastral->text().trimmed());
    entrada->Observacao = ed_situacao_cadastral_observacao->text();
    contribuinte().Status = situacao;
    contribuinte().HistoricoSituacaoCadastral.Add(entrada);
    // The entry was accepted, so the remembered situation is no longer needed and must not be
    // restored.
    FStatusAntesDaEntrada.reset();
    // Put at the front, so the newest change appears in the first row, which mostrarSituacoes then
    // selects.
    FSituacoes.insert(FSituacoes.begin(), entrada);
    mostrarSituacoes();
    barraSituacao(true, false);
}
