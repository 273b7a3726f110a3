/*
 * Builds and drives the registration form of a business permit: dates, type, taxpayer, CNAE lines,
 * remarks, opening hours and taxes. The record holds the CNAE lines, while the tax lines live in
 * FCalculo until FormToObject writes them to the record. Field changes reach AtualizarCalculo or
 * RecalcularImpostos, which copy the form into FCalculo through sincronizar, compute, and redraw
 * the tax table. FCalculoAtivo must be off while a record is loaded or cleared, since setting a
 * field by code fires the same handlers as typing. Saving goes through ValidarAlvara, then the
 * base class.
 */
#include "UFCadAlvara.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.GridFilter.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "UFCadContribuintes.h"
#include "UFCadTICNAE.h"
#include "UFCadTipoAlvara.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UStringUtils.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// Text of the third CNAE column for the principal line. It is for display only: the record marks
// that line with "S" in Principal.
const QString AlvaraPrincipal = QStringLiteral("PRINCIPAL");

} // namespace

// Builds the list grid first, then the panels from top to bottom, then the lookups, and connects
// the signals last, so none of the handlers connected here can run on a half-built form. FCalculo
// is set in the initialiser list because gbImpostos is given it further down.
TFCadAlvara::TFCadAlvara(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de Alvará"), AParent), FCalculo(AlvaraConsultasDosServicos())
{
    setObjectName(QStringLiteral("FCadAlvara"));
    // The left joins keep a permit in the list even when its taxpayer or type row is missing;
    // those two columns are then null.
    SetSQLQuery(QStringLiteral("select a.id_alvara, a.data_lancamento, a.data_vencimento, a.status, a.id_contribuinte, "
                               "c.nome as contribuinte_nome, t.descricao as tipo_descricao, a.valor_total_receitas "
                               "from tb_alvara a "
                               "left join tb_contribuinte c on c.id_contribuinte = a.id_contribuinte "
                               "left join tb_alvara_tipo t on t.id_tipo_alvara = a.id_tipo_alvara"));
    // The column names are the upper-case names or aliases of the query above, such as
    // contribuinte_nome for CONTRIBUINTE_NOME. A new column needs both its field in the select and
    // its line here.
    Coluna(QStringLiteral("ID_ALVARA"), QStringLiteral("NÚMERO"), 80, TFieldKind::fkInteger);
    Coluna(QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("EMISSÃO"), 90, TFieldKind::fkDate);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), 105, TFieldKind::fkDate);
    Coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), 75);
    Coluna(QStringLiteral("CONTRIBUINTE_NOME"), QStringLiteral("CONTRIBUINTE"), 280);
    Coluna(QStringLiteral("TIPO_DESCRICAO"), QStringLiteral("TIPO"), 220);
    Coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("VALOR"), 90, TFieldKind::fkNumeric, QStringLiteral("#,0.00"));
    // Descending order puts the highest permit numbers at the top of the list.
    AddOrder(QStringLiteral("viewID_ALVARA"), odDescending);

    SetAlturaCadastro(640);
    PageControlCadastro->setTabText(0, QStringLiteral("Alvará"));
    auto *principal = new QVBoxLayout(TabSheet1);
    principal->setContentsMargins(4, 4, 4, 4);

    // Dates, type and base.
    auto *topo = new QHBoxLayout;
    auto *datas = new QFormLayout;
    auto *tipoBase = new QFormLayout;
    datas->setVerticalSpacing(3);
    tipoBase->setVerticalSpacing(3);
    topo->addLayout(datas);
    topo->addSpacing(16);
    topo->addLayout(tipoBase, 1);
    principal->addLayout(topo);
    ed_data_emissao = Campo<&TAlvara::DataLancamento, TDateEdit>("ed_data_emissao", datas, QStringLiteral("Data Emissão.:"));
    ed_data_vencimento =
        Campo<&TAlvara::DataVencimento, TDateEdit>("ed_data_vencimento", datas, QStringLiteral("Data Vencimento:"));
    ed_data_inicio = Campo<&TAlvara::DataInicio, TDateEdit>("ed_data_inicio", datas, QStringLiteral("Data Início:"));
    ed_data_fim = Campo<&TAlvara::DataFim, TDateEdit>("ed_data_fim", datas, QStringLiteral("Data Fim:"));
    for (TDateEdit *d : {ed_data_emissao, ed_data_vencimento, ed_data_inicio, ed_data_fim}) {
        SetTag(d, 1);
        d->setMaximumWidth(110);
    }
    const TCampoBusca tipo = CampoBusca(tipoBase, "ed_tipo_alvara", QStringLiteral("Tipo Alvará..:"), "lb_tipo_alvara", 7);
    ed_tipo_alvara = tipo.Edit;
    lb_tipo_alvara = tipo.Descricao;
    SetTag(ed_tipo_alvara, 1);
    VincularComLargura(ed_tipo_alvara, [&] { Bind<&TAlvara::TipoAlvara>(ed_tipo_alvara); });
    ed_valor_base_calculo = Campo<&TAlvara::BaseCalculo, TCurrencyEdit>("ed_valor_base_calculo", tipoBase,
                                                                          QStringLiteral("Base de Cálculo:"));
    SetTag(ed_valor_base_calculo, 1);
    ed_valor_base_calculo->setMaximumWidth(140);

    // Taxpayer.
    gbContribuinte = new QGroupBox(QStringLiteral("Contribuinte"), TabSheet1);
    auto *contrib = new QGridLayout(gbContribuinte);
    contrib->setVerticalSpacing(2);
    auto *formContrib = new QFormLayout;
    contrib->addLayout(formContrib, 0, 0, 1, 4);
    const TCampoBusca contribuinte = CampoBusca(formContrib, "ed_contribuinte", QStringLiteral("Código...:"), "lb_contribuinte", 7);
    ed_contribuinte = contribuinte.Edit;
    lb_contribuinte = contribuinte.Descricao;
    SetTag(ed_contribuinte, 1);
    VincularComLargura(ed_contribuinte, [&] { Bind<&TAlvara::Contribuinte>(ed_contribuinte); });
    // Adds a caption and, in the next column, an empty label for its value. Captions go in columns
    // 0 and 2, so values land in 1 and 3, the two columns stretched below. The value labels are
    // read-only, but their text can be selected and copied.
    const auto rotulo = [&](const QString &ACaption, int ALinha, int AColuna) {
        contrib->addWidget(new QLabel(ACaption, gbContribuinte), ALinha, AColuna);
        auto *valor = new QLabel(gbContribuinte);
        valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
        contrib->addWidget(valor, ALinha, AColuna + 1);
        return valor;
    };
    lb_cpf_cnpj = rotulo(QStringLiteral("CPF/CNPJ.:"), 1, 0);
    lb_insc_munic = rotulo(QStringLiteral("Insc. Munic.:"), 1, 2);
    lb_endereco = rotulo(QStringLiteral("Endereço.:"), 2, 0);
    lb_insc_estad = rotulo(QStringLiteral("Insc. Estad.:"), 2, 2);
    lb_bairro = rotulo(QStringLiteral("Bairro:"), 3, 0);
    lb_cidade = rotulo(QStringLiteral("Cidade:"), 3, 2);
    contrib->setColumnStretch(1, 2);
    contrib->setColumnStretch(3, 1);
    principal->addWidget(gbContribuinte);

    // Details: CNAE lines, remarks, opening hours.
    pcDetalhes = new QTabWidget(TabSheet1);
    TabAtividades = new QWidget;
    pcDetalhes->addTab(TabAtividades, QStringLiteral("Atividades Autorizadas"));
    auto *atividades = new QVBoxLayout(TabAtividades);
    atividades->setContentsMargins(2, 2, 2, 2);
    // Holds two pages that the other methods address by number: 0 is the list and 1 is the editor
    // of a new line. The order of the two addWidget calls therefore matters, also to
    // ValidarAlvara, which takes page 1 as a line still being typed.
    pcCnaes = new QStackedWidget(TabAtividades);
    atividades->addWidget(pcCnaes);
    auto *paginaCnaes = new QWidget;
    auto *listaCnaes = new QVBoxLayout(paginaCnaes);
    listaCnaes->setContentsMargins(0, 0, 0, 0);
    auto *barraCnae = new QHBoxLayout;
    spdAdicionarCNAE = BotaoDaBarra(barraCnae, QStringLiteral("Adicionar CNAE"));
    spdDefinirPrincipal = BotaoDaBarra(barraCnae, QStringLiteral("Definir como CNAE principal"));
    spdRemoverCNAE = BotaoDaBarra(barraCnae, QStringLiteral("Remover CNAE"));
    barraCnae->addStretch(1);
    listaCnaes->addLayout(barraCnae);
    cdsCnaes = TabelaDeLinhas(paginaCnaes, {QStringLiteral("CNAE"), QStringLiteral("DENOMINAÇÃO"), QStringLiteral("PRINCIPAL")});
    cdsCnaes->setColumnWidth(0, 90);
    cdsCnaes->setColumnWidth(1, 480);
    cdsCnaes->setMinimumHeight(90);
    listaCnaes->addWidget(cdsCnaes);
    pcCnaes->addWidget(paginaCnaes);
    auto *paginaCnae = new QWidget;
    auto *editorCnae = new QFormLayout(paginaCnae);
    const TCampoBusca cnae = CampoBusca(editorCnae, "ed_cnae", QStringLiteral("CNAE:"), "lb_cnae", 9);
    ed_cnae = cnae.Edit;
    lb_cnae = cnae.Descricao;
    // The subclass is typed as printed, with its hyphen and slash.
    ed_cnae->setValidator(nullptr);
    ck_cnae_principal = new QCheckBox(QStringLiteral("CNAE Principal"), paginaCnae);
    editorCnae->addRow(QString(), ck_cnae_principal);
    auto *barraEditorCnae = new QHBoxLayout;
    btAdicionarCnaeOK = BotaoDaBarra(barraEditorCnae, QStringLiteral("OK"));
    btAdicionarCnaeCancelar = BotaoDaBarra(barraEditorCnae, QStringLiteral("Cancelar"));
    barraEditorCnae->addStretch(1);
    editorCnae->addRow(QString(), barraEditorCnae);
    pcCnaes->addWidget(paginaCnae);

    TabObservacoes = new QWidget;
    pcDetalhes->addTab(TabObservacoes, QStringLiteral("Observações"));
    auto *obs = new QVBoxLayout(TabObservacoes);
    obs->setContentsMargins(2, 2, 2, 2);
    ed_observacao = new QPlainTextEdit(TabObservacoes);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    Bind<&TAlvara::Observacao>(ed_observacao);
    obs->addWidget(ed_observacao);

    TabHorario = new QWidget;
    pcDetalhes->addTab(TabHorario, QStringLiteral("Horário de Funcionamento"));
    auto *grade = new QGridLayout(TabHorario);
    grade->setHorizontalSpacing(6);
    // Each period owns two consecutive editors of a row, start and end: indexes 0 and 1 for the
    // morning, 2 and 3 for the afternoon, 4 and 5 for the evening. Its heading spans three grid
    // columns: start, the "a" between them, and end.
    const QStringList periodos = {QStringLiteral("Manhã"), QStringLiteral("Tarde"), QStringLiteral("Noite")};
    for (int p = 0; p < 3; ++p) {
        auto *cabecalho = new QLabel(periodos.at(p), TabHorario);
        cabecalho->setAlignment(Qt::AlignCenter);
        grade->addWidget(cabecalho, 0, 1 + p * 3, 1, 3);
    }
    // Creates the six time editors of one day row and stores them by index. For i = 3 the period
    // is 3 / 2 = 1 and the column 1 + 1 * 3 + 2 = 6; its partner i = 2 sits in column 4 and adds
    // the "a" in column 5. Object names count from 1, so index 0 becomes "ed_horario_semana_1".
    const auto linhaHorario = [&](int ALinha, const QString &ARotulo, const char *APrefixo,
                                  std::array<TMaskEdit *, 6> &AEditores) {
        grade->addWidget(new QLabel(ARotulo, TabHorario), ALinha, 0);
        for (int i = 0; i < 6; ++i) {
            auto *e = new TMaskEdit(TabHorario);
            e->setObjectName(QLatin1String(APrefixo) + QString::number(i + 1));
            e->SetEditMask(QStringLiteral("99:99;1;_"));
            e->setMaximumWidth(60);
            AEditores[static_cast<std::size_t>(i)] = e;
            const int periodo = i / 2;
            const int coluna = 1 + periodo * 3 + (i % 2 == 0 ? 0 : 2);
            grade->addWidget(e, ALinha, coluna);
            if (i % 2 == 0) {
                auto *a = new QLabel(QStringLiteral("a"), TabHorario);
                a->setAlignment(Qt::AlignCenter);
                grade->addWidget(a, ALinha, coluna + 1);
            }
        }
    };
    linhaHorario(1, QStringLiteral("Dias Úteis:"), "ed_horario_semana_", ed_horario_semana);
    linhaHorario(2, QStringLiteral("Sábado:"), "ed_horario_sabado_", ed_horario_sabado);
    linhaHorario(3, QStringLiteral("Domingo:"), "ed_horario_domingo_", ed_horario_domingo);
    // The editors fill columns 0 to 9 and rows 0 to 3. Stretching the empty column 10 and row 4
    // gives them the spare space and keeps the grid packed at the top left.
    grade->setColumnStretch(10, 1);
    grade->setRowStretch(4, 1);
    principal->addWidget(pcDetalhes, 1);

    // Taxes and fees.
    gbImpostos = new TEditorImpostos(TEditorImpostos::TAparencia::Alvara(), FCalculo, TabSheet1);
    principal->addWidget(gbImpostos, 1);
    gbImpostos->AoConfirmar = [this](int32_t AIdReceita, const QString &ATipo, double AValor) {
        // The editor page closes whether the line is written or refused.
        gbImpostos->MostrarGrade();
        // The calculation sees only what sincronizar copies, so the confirmed line would otherwise
        // be computed with the base, dates and status of the previous run.
        sincronizar();
        FCalculo.CalcularImposto(AIdReceita, ATipo, AValor);
    };

    RegistrarButtonEdits();

    // Turns a member function into a slot that runs inside RunGuarded instead of directly in Qt's
    // signal dispatch. The method pointer is captured by value because the returned lambda lives
    // on after the constructor ends.
    const auto guardado = [this](void (TFCadAlvara::*AMetodo)()) {
        return [this, AMetodo] { RunGuarded([this, AMetodo] { (this->*AMetodo)(); }); };
    };
    connect(spdAdicionarCNAE, &QPushButton::clicked, this, guardado(&TFCadAlvara::spdAdicionarCNAEClick));
    connect(spdDefinirPrincipal, &QPushButton::clicked, this, guardado(&TFCadAlvara::MenuDefinirComoPrincipalClick));
    connect(spdRemoverCNAE, &QPushButton::clicked, this, guardado(&TFCadAlvara::spdRemoverCNAEClick));
    connect(btAdicionarCnaeOK, &QPushButton::clicked, this, guardado(&TFCadAlvara::btAdicionarCnaeOKClick));
    connect(btAdicionarCnaeCancelar, &QPushButton::clicked, this, guardado(&TFCadAlvara::btAdicionarCnaeCancelarClick));
    connect(ed_valor_base_calculo, &QLineEdit::textChanged, this, guardado(&TFCadAlvara::ed_valor_base_calculoPropertiesChange));
    connect(ed_data_emissao, &QLineEdit::editingFinished, this, guardado(&TFCadAlvara::ed_data_emissaoExit));
    // QLineEdit has a signal for the end of editing but none for gaining the focus, so the
    // correction of the due date on entry hangs on an event filter.
    ed_data_vencimento->installEventFilter(this);
}

// The child widgets are deleted only later, by the Qt base destructor, when the members of this
// class are already gone. Here both still exist, so the connections from every descendant to this
// form can be cut and the filter removed.
TFCadAlvara::~TFCadAlvara()
{
    // Editors losing the focus while the base form tears them down must not reach this part.
    for (QObject *filho : findChildren<QObject *>())
        QObject::disconnect(filho, nullptr, this, nullptr);
    ed_data_vencimento->removeEventFilter(this);
}

// Dereferences the current record without a test and casts it unchecked, so it may be called only
// while the form holds a TAlvara. Code that can run without a record tests Objeto() first, as
// sincronizar and CarregarCnaes do.
TAlvara &TFCadAlvara::alvara() const { return static_cast<TAlvara &>(*Objeto()); }

bool TFCadAlvara::inserindo() { return Logica().State() == insert; }

bool TFCadAlvara::visualizando() const { return Modo().testFlag(modoVisualizacao); }

// Ties each code editor to its description label, its search form and its messages. A new type or
// taxpayer recalculates the taxes through a callback. The CNAE lookup is keyed by Subclasse and
// has no callback, because its result enters the record only in btAdicionarCnaeOKClick.
void TFCadAlvara::RegistrarButtonEdits()
{
    auto *manager = TButtonEditManager::GetInstance().get();
    const TModo buscaComBotoes = TModo(modoBusca | pnlGrid | pnlBotoes | btnNovoVisible | btnNovoEnabled | btnEditarVisible |
                                       btnCancelarVisible | btnCancelarEnabled | btnDeletarVisible | btnSalvarVisible |
                                       btnSalvarEnabled | btnImprimirVisible | btnImprimirEnabled);
    manager->RegistrarButtonEdit<TAlvaraTipo, TFCadTipoAlvara>(
        ed_tipo_alvara, lb_tipo_alvara, true, buscaComBotoes, QStringLiteral("Escolha o Tipo do Alvará"),
        QStringLiteral("Tipo de Alvará não encontrado!"), QString(), QStringLiteral("Descricao"), {},
        [this](const std::shared_ptr<TEntity> &, bool) { AtualizarCalculo(); });
    manager->RegistrarButtonEdit<TContribuinte, TFCadContribuintes>(
        ed_contribuinte, lb_contribuinte, true, buscaComBotoes, QStringLiteral("Escolha o Contribuinte"),
        QStringLiteral("Contribuinte não encontrado!"), QString(), QStringLiteral("Nome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            // Cleared before the lookup result is examined, so a code that was not found, or a
            // taxpayer with no street or district, does not keep the details of the previous one.
            LimparContribuinte();
            RecalcularImpostos();
            auto *c = AEncontrou ? dynamic_cast<TContribuinte *>(AObjeto.get()) : nullptr;
            if (c) {
                // The taxpayer's CNAEs are copied only into a permit that has none. Lines already
                // in the permit survive a change of taxpayer, and a permit opened for viewing is
                // not modified.
                if (Objeto() && alvara().Cnaes.empty() && !visualizando()) {
                    TAlvaraCnaes::CopiarCnaesContribuinte(alvara(), *c);
                    CarregarCnaes();
                }
                // Only type "F" is formatted as a CPF; any other value, an empty one included, is
                // formatted as a CNPJ.
                lb_cpf_cnpj->setText(c->Tipo == QLatin1String("F") ? TFormatador::CPF(c->CpfCnpj) : TFormatador::CNPJ(c->CpfCnpj));
                lb_insc_munic->setText(c->InscricaoMunicipal.value_or(QString()));
                lb_insc_estad->setText(c->InscricaoEstadual.value_or(QString()));
                // Street type "Rua", street "Central" and number "10" give "Rua Central, 10. ".
                // The city is reached through the street, so a taxpayer without a street shows
                // neither address nor city, while the district comes from the taxpayer itself and
                // is still shown.
                if (const TLogradouro *l = c->Logradouro.Get()) {
                    const TLogradouroTipo *t = l->LogradouroTipo.Get();
                    lb_endereco->setText((t ? t->Descricao : QString()) + QLatin1Char(' ') + l->Descricao +
                                         QStringLiteral(", ") + c->EnderecoNumero + QStringLiteral(". "));
                    if (const TCidade *cidade = l->Cidade.Get())
                        lb_cidade->setText(cidade->Descricao + QLatin1Char('-') + cidade->Uf);
                }
                if (const TBairro *b = c->Bairro.Get())
                    lb_bairro->setText(b->Descricao);
            }
            // Runs for a code that was not found as well, because the calculation also depends on
            // whether a taxpayer is informed.
            AtualizarCalculo();
        });
    manager->RegistrarButtonEdit<TCnae, TFCadTICNAE>(ed_cnae, lb_cnae, true, ModoSomenteBuscaLista,
                                                     QStringLiteral("Escolha o CNAE"), QStringLiteral("CNAE não encontrado!"),
                                                     QStringLiteral("Subclasse"), QStringLiteral("Denominacao"));
}

// Copies into FCalculo the form values it works from. FCalculo does not read the widgets, so this
// must come before each computation, and a new input of the calculation has to be added here.
// Without a record the status passed is empty.
void TFCadAlvara::sincronizar()
{
    // Recalculated at every key: an amount still being typed ("9." of "9.999,75") keeps the base.
    if (const std::optional<double> base = ed_valor_base_calculo->TryValue())
        FCalculo.Base = *base;
    FCalculo.DataEmissao = ed_data_emissao->Date();
    FCalculo.Inserindo = inserindo();
    FCalculo.Status = Objeto() ? alvara().Status.value_or(QString()) : QString();
    // These two flags tell only that some code was typed, not that the lookup found it.
    FCalculo.TipoInformado = !ed_tipo_alvara->text().trimmed().isEmpty();
    FCalculo.ContribuinteInformado = !ed_contribuinte->text().trimmed().isEmpty();
}

// Recomputes the tax lines from the current form and redraws them; does nothing while
// FCalculoAtivo is off. A refusal ends here as a message and is not passed on, so a caller such as
// CarregarDuplicacao still carries out its remaining steps.
void TFCadAlvara::AtualizarCalculo()
{
    if (!FCalculoAtivo)
        return;
    sincronizar();
    try {
        FCalculo.AtualizarCalculo();
    } catch (const ERecusa &e) {
        // The lines recomputed before the refusal are shown with it.
        mostrarImpostos();
        Tarvik::UserInteraction().ShowMessage(TipoDeCaixa(e.Tipo()), e.Message());
        return;
    }
    mostrarImpostos();
}

// Same sequence as AtualizarCalculo, with the other computation of FCalculo, but without a catch:
// a refusal raised here goes on to the caller.
void TFCadAlvara::RecalcularImpostos()
{
    if (!FCalculoAtivo)
        return;
    sincronizar();
    FCalculo.RecalcularImpostos();
    mostrarImpostos();
}

void TFCadAlvara::mostrarImpostos()
{
    gbImpostos->Mostrar();
    // After a recalculation the table stands on its first line.
    if (gbImpostos->cdsImpostos->rowCount() > 0)
        gbImpostos->cdsImpostos->selectRow(0);
}

// Redraws the CNAE table from the record. The table is only a view: changes are made to the Cnaes
// of the permit and shown by calling this again. Setting zero rows first drops the old cells and
// the selection, and leaves the table empty when there is no record.
void TFCadAlvara::CarregarCnaes()
{
    cdsCnaes->setRowCount(0);
    if (!Objeto())
        return;
    int r = 0;
    cdsCnaes->setRowCount(static_cast<int>(alvara().Cnaes.size()));
    for (const TAlvaraCnae *c : alvara().Cnaes)
        PreencherLinha(cdsCnaes, r++, {c->Cnae, c->Descricao, c->Principal == QLatin1String("S") ? AlvaraPrincipal : QString()});
}

// Reads the three day rows in the order working days, Saturday, Sunday. An empty editor still adds
// an entry, so each list has six items and index 2 remains the start of the afternoon whatever is
// left blank.
THorariosAlvara TFCadAlvara::horarios() const
{
    const auto ler = [](const std::array<TMaskEdit *, 6> &AEditores) {
        QStringList textos;
        for (TMaskEdit *e : AEditores)
            textos << TFuncoes::getSomenteNumeros(e->text());
        return textos;
    };
    return {ler(ed_horario_semana), ler(ed_horario_sabado), ler(ed_horario_domingo)};
}

// Fills the time editors from the stored hours. A list with fewer than six entries blanks the
// rest, so no hour of the previous record stays on screen. The colon is removed because the mask
// supplies it: "08:30" is set as "0830".
void TFCadAlvara::CarregarHorarios(const TAlvara &AAlvara)
{
    const THorariosAlvara h = THorariosAlvara::Ler(AAlvara);
    const auto mostrar = [](const std::array<TMaskEdit *, 6> &AEditores, const QStringList &AHoras) {
        for (int i = 0; i < 6; ++i) {
            const QString hora = i < AHoras.size() ? AHoras.at(i) : QString();
            AEditores[static_cast<std::size_t>(i)]->setText(QString(hora).remove(QLatin1Char(':')));
        }
    };
    mostrar(ed_horario_semana, h.Semana);
    mostrar(ed_horario_sabado, h.Sabado);
    mostrar(ed_horario_domingo, h.Domingo);
}

void TFCadAlvara::LimparContribuinte()
{
    for (QLabel *l : {lb_cpf_cnpj, lb_endereco, lb_insc_munic, lb_insc_estad, lb_bairro, lb_cidade})
        l->clear();
}

void TFCadAlvara::mostrarDatas(const TDatasAlvara &ADatas)
{
    ed_data_emissao->SetDate(ADatas.Emissao);
    ed_data_vencimento->SetDate(ADatas.Vencimento);
    ed_data_inicio->SetDate(ADatas.Inicio);
    ed_data_fim->SetDate(ADatas.Fim);
}

void TFCadAlvara::LimparCampos()
{
    TFTarvikUIBaseCadastro::LimparCampos();
    // gbImpostos is created after the labels, table and pages used below, so testing it alone
    // tells whether they all exist. HabilitarCampos relies on the same test.
    if (!gbImpostos)
        return;
    LimparContribuinte();
    cdsCnaes->setRowCount(0);
    pcCnaes->setCurrentIndex(0);
    gbImpostos->MostrarGrade();
}

// The base class clears the fields with the calculation off, as each change would otherwise
// compute on a mix of old and new values. The lines left in FCalculo by the previous record are
// then replaced by those of the fresh one before the calculation is turned on again.
void TFCadAlvara::btNovoClick()
{
    FCalculoAtivo = false;
    TFTarvikUIBaseCadastro::btNovoClick();
    FCalculo.CarregarImpostos(alvara()); // a fresh record: no lines
    FCalculoAtivo = true;
    mostrarImpostos();
    CarregarCnaes();
    pcDetalhes->setCurrentWidget(TabAtividades);
    // A non-zero id means the new permit starts as a duplicate. CarregarDuplicacao sets the dates
    // itself, so the default ones below are skipped.
    if (id_alvara_para_duplicar != 0) {
        CarregarDuplicacao(id_alvara_para_duplicar);
        return;
    }
    mostrarDatas(TDatasAlvara::Novo(TFuncoes::getDataCliente()));
    ed_data_emissao->setFocus();
}

// Fills the new record by entering the source's values in the form, as a user would. Type,
// taxpayer, remarks, base and opening hours come from the source, while the dates start afresh and
// the taxes are computed again. The CNAE lines are not read from the source: the taxpayer callback
// supplies them from the taxpayer when the permit has none.
void TFCadAlvara::CarregarDuplicacao(int32_t AIdAlvara)
{
    const std::shared_ptr<TAlvara> origem = DAO()->Manager().Find<TAlvara>(QVariant(AIdAlvara));
    if (!origem)
        return;
    FCalculoAtivo = false;
    mostrarDatas(TDatasAlvara::Novo(TFuncoes::getDataCliente()));
    FCalculoAtivo = true;
    ed_tipo_alvara->setText(origem->TipoAlvara.Get() ? QString::number(origem->TipoAlvara->IdTipoAlvara) : QString());
    ed_contribuinte->setText(origem->Contribuinte.Get() ? QString::number(origem->Contribuinte->IdContribuinte) : QString());
    ed_observacao->setPlainText(origem->Observacao.value_or(QString()));
    // Setting or clearing the base fires textChanged, which leads to AtualizarCalculo. With the
    // calculation off, the single explicit call below does the work once, on the complete set of
    // values.
    FCalculoAtivo = false;
    if (origem->BaseCalculo)
        ed_valor_base_calculo->SetValue(*origem->BaseCalculo);
    else
        ed_valor_base_calculo->clear();
    FCalculoAtivo = true;
    AtualizarCalculo();
    CarregarHorarios(*origem);
}

void TFCadAlvara::ed_valor_base_calculoPropertiesChange() { AtualizarCalculo(); }

// Leaving the issue date reruns RecalcularImpostos in every case, but AtualizarCalculo only for a
// valid date after 1 January 2008. That day itself is excluded; 2 January 2008 is the first to run
// both.
void TFCadAlvara::ed_data_emissaoExit()
{
    RecalcularImpostos();
    if (ed_data_emissao->Date().isValid() && ed_data_emissao->Date() > QDate(2008, 1, 1))
        AtualizarCalculo();
}

// On entering the due date, one that lies before the issue date is raised to it: issued on the
// 10th and due on the 5th becomes due on the 10th. If either date is empty or invalid, nothing
// changes.
void TFCadAlvara::ed_data_vencimentoEnter()
{
    const QDate emissao = ed_data_emissao->Date();
    const QDate vencimento = ed_data_vencimento->Date();
    if (emissao.isValid() && vencimento.isValid() && vencimento < emissao)
        ed_data_vencimento->SetDate(emissao);
}

bool TFCadAlvara::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == ed_data_vencimento && AEvent->type() == QEvent::FocusIn)
        ed_data_vencimentoEnter();
    // The event is only observed, then handed to the base class, so the editor still receives its
    // focus as usual.
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}

// ---- CNAE lines ----

void TFCadAlvara::spdAdicionarCNAEClick()
{
    // The taxpayer is demanded only for an empty list. A permit that already has lines can take
    // more even when no taxpayer name is shown.
    if (cdsCnaes->rowCount() == 0 && lb_contribuinte->text().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Escolha o contribuinte!"));
        return;
    }
    ed_cnae->setEnabled(true);
    ed_cnae->clear();
    // Proposes the new line as principal when the permit has no principal yet; the user can still
    // change the box.
    ck_cnae_principal->setChecked(!TAlvaraCnaes::PossuiCnaePrincipal(alvara()));
    pcCnaes->setCurrentIndex(1);
    ed_cnae->setFocus();
}

void TFCadAlvara::btAdicionarCnaeOKClick()
{
    // Validity is judged by the description, which the lookup fills in, and not by the typed code.
    // A code without a description is refused and the editor page stays open.
    if (lb_cnae->text().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe um CNAE válido!"));
        ed_cnae->setFocus();
        return;
    }
    TAlvaraCnaes::AdicionarCnae(alvara(), ed_cnae->text(), lb_cnae->text(), ck_cnae_principal->isChecked());
    CarregarCnaes();
    pcCnaes->setCurrentIndex(0);
}

void TFCadAlvara::btAdicionarCnaeCancelarClick() { pcCnaes->setCurrentIndex(0); }

void TFCadAlvara::MenuDefinirComoPrincipalClick()
{
    // currentRow is -1 when no row is current. The code in column 0 identifies the line to the
    // record, so the row number itself is used only to restore the selection.
    const int r = cdsCnaes->currentRow();
    if (r < 0 || !cdsCnaes->item(r, 0))
        return;
    TAlvaraCnaes::DefinirCnaePrincipal(alvara(), cdsCnaes->item(r, 0)->text());
    CarregarCnaes();
    // CarregarCnaes empties the table before filling it, which loses the selection, so the row is
    // selected again.
    cdsCnaes->selectRow(r);
}

void TFCadAlvara::spdRemoverCNAEClick()
{
    const int r = cdsCnaes->currentRow();
    if (cdsCnaes->rowCount() == 0 || r < 0) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Nenhum CNAE selecionado!"));
        return;
    }
    // The code is copied out of the cell now because CarregarCnaes destroys the table items.
    const QString cnae = cdsCnaes->item(r, 0)->text();
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"),
        QStringLiteral("Deseja remover o seguinte CNAE: ") + cnae + QStringLiteral("?"), Tarvik::bNo))
        return;
    TAlvaraCnaes::RemoverCnae(alvara(), cnae);
    CarregarCnaes();
}

// ---- Save and load ----

bool TFCadAlvara::ValidarAlvara()
{
    if (const auto falha = ValidarDatasAlvara(ed_data_emissao->Date(), ed_data_vencimento->Date(), ed_data_inicio->Date(),
                                              ed_data_fim->Date())) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, falha->Mensagem);
        // Any failing field other than the due date or the start date sends the focus to the issue
        // date, an error on the end date included.
        setarFoco(falha->Campo == TFalhaDataAlvara::Vencimento ? ed_data_vencimento
                  : falha->Campo == TFalhaDataAlvara::Inicio   ? ed_data_inicio
                                                               : ed_data_emissao);
        return false;
    }
    if (gbImpostos->Editando()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Imposto/Taxa ainda não salvo!"));
        MostrarPrimeiraAba();
        gbImpostos->ed_aliquota->setFocus();
        return false;
    }
    if (pcCnaes->currentIndex() == 1) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("CNAE ainda não salvo!"));
        MostrarPrimeiraAba();
        pcDetalhes->setCurrentWidget(TabAtividades);
        ed_cnae->setFocus();
        return false;
    }
    // The lines the form adds itself come on top of the user's: the record has five slots.
    if (FCalculo.Linhas().size() > static_cast<std::size_t>(TSlotsReceita::Quantidade)) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, TAlvaraCalculo::MsgMaximoImpostos);
        return false;
    }
    return true;
}

// A failed validation returns before the base class is called, so nothing is written and the user
// can go on editing.
void TFCadAlvara::btSalvarClick()
{
    if (!ValidarAlvara())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
}

// Moves the form into the record: the base class handles the bound fields, while taxes, opening
// hours and CNAE owners are written here because they have no bound editor. The status check comes
// first, so a refusal leaves the record without the new values.
void TFCadAlvara::FormToObject()
{
    TAlvara &a = alvara();
    // Only a stored permit under edit is checked, since a new one has no row yet. The status is
    // read from the database because the loaded record still holds the one from when it was
    // opened. If the row no longer exists the status is empty and neither refusal applies.
    if (Logica().State() == edit && a.IdAlvara != 0) {
        // Another user may have emitted or cancelled the permit while it was open here.
        IQueryPtr query = TFireDacQuery::New(DAO()->Connection());
        query->SQL() << QStringLiteral("select status from tb_alvara where id_alvara = :id");
        query->setParamValue(QStringLiteral("id"), a.IdAlvara);
        query->Open();
        const QString status = query->getDataset().Eof() ? QString() : query->Fields()[0].AsString();
        if (status == QLatin1String("E"))
            ERecusa::Erro(QStringLiteral("Esse alvará já foi emitido por outro usuário!"));
        if (status == QLatin1String("C"))
            ERecusa::Erro(QStringLiteral("Esse alvará já foi cancelado por outro usuário!"));
    }
    // Repeats the limit of ValidarAlvara at the point of writing, so GravarImpostos does not
    // receive more lines than the record has slots, however this method was reached.
    if (FCalculo.Linhas().size() > static_cast<std::size_t>(TSlotsReceita::Quantidade))
        ERecusa::Aviso(TAlvaraCalculo::MsgMaximoImpostos);
    TFTarvikUIBaseCadastro::FormToObject();
    FCalculo.GravarImpostos(a);
    horarios().Gravar(a);
    // The cast shares ownership with Objeto(). A new shared_ptr made from the address of a would
    // be a second, independent owner and delete the permit twice.
    const auto dono = std::static_pointer_cast<TAlvara>(Objeto());
    for (TAlvaraCnae *c : a.Cnaes)
        c->Alvara = dono;
    // Starting values of a new permit: not printed, status "L" and no cancellation data. Done only
    // on insertion, so editing keeps the stored print count and status.
    if (inserindo()) {
        a.QtdImpressao = 0;
        a.Status = QStringLiteral("L");
        a.CancelamentoData.reset();
        a.CancelamentoMotivo.reset();
    }
}

// Shows a stored permit. Filling the fields fires the change handlers, so the calculation stays
// off meanwhile; the stored lines are then loaded into FCalculo and drawn without being
// recomputed. They change only when the user next alters something that triggers a calculation.
void TFCadAlvara::ObjectToForm()
{
    FCalculoAtivo = false;
    TFTarvikUIBaseCadastro::ObjectToForm();
    const TAlvara &a = alvara();
    FCalculoAtivo = true;
    CarregarCnaes();
    // The lines shown are the stored ones, whatever the lookups computed.
    FCalculo.CarregarImpostos(a);
    mostrarImpostos();
    CarregarHorarios(a);
}

void TFCadAlvara::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    if (!gbImpostos)
        return;
    // Viewing wins over the request: even when the base class asks for the fields to be enabled,
    // they stay locked in view mode.
    const bool livre = AHabilitar && !visualizando();
    // Disabling a container in Qt disables its children too, so gbContribuinte covers the taxpayer
    // editor and TabAtividades covers both CNAE pages. The opening hours are switched editor by
    // editor below, as their tab is not in this list.
    for (QWidget *w : std::initializer_list<QWidget *>{ed_data_emissao, ed_data_vencimento, ed_data_inicio, ed_data_fim,
                                                        ed_tipo_alvara, gbContribuinte, TabAtividades, TabObservacoes,
                                                        gbImpostos})
        w->setEnabled(livre);
    for (auto *linha : {&ed_horario_semana, &ed_horario_sabado, &ed_horario_domingo})
        for (TMaskEdit *e : *linha)
            e->setEnabled(livre);
}
