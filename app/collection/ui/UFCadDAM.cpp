/*
 * Lets the user open, create, copy, change and save a DAM together with its list of taxes and
 * fees. An existing DAM is first classified by its status and print count, which settles whether
 * the form opens for editing, for viewing or not at all; a new one starts blank or as a copy of
 * another. Bound editors travel through the base form, while the items live in the FItens model,
 * which computes the amounts and the total and is written into the DAM on saving. FCarregando is
 * raised while code fills the editors, so that their change handlers do not act as if the user had
 * typed. The total and due date remembered on loading are compared after the save to decide
 * whether the bar code must be built again.
 */
#include "UFCadDAM.h"

#include "DataService.Receita.h"
#include "Entidades.Klv.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"
#include "UCamposCadastro.h"
#include "UFuncoes.h"
#include "UFuncoesCodigoBarra.h"
#include "UStringUtils.h"
#include "Tarvik.Utils.Format.h"

#include <array>
#include <tuple>

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>

using namespace Tarvik;

const QString TAberturaDam::PermissaoDam = QStringLiteral("LAN_DAM");

// All three conditions must hold: issued, a print count that is present and equal to zero, and no
// CodigoImovel. A DAM with a null print count is therefore opened for viewing, as is one printed
// once.
bool TAberturaDam::Editavel(const TDam &ADam)
{
    return ADam.Status.value_or(QString()) == TDam::StatusLancado && ADam.QtdImpressao.has_value() &&
           *ADam.QtdImpressao == 0 && !ADam.CodigoImovel.has_value();
}

// Turns the state of a DAM into the mode and title of the form. The editable test comes first
// because an editable DAM also has the issued status and would otherwise end in the "JÁ EMITIDO"
// view. A null or unknown status gives nullopt, which callers must check.
std::optional<TAberturaDam> TAberturaDam::De(const TDam &ADam)
{
    const TModo visualizacao = TModo(modoVisualizacao | pnlCadastro);
    if (Editavel(ADam))
        return TAberturaDam{TModo(modoEdicao | pnlBotoes | pnlCadastro) | TodosOsBotoes, QStringLiteral("Edição de DAM")};
    const QString status = ADam.Status.value_or(QString());
    if (status == TDam::StatusCancelado)
        return TAberturaDam{visualizacao, QStringLiteral("Visualização de DAM   [DAM CANCELADO]")};
    if (status == TDam::StatusPago)
        return TAberturaDam{visualizacao, QStringLiteral("Visualização de DAM   [DAM JÁ PAGO]")};
    if (status == TDam::StatusLancado)
        return TAberturaDam{visualizacao, QStringLiteral("Visualização de DAM   [DAM JÁ EMITIDO]")};
    return std::nullopt;
}

// Returns false, with no form shown, for a null DAM or one whose status De() does not know. The
// opening mode and the permission key are worked out before the pointer is moved into the form
// manager, since ADam must not be read after that.
bool TFCadDAM::AbrirDam(std::shared_ptr<IDAO<>> ADAO, std::shared_ptr<TDam> ADam)
{
    if (!ADam)
        return false;
    const auto abertura = TAberturaDam::De(*ADam);
    if (!abertura)
        return false;
    // Viewing asks for no key: the base form would check the edit key even to show the DAM.
    const QString prefixo = TAberturaDam::Editavel(*ADam) ? TAberturaDam::PermissaoDam : QString();
    TFormManager::GetInstance()->ShowMDIChild<TDam, TFCadDAM>(std::move(ADAO), std::move(ADam), false, {}, {}, prefixo,
                                                               abertura->Modo, abertura->Titulo);
    return true;
}

// Zero asks for a blank DAM; another value is the id of the DAM to copy. The id is handed over in
// the before-show callback because novoDam() reads it when the insertion starts, and setting it on
// the returned form could come too late.
TFCadDAM *TFCadDAM::NovoDam(int32_t AIdDamParaDuplicar)
{
    return TFormManager::GetInstance()->ShowMDIChild<TDam, TFCadDAM>(
        nullptr, nullptr, false, {},
        [AIdDamParaDuplicar](const TBeforeShowArgs &AArgs) {
            if (auto *form = qobject_cast<TFCadDAM *>(AArgs.Form))
                form->id_dam_para_duplicar = AIdDamParaDuplicar;
        },
        TAberturaDam::PermissaoDam, TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes);
}

namespace {

QLabel *NovoRotulo(QWidget *AParent, const char *AName)
{
    auto *rotulo = new QLabel(AParent);
    rotulo->setObjectName(QLatin1String(AName));
    rotulo->setStyleSheet(QStringLiteral("color: #00007f;"));
    return rotulo;
}

} // namespace

// Builds the page from top to bottom and connects the signals of the plain editors last, so that
// filling the type list does not call slots in a half-built form. The two direct calls at the end
// then set what those signals would have set.
TFCadDAM::TFCadDAM(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de DAM/Taxas"), AParent)
{
    setObjectName(QStringLiteral("FCadDAM"));
    // The model reaches the database through two callbacks, one for a revenue by id and one for
    // the UFIR value of a date. They run when an item needs them, so the DAO need not exist yet
    // while the form is being built.
    FItens = new TItensDam([this](int32_t AId) { return receita(AId); },
                           [](const QDate &AData) { return TReceitaService().getValorUFIR(AData); }, this);

    Coluna<&TDam::IdDam>(QStringLiteral("CÓDIGO"), 80);
    Coluna<&TDam::DataLancamento>(QStringLiteral("EMISSÃO"), 90);
    Coluna<&TDam::DataVencimento>(QStringLiteral("VENCIMENTO"), 90);
    Coluna<&TDam::ValorTotal>(QStringLiteral("VALOR TOTAL"), 110, QStringLiteral("#,0.00"));
    Coluna<&TDam::Status>(QStringLiteral("SITUAÇÃO"), 70);
    AddOrder(QStringLiteral("viewID_DAM"), odDescending);

    SetAlturaCadastro(470);
    auto *principal = new QVBoxLayout(TabSheet1);
    principal->setContentsMargins(4, 4, 4, 4);

    // Dates, code and calculation base.
    grpDatas = new QWidget(TabSheet1);
    grpDatas->setObjectName(QStringLiteral("grpDatas"));
    auto *linhaDatas = new QHBoxLayout(grpDatas);
    linhaDatas->setContentsMargins(0, 0, 0, 0);
    auto *formCodigo = new QFormLayout;
    auto *formEmissao = new QFormLayout;
    auto *formVencimento = new QFormLayout;
    auto *formBase = new QFormLayout;
    for (QFormLayout *f : {formCodigo, formEmissao, formVencimento, formBase})
        linhaDatas->addLayout(f);
    linhaDatas->addStretch();
    ed_codigo = AddEditor<QLineEdit>("ed_codigo", -1);
    ed_codigo->setParent(grpDatas);
    formCodigo->addRow(QStringLiteral("Código:"), ed_codigo);
    Bind<&TDam::IdDam>(ed_codigo);
    ed_codigo->setMaximumWidth(90);
    ed_data_emissao = AddEditor<TDateEdit>("ed_data_emissao", 1);
    ed_data_emissao->setParent(grpDatas);
    formEmissao->addRow(QStringLiteral("Data Emissão:"), ed_data_emissao);
    Bind<&TDam::DataLancamento>(ed_data_emissao);
    ed_data_vencimento = AddEditor<TDateEdit>("ed_data_vencimento", 1);
    ed_data_vencimento->setParent(grpDatas);
    formVencimento->addRow(QStringLiteral("Data Vencimento:"), ed_data_vencimento);
    Bind<&TDam::DataVencimento>(ed_data_vencimento);
    lb_valor_base_calculo = new QLabel(QStringLiteral("Base de Cálculo:"), grpDatas);
    lb_valor_base_calculo->setObjectName(QStringLiteral("lb_valor_base_calculo"));
    ed_valor_base_calculo = AddEditor<TCurrencyEdit>("ed_valor_base_calculo", 1);
    ed_valor_base_calculo->setParent(grpDatas);
    ed_valor_base_calculo->SetDisplayFormat(QStringLiteral("R$ ,0.00"));
    ed_valor_base_calculo->SetBounds(0, 999999999);
    formBase->addRow(lb_valor_base_calculo, ed_valor_base_calculo);
    Bind<&TDam::BaseCalculoValor>(ed_valor_base_calculo);
    principal->addWidget(grpDatas);

    // Taxpayer with its details.
    grpContribuinte = new QWidget(TabSheet1);
    grpContribuinte->setObjectName(QStringLiteral("grpContribuinte"));
    auto *formContribuinte = new QFormLayout(grpContribuinte);
    formContribuinte->setContentsMargins(0, 0, 0, 0);
    formContribuinte->setVerticalSpacing(2);
    const TCampoBusca contribuinte =
        CampoBusca(formContribuinte, "ed_contribuinte", QStringLiteral("Contribuinte:"), "lb_contribuinte", 9);
    ed_contribuinte = contribuinte.Edit;
    lb_contribuinte = contribuinte.Descricao;
    SetTag(ed_contribuinte, 1);
    Bind<&TDam::Contribuinte>(ed_contribuinte);
    lb_cpf_cnpj_contribuinte = NovoRotulo(grpContribuinte, "lb_cpf_cnpj_contribuinte");
    lb_inscricao_municipal = NovoRotulo(grpContribuinte, "lb_inscricao_municipal");
    lb_inscricao_estadual = NovoRotulo(grpContribuinte, "lb_inscricao_estadual");
    lb_servico = NovoRotulo(grpContribuinte, "lb_servico");
    lb_endereco = NovoRotulo(grpContribuinte, "lb_endereco");
    lb_bairro = NovoRotulo(grpContribuinte, "lb_bairro");
    lb_cidade = NovoRotulo(grpContribuinte, "lb_cidade");
    auto *linhaDoc = new QHBoxLayout;
    linhaDoc->addWidget(lb_cpf_cnpj_contribuinte);
    linhaDoc->addSpacing(16);
    linhaDoc->addWidget(new QLabel(QStringLiteral("Insc. Municipal:"), grpContribuinte));
    linhaDoc->addWidget(lb_inscricao_municipal);
    linhaDoc->addSpacing(16);
    linhaDoc->addWidget(new QLabel(QStringLiteral("Insc. Estadual:"), grpContribuinte));
    linhaDoc->addWidget(lb_inscricao_estadual);
    linhaDoc->addStretch();
    formContribuinte->addRow(QStringLiteral("CPF/CNPJ:"), linhaDoc);
    formContribuinte->addRow(QStringLiteral("Serviço:"), lb_servico);
    formContribuinte->addRow(QStringLiteral("Endereço:"), lb_endereco);
    auto *linhaBairro = new QHBoxLayout;
    linhaBairro->addWidget(lb_bairro);
    linhaBairro->addSpacing(16);
    linhaBairro->addWidget(new QLabel(QStringLiteral("Cidade:"), grpContribuinte));
    linhaBairro->addWidget(lb_cidade);
    linhaBairro->addStretch();
    formContribuinte->addRow(QStringLiteral("Bairro:"), linhaBairro);
    principal->addWidget(grpContribuinte);
    // The taxpayer form lives in another module: it is looked up by its registered name.
    TButtonEditManager::GetInstance()->RegistrarButtonEdit(
        ed_contribuinte, typeid(TContribuinte), QStringLiteral("TFCadContribuintes"), lb_contribuinte, true,
        ModoPadraoBusca, QStringLiteral("Escolha o Contribuinte"), QStringLiteral("Contribuinte não encontrado!"), QString(),
        QStringLiteral("nome"), {}, [this](const std::shared_ptr<TEntity> &AEntidade, bool AEncontrou) {
            // A failed lookup passes null, which blanks the details of the previous taxpayer. The
            // cast relies on the type registered above for this editor.
            preencherContribuinte(AEncontrou && AEntidade ? static_cast<const TContribuinte *>(AEntidade.get()) : nullptr);
            RecalcularItens();
        });

    // Items: the grid page and the editor page.
    grpImpostos = new QWidget(TabSheet1);
    grpImpostos->setObjectName(QStringLiteral("grpImpostos"));
    auto *caixaImpostos = new QVBoxLayout(grpImpostos);
    caixaImpostos->setContentsMargins(0, 0, 0, 0);
    auto *tituloImpostos = new QLabel(QStringLiteral("Impostos/Taxas:"), grpImpostos);
    tituloImpostos->setStyleSheet(QStringLiteral("font-weight: bold;"));
    caixaImpostos->addWidget(tituloImpostos);
    pgImpostos = new QStackedWidget(grpImpostos);
    pgImpostos->setObjectName(QStringLiteral("pgImpostos"));
    pagina_grid = new QWidget(pgImpostos);
    pagina_grid->setObjectName(QStringLiteral("pagina_grid"));
    auto *caixaGrid = new QVBoxLayout(pagina_grid);
    caixaGrid->setContentsMargins(0, 0, 0, 0);
    auto *botoesGrid = new QHBoxLayout;
    spdAdicionarImposto = new QPushButton(QStringLiteral("Adicionar Imposto/Taxa"), pagina_grid);
    spdAdicionarImposto->setObjectName(QStringLiteral("spdAdicionarImposto"));
    spdRemoverImposto = new QPushButton(QStringLiteral("Remover Imposto/Taxa"), pagina_grid);
    spdRemoverImposto->setObjectName(QStringLiteral("spdRemoverImposto"));
    botoesGrid->addWidget(spdAdicionarImposto);
    botoesGrid->addWidget(spdRemoverImposto);
    botoesGrid->addStretch();
    caixaGrid->addLayout(botoesGrid);
    gridImpostos = new QTableView(pagina_grid);
    gridImpostos->setObjectName(QStringLiteral("gridImpostos"));
    // The model is set before the column widths because a header has no sections to resize until
    // the model supplies its columns.
    gridImpostos->setModel(FItens);
    gridImpostos->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridImpostos->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be typed into; an item is changed through the editor page, where its type and
    // amount are checked before they reach the model.
    gridImpostos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridImpostos->verticalHeader()->hide();
    gridImpostos->setColumnWidth(TItensDam::colCodigo, 90);
    gridImpostos->setColumnWidth(TItensDam::colDescricao, 300);
    gridImpostos->setColumnWidth(TItensDam::colValor, 100);
    gridImpostos->setColumnWidth(TItensDam::colBaseCalculo, 140);
    gridImpostos->horizontalHeader()->setStretchLastSection(true);
    // Without this policy Qt does not emit customContextMenuRequested, and the menu handler
    // connected below would not run.
    gridImpostos->setContextMenuPolicy(Qt::CustomContextMenu);
    caixaGrid->addWidget(gridImpostos);
    // The footer sum of the amounts.
    auto *rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(new QLabel(QStringLiteral("Total:"), pagina_grid));
    lb_total_nota = new QLabel(pagina_grid);
    lb_total_nota->setObjectName(QStringLiteral("lb_total_nota"));
    lb_total_nota->setStyleSheet(QStringLiteral("font-weight: bold; color: #00007f;"));
    rodape->addWidget(lb_total_nota);
    caixaGrid->addLayout(rodape);
    pgImpostos->addWidget(pagina_grid);

    pagina_edicao = new QWidget(pgImpostos);
    pagina_edicao->setObjectName(QStringLiteral("pagina_edicao"));
    auto *formItem = new QFormLayout(pagina_edicao);
    const TCampoBusca imposto = CampoBusca(formItem, "ed_imposto", QStringLiteral("Imposto/Taxa:"), "lb_imposto", 9);
    ed_imposto = imposto.Edit;
    lb_imposto = imposto.Descricao;
    ed_tipo = new QComboBox(pagina_edicao);
    ed_tipo->setObjectName(QStringLiteral("ed_tipo"));
    // The blank entry must stay at index 0. Resetting the editor selects that index, an unknown
    // type falls back to it, and its empty data is what the OK button recognises as "no type
    // chosen".
    ed_tipo->addItem(QString(), QString());
    ed_tipo->addItem(QStringLiteral("I - Índice"), QStringLiteral("I"));
    ed_tipo->addItem(QStringLiteral("V - Valor"), QStringLiteral("V"));
    ed_tipo->addItem(QStringLiteral("U - UFM/UFIR"), QStringLiteral("U"));
    formItem->addRow(QStringLiteral("Tipo:"), ed_tipo);
    ed_aliquota = new TCurrencyEdit(pagina_edicao);
    ed_aliquota->setObjectName(QStringLiteral("ed_aliquota"));
    ed_aliquota->SetBounds(0, 999999999);
    formItem->addRow(QStringLiteral("Alíquota/Valor:"), ed_aliquota);
    auto *botoesItem = new QHBoxLayout;
    btAdicionarImpostoOK = new QPushButton(QStringLiteral("OK"), pagina_edicao);
    btAdicionarImpostoOK->setObjectName(QStringLiteral("btAdicionarImpostoOK"));
    btAdicionarImpostoCancelar = new QPushButton(QStringLiteral("Cancelar"), pagina_edicao);
    btAdicionarImpostoCancelar->setObjectName(QStringLiteral("btAdicionarImpostoCancelar"));
    botoesItem->addWidget(btAdicionarImpostoOK);
    botoesItem->addWidget(btAdicionarImpostoCancelar);
    botoesItem->addStretch();
    formItem->addRow(botoesItem);
    pgImpostos->addWidget(pagina_edicao);
    caixaImpostos->addWidget(pgImpostos);
    principal->addWidget(grpImpostos, 1);
    TButtonEditManager::GetInstance()->RegistrarButtonEdit(
        ed_imposto, typeid(TReceita), QStringLiteral("TFCadReceitas"), lb_imposto, true, TModo(modoSomenteBusca | pnlGrid),
        QStringLiteral("Escolha a Receita"), QStringLiteral("Receita não encontrada!"), QString(), QStringLiteral("descricao"),
        {}, [this](const std::shared_ptr<TEntity> &AEntidade, bool AEncontrou) {
            // Stored before the guard below, so that loading an existing item for editing also
            // records its revenue. Zero marks a code that was not found, and the OK button refuses
            // it.
            FReceitaDoItem = AEncontrou && AEntidade ? static_cast<const TReceita &>(*AEntidade).IdReceita : 0;
            // When an existing item is being loaded, its own type and amount must survive; the
            // defaults of the revenue are for a code the user enters.
            if (FCarregando || !ed_imposto->isEnabled())
                return;
            ed_tipo->setCurrentIndex(0);
            ed_aliquota->clear();
            if (!AEncontrou || !AEntidade)
                return;
            const auto &rec = static_cast<const TReceita &>(*AEntidade);
            // findData returns -1 when the type is not in the list; the maximum turns that into 0,
            // the blank entry, and the user has to choose.
            ed_tipo->setCurrentIndex(std::max(0, ed_tipo->findData(rec.ValorTipo.value_or(QString()))));
            ed_aliquota->SetValue(rec.Valor);
        });

    grpObservacao = new QWidget(TabSheet1);
    grpObservacao->setObjectName(QStringLiteral("grpObservacao"));
    auto *formObs = new QFormLayout(grpObservacao);
    formObs->setContentsMargins(0, 0, 0, 0);
    ed_observacao = new QPlainTextEdit(grpObservacao);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    ed_observacao->setMaximumHeight(54);
    formObs->addRow(QStringLiteral("Observação:"), ed_observacao);
    Bind<&TDam::Observacao>(ed_observacao);
    principal->addWidget(grpObservacao);

    MenuImpostos = new QMenu(this);
    MenuImpostos->setObjectName(QStringLiteral("MenuImpostos"));
    QAction *adicionar = MenuImpostos->addAction(QStringLiteral("Adicionar Novo Imposto/taxa"));
    adicionar->setObjectName(QStringLiteral("AdicionarNovoImpostotaxa1"));
    QAction *editar = MenuImpostos->addAction(QStringLiteral("Editar imposto/taxa"));
    editar->setObjectName(QStringLiteral("Editarimpostotaxa1"));
    QAction *remover = MenuImpostos->addAction(QStringLiteral("Remover imposto/taxa"));
    remover->setObjectName(QStringLiteral("Removerimpostotaxa1"));
    connect(adicionar, &QAction::triggered, this, &TFCadDAM::spdAdicionarImpostoClick);
    connect(editar, &QAction::triggered, this, &TFCadDAM::Editarimpostotaxa1Click);
    connect(remover, &QAction::triggered, this, &TFCadDAM::spdRemoverImpostoClick);
    connect(gridImpostos, &QWidget::customContextMenuRequested, this, [this, editar, adicionar, remover](const QPoint &APos) {
        // MenuImpostosPopup: editing needs a row, and nothing changes a DAM shown read-only.
        const bool alteravel = !Modo().testFlag(modoVisualizacao) && Logica().State() != browse;
        adicionar->setEnabled(alteravel);
        remover->setEnabled(alteravel);
        editar->setEnabled(alteravel && FItens->rowCount() > 0);
        // For a scrolling view the signal gives the position relative to the viewport, not to the
        // whole grid. Mapping it from the grid itself would shift the menu by the height of the
        // header.
        MenuImpostos->popup(gridImpostos->viewport()->mapToGlobal(APos));
    });

    connect(spdAdicionarImposto, &QPushButton::clicked, this, &TFCadDAM::spdAdicionarImpostoClick);
    connect(spdRemoverImposto, &QPushButton::clicked, this, &TFCadDAM::spdRemoverImpostoClick);
    connect(btAdicionarImpostoOK, &QPushButton::clicked, this, &TFCadDAM::btAdicionarImpostoOKClick);
    connect(btAdicionarImpostoCancelar, &QPushButton::clicked, this, &TFCadDAM::btAdicionarImpostoCancelarClick);
    connect(ed_tipo, &QComboBox::currentIndexChanged, this, &TFCadDAM::ed_tipoPropertiesChange);
    // The base recalculates the items at every change of its text, including changes made by code,
    // which is why loading has to raise FCarregando. The issue date waits until the user leaves
    // the field.
    connect(ed_valor_base_calculo, &QLineEdit::textChanged, this, &TFCadDAM::ed_valor_base_calculoPropertiesChange);
    connect(ed_data_emissao, &QLineEdit::editingFinished, this, &TFCadDAM::ed_data_emissaoExit);
    // Together these four signals cover changed, added and removed rows and a full reload, so code
    // that alters the items need not refresh the total itself.
    connect(FItens, &QAbstractItemModel::dataChanged, this, &TFCadDAM::atualizarTotal);
    connect(FItens, &QAbstractItemModel::rowsInserted, this, &TFCadDAM::atualizarTotal);
    connect(FItens, &QAbstractItemModel::rowsRemoved, this, &TFCadDAM::atualizarTotal);
    connect(FItens, &QAbstractItemModel::modelReset, this, &TFCadDAM::atualizarTotal);
    atualizarTotal();
    ed_tipoPropertiesChange();
}

// Gives null when the form has no DAO or the revenue is not found, so each caller has to test the
// result. The static cast is valid because Find is asked for exactly this type.
std::shared_ptr<TReceita> TFCadDAM::receita(int32_t AIdReceita)
{
    if (!DAO())
        return nullptr;
    return std::static_pointer_cast<TReceita>(DAO()->Find(typeid(TReceita), QVariant(AIdReceita)));
}

// Asks the database for the date, so that a wrong clock on the workstation does not decide the
// issue date. rdb$database is the Firebird system table with a single row, hence one result.
// Without a DAO, or if the query fails, the local date is used.
QDate TFCadDAM::dataDoServidor()
{
    if (DAO()) {
        QSqlQuery query(RequireFireDacAdapter(DAO()->Connection()).Connection().Database());
        if (query.exec(QStringLiteral("select current_date from rdb$database")) && query.next())
            return query.value(0).toDate();
    }
    return QDate::currentDate();
}

void TFCadDAM::atualizarTotal() { lb_total_nota->setText(FormatFloat(QStringLiteral("#,0.00"), FItens->Total())); }

// Clears every detail label first, so that a taxpayer lacking a street or a service does not keep
// the text of the one shown before. Null just leaves them blank. The name label is not touched:
// the lookup fills it, or DuplicarDAM() does.
void TFCadDAM::preencherContribuinte(const TContribuinte *AContribuinte)
{
    for (QLabel *rotulo : {lb_cpf_cnpj_contribuinte, lb_servico, lb_endereco, lb_inscricao_municipal,
                           lb_inscricao_estadual, lb_bairro, lb_cidade})
        rotulo->clear();
    if (!AContribuinte)
        return;
    // Type "F" is formatted as a CPF; any other value is taken for a company and formatted as a
    // CNPJ.
    lb_cpf_cnpj_contribuinte->setText(AContribuinte->Tipo != QLatin1String("F") ? TFormatador::CNPJ(AContribuinte->CpfCnpj)
                                                                               : TFormatador::CPF(AContribuinte->CpfCnpj));
    if (const TServico *servico = AContribuinte->Servico.Get())
        lb_servico->setText(QString::number(servico->IdServico) + QStringLiteral(" - ") + servico->Descricao);
    lb_inscricao_municipal->setText(AContribuinte->InscricaoMunicipal.value_or(QString()));
    lb_inscricao_estadual->setText(AContribuinte->InscricaoEstadual.value_or(QString()));
    if (const TLogradouro *logradouro = AContribuinte->Logradouro.Get()) {
        const TLogradouroTipo *tipo = logradouro->LogradouroTipo.Get();
        // Type "RUA", street "DAS FLORES" and number 12 give "RUA DAS FLORES, 12. ". The street
        // type may be missing, and the text then begins with the space.
        lb_endereco->setText((tipo ? tipo->Descricao : QString()) + QStringLiteral(" ") + logradouro->Descricao +
                             QStringLiteral(", ") + AContribuinte->EnderecoNumero + QStringLiteral(". "));
        if (const TCidade *cidade = logradouro->Cidade.Get())
            lb_cidade->setText(cidade->Descricao + QStringLiteral("-") + cidade->Uf);
    }
    if (const TBairro *bairro = AContribuinte->Bairro.Get())
        lb_bairro->setText(bairro->Descricao);
}

// A DAM being inserted can always be recalculated. One being edited must still be issued and
// unprinted, because new amounts would no longer match the paper already handed out. Here a null
// print count counts as zero. In any other state, such as browsing, the answer is no.
bool TFCadDAM::PodeRecalcular()
{
    if (Logica().State() == insert)
        return true;
    const auto dam = std::dynamic_pointer_cast<TDam>(Objeto());
    return dam && Logica().State() == edit && dam->Status.value_or(QString()) == TDam::StatusLancado &&
           dam->QtdImpressao.value_or(0) == 0;
}

// Does nothing while the form is being filled: setting the base in code fires its change signal,
// and stored amounts would be replaced merely by opening the DAM.
void TFCadDAM::RecalcularItens()
{
    if (FCarregando || !PodeRecalcular())
        return;
    FItens->Recalcular(ed_valor_base_calculo->Value());
}

void TFCadDAM::ed_valor_base_calculoPropertiesChange() { RecalcularItens(); }
void TFCadDAM::ed_data_emissaoExit() { RecalcularItens(); }

// Adapts the amount editor to the chosen type: money for "V", a percent sign for "I". "U" and the
// blank entry share the plain number format.
void TFCadDAM::ed_tipoPropertiesChange()
{
    const QString tipo = ed_tipo->currentData().toString();
    ed_aliquota->SetDisplayFormat(tipo == QLatin1String("V")   ? QStringLiteral("R$ ,0.00")
                                  : tipo == QLatin1String("I") ? QStringLiteral(",0.00 %")
                                                               : QStringLiteral(",0.00"));
}

// Takes the base and the issue date from the editors as they stand at this moment, so both must be
// filled before an item is written. DuplicarDAM() depends on this order.
void TFCadDAM::GravarItem(int32_t AIdReceita, const QString &ATipoValor, double AReferencia)
{
    FItens->GravarItem(AIdReceita, ATipoValor, AReferencia, ed_valor_base_calculo->Value(),
                       ed_data_emissao->Date());
}

// The limit is checked before the editor page opens, so the user does not fill in an item that
// cannot be stored. The revenue editor is enabled again because editing an item leaves it
// disabled.
void TFCadDAM::spdAdicionarImpostoClick()
{
    if (!FItens->PodeAdicionar()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, TItensDam::MensagemMaximoItens);
        return;
    }
    FCarregando = true;
    ed_imposto->setEnabled(true);
    ed_imposto->clear();
    lb_imposto->clear();
    ed_tipo->setCurrentIndex(0);
    ed_aliquota->clear();
    FCarregando = false;
    pgImpostos->setCurrentWidget(pagina_edicao);
    ed_imposto->setFocus();
}

// With no current row the first one is edited. On an empty list that gives 0 >= 0, so the method
// returns before it reads an item.
void TFCadDAM::Editarimpostotaxa1Click()
{
    const int linha = gridImpostos->currentIndex().isValid() ? gridImpostos->currentIndex().row() : 0;
    if (linha >= FItens->rowCount())
        return;
    const TItemDam &item = FItens->Itens()[linha];
    // With the flag raised, the lookup started by the code records the revenue in FReceitaDoItem
    // but leaves type and amount alone.
    FCarregando = true;
    ed_imposto->setEnabled(true);
    ed_imposto->setText(QString::number(item.IdReceita));
    // The revenue identifies the item and stays fixed during an edit; to change it, the user
    // removes the item and adds another.
    ed_imposto->setEnabled(false);
    ed_tipo->setCurrentIndex(std::max(0, ed_tipo->findData(item.TipoValor)));
    ed_aliquota->SetValue(item.Referencia);
    FCarregando = false;
    pgImpostos->setCurrentWidget(pagina_edicao);
    ed_aliquota->setFocus();
}

// The check for an empty list must come before the row is chosen: with nothing selected the index
// falls back to 0, which exists only if there is at least one item. The question names the item,
// so the user sees which row will go.
void TFCadDAM::spdRemoverImpostoClick()
{
    if (FItens->rowCount() == 0) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Nenhum imposto/taxa selecionado!"));
        return;
    }
    const int linha = gridImpostos->currentIndex().isValid() ? gridImpostos->currentIndex().row() : 0;
    if (!Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"),
                                            QStringLiteral("Deseja remover o seguinte imposto/taxa: ") +
                                                FItens->Itens()[linha].Descricao + QStringLiteral("?"),
                                            bYes))
        return;
    FItens->Remover(linha);
}

// Checks revenue, type and amount in that order and stops at the first failure, leaving the editor
// page open with what was typed. The grid page comes back once the item has been handed to the
// model.
void TFCadDAM::btAdicionarImpostoOKClick()
{
    const int32_t idReceita = FReceitaDoItem;
    // The recorded id is looked up again, so a revenue that can no longer be found is refused as
    // well as an empty code.
    if (idReceita <= 0 || !receita(idReceita)) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe o código da receita!"));
        return;
    }
    const QString tipo = ed_tipo->currentData().toString();
    if (tipo.isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe o tipo do valor da receita!"));
        return;
    }
    // The text is tested and not the value, so a typed 0 is accepted while an empty field is
    // refused.
    if (ed_aliquota->text().trimmed().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe o valor do imposto!"));
        return;
    }
    GravarItem(idReceita, tipo, ed_aliquota->Value());
    pgImpostos->setCurrentWidget(pagina_grid);
}

// The model has not been touched yet, so going back to the grid is enough. What remains in the
// editors does no harm, as both ways into the page fill or clear them.
void TFCadDAM::btAdicionarImpostoCancelarClick() { pgImpostos->setCurrentWidget(pagina_grid); }

// Empties what the base form does not know: the items, the taxpayer details and the remembered
// values. It also leaves the item editor page, since ValidarDatas() would refuse to save while
// that page is showing.
void TFCadDAM::LimparCampos()
{
    FCarregando = true;
    TFTarvikUIBaseCadastro::LimparCampos();
    ed_observacao->clear();
    FItens->Limpar();
    preencherContribuinte(nullptr);
    pgImpostos->setCurrentWidget(pagina_grid);
    // Without remembered values AfterSave() treats the DAM as changed; values left from the
    // previous DAM could match by chance and suppress the new bar code.
    FTotalCarregado.reset();
    FVencimentoCarregado.reset();
    // Lowered before novoDam() is called, because FCarregando is a plain flag and not a counter:
    // DuplicarDAM() raises and lowers it for itself.
    FCarregando = false;
    // A new DAM begins here whichever way the form was asked for one.
    if (Logica().State() == insert)
        novoDam();
}

// Nothing is filled in here; the dates or the copy come from LimparCampos() by way of novoDam().
void TFCadDAM::btNovoClick() { TFTarvikUIBaseCadastro::btNovoClick(); }

// A blank DAM is issued and due today, a pair of dates that ValidarDatas() accepts as it stands.
void TFCadDAM::novoDam()
{
    if (id_dam_para_duplicar != 0) {
        DuplicarDAM(id_dam_para_duplicar);
        return;
    }
    const QDate hoje = dataDoServidor();
    ed_data_emissao->SetDate(hoje);
    ed_data_vencimento->SetDate(hoje);
    ed_data_emissao->setFocus();
}

// Copies the taxpayer, the note, the base and the items into the editors of a new DAM. Status,
// payment and printing data are not taken over; FormToObject() sets them afresh. If the source is
// not found, the fields stay blank.
void TFCadDAM::DuplicarDAM(int32_t AIdDam)
{
    const auto origem = DAO() ? std::static_pointer_cast<TDam>(DAO()->Find(typeid(TDam), QVariant(AIdDam))) : nullptr;
    if (!origem)
        return;
    FCarregando = true;
    const QDate hoje = dataDoServidor();
    ed_data_emissao->SetDate(hoje);
    // A due date in the past is moved to today: copied on 10 March, a DAM due on 1 February
    // becomes due on 10 March, while one due on 20 March keeps its date.
    QDate vencimento = origem->DataVencimento.value_or(hoje);
    if (vencimento < hoje)
        vencimento = hoje;
    ed_data_vencimento->SetDate(vencimento);
    const TContribuinte *contribuinte = origem->Contribuinte.Get();
    ed_contribuinte->setText(contribuinte ? QString::number(contribuinte->IdContribuinte) : QString());
    // The copy shows whose DAM it is, as the lookup does when the code is typed.
    lb_contribuinte->setText(contribuinte ? contribuinte->Nome : QString());
    preencherContribuinte(contribuinte);
    ed_observacao->setPlainText(origem->Observacao.value_or(QString()));
    ed_valor_base_calculo->SetValue(origem->BaseCalculoValor);
    FCarregando = false;
    const TDam &o = *origem;
    // A DAM stores its items in five numbered slots. Null and zero ids are skipped, so with slots
    // 1 and 3 filled the copy receives two items in that order. The old amounts are not read: each
    // item goes through GravarItem() with the base and issue date set above.
    const std::array<std::tuple<std::optional<int32_t>, std::optional<QString>, std::optional<double>>, 5> vagas{{
        {o.Rec1Id, o.Rec1TipoValor, o.Rec1Referencia},
        {o.Rec2Id, o.Rec2TipoValor, o.Rec2Referencia},
        {o.Rec3Id, o.Rec3TipoValor, o.Rec3Referencia},
        {o.Rec4Id, o.Rec4TipoValor, o.Rec4Referencia},
        {o.Rec5Id, o.Rec5TipoValor, o.Rec5Referencia},
    }};
    for (const auto &[id, tipo, referencia] : vagas)
        if (id && *id > 0)
            GravarItem(*id, tipo.value_or(QString()), referencia.value_or(0));
}

// Runs after the base has filled the bound editors and adds what has no binding. FCarregando stays
// raised to the end, so the items appear with their stored amounts.
void TFCadDAM::ObjectToForm()
{
    FCarregando = true;
    TFTarvikUIBaseCadastro::ObjectToForm();
    const auto dam = std::dynamic_pointer_cast<TDam>(Objeto());
    preencherContribuinte(dam ? dam->Contribuinte.Get() : nullptr);
    if (dam) {
        FItens->CarregarDoDam(*dam);
        // An id of zero means the DAM is not stored yet. Its total and due date are not
        // remembered, and AfterSave() will then build the bar code.
        if (dam->IdDam != 0) {
            FTotalCarregado = dam->ValorTotal;
            FVencimentoCarregado = dam->DataVencimento;
        }
    } else {
        FItens->Limpar();
    }
    FCarregando = false;
}

// Shows one message for the first rule that fails, moves the focus there and returns false.
bool TFCadDAM::ValidarDatas()
{
    const QDate emissao = ed_data_emissao->Date();
    const QDate vencimento = ed_data_vencimento->Date();
    // Equal dates pass. An empty due date skips this comparison and is not tested by the other
    // rules here.
    if (vencimento.isValid() && emissao.isValid() && vencimento < emissao) {
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("A data de vencimento deve ser maior ou igual a data de emissão!"));
        setarFoco(ed_data_emissao);
        return false;
    }
    // The limit itself is refused: 01/01/2008 fails and 02/01/2008 is the first day accepted. An
    // empty issue date fails too.
    if (!emissao.isValid() || emissao <= QDate(2008, 1, 1)) {
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("A data de emissão tem que ser maior que 01/01/2008!"));
        setarFoco(ed_data_emissao);
        return false;
    }
    // An item still on the editor page is not in the model yet, and saving now would silently
    // leave it out. The tab is brought forward before the focus is set, as the user may be on
    // another one.
    if (pgImpostos->currentWidget() == pagina_edicao) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Imposto/Taxa ainda não salvo!"));
        MostrarPrimeiraAba();
        ed_aliquota->setFocus();
        return false;
    }
    return true;
}

void TFCadDAM::btSalvarClick()
{
    if (!ValidarDatas())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
}

// Completes the DAM with values that have no editor. The base call comes first because it brings
// the bound editors into the object, and the line after it already needs the due date.
void TFCadDAM::FormToObject()
{
    TFTarvikUIBaseCadastro::FormToObject();
    auto &dam = static_cast<TDam &>(*Objeto());
    const bool inserindo = Logica().State() == insert;
    dam.DataVencimentoOriginal = dam.DataVencimento;
    // These values mark a fresh single-payment DAM and apply on insertion alone; on an edit they
    // would erase payment or cancellation data. Issued status with zero prints is also what keeps
    // the DAM editable when it is opened again.
    if (inserindo) {
        dam.TipoDam.SetKey(TDamTipo::Avulso);
        dam.ParcelaNum = 0;
        dam.ParcelaQtd = 1;
        dam.QtdImpressao = 0;
        dam.Juros.reset();
        dam.Multa.reset();
        dam.Desconto.reset();
        dam.ValorPago.reset();
        dam.Status = TDam::StatusLancado;
        dam.CancelamentoData.reset();
        dam.CancelamentoMotivo.reset();
    }
    dam.BaseCalculoAliquota = 100;
    const double total = FItens->GravarNoDam(dam);
    // The first item whose revenue has an agreement decides for the whole DAM. If item 1 has none,
    // item 2 has agreement 7 and item 3 has agreement 9, the DAM gets 7. If none has one, the
    // agreement is cleared and Pix is turned off, even if an earlier save had set them.
    std::shared_ptr<TConvenio> convenio;
    for (const TItemDam &item : FItens->Itens()) {
        const auto rec = receita(item.IdReceita);
        if (rec && rec->Convenio.Get()) {
            convenio = std::static_pointer_cast<TConvenio>(rec->Convenio.TargetEntity());
            break;
        }
    }
    dam.Convenio = convenio;
    dam.Pix = convenio ? convenio->Pix : TFlag::Nao;
    dam.ValorTotal = total;
    dam.ValorParcela = total;
}

// Builds the bar code and its typed line once the base has saved the DAM, then stores them with a
// second flush.
void TFCadDAM::AfterSave()
{
    TFTarvikUIBaseCadastro::AfterSave();
    auto &dam = static_cast<TDam &>(*Objeto());
    // Loaded with a total of 150.00 due on 10 May, a DAM whose note alone changes keeps its bar
    // code; moving the due date to 15 May builds a new one. A missing remembered value or a
    // missing bar code also counts as a change.
    const bool mudou = !FTotalCarregado || !FVencimentoCarregado || dam.ValorTotal != FTotalCarregado ||
                       dam.DataVencimento != FVencimentoCarregado || !dam.CodigoBarras;
    if (Logica().State() != insert && !mudou)
        return;
    dam.CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(dam, *DAO());
    dam.LinhaDigitavel = TFuncoesCodigoBarra::LinhaDigitavel(dam, QStringLiteral("  "), *DAO());
    DAO()->Flush();
    // The saved values become the new reference, so another save on the same form without changes
    // leaves the codes alone.
    FTotalCarregado = dam.ValorTotal;
    FVencimentoCarregado = dam.DataVencimento;
}

// View mode wins over the argument: even when the base asks for enabled fields, a DAM being viewed
// stays locked.
void TFCadDAM::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    const bool visualizacao = Modo().testFlag(modoVisualizacao);
    const bool habilitar = AHabilitar && !visualizacao;
    // In Qt a disabled parent disables its children, so the groups stay enabled and each editor is
    // set on its own. That keeps the item grid usable for scrolling and selecting in view mode.
    for (QWidget *w : {grpDatas, grpContribuinte, grpImpostos, grpObservacao})
        w->setEnabled(true);
    ed_data_emissao->setEnabled(habilitar);
    ed_data_vencimento->setEnabled(habilitar);
    ed_contribuinte->setEnabled(habilitar);
    // Read-only instead of disabled, so that a long note can still be scrolled and its text
    // copied.
    ed_observacao->setReadOnly(!habilitar);
    ed_valor_base_calculo->setEnabled(habilitar);
    spdAdicionarImposto->setEnabled(habilitar);
    spdRemoverImposto->setEnabled(habilitar);
}

// The mode is applied here and not in the constructor, which receives no mode. The fields are
// locked once more after the base has handled the event, in case it enabled them.
void TFCadDAM::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBaseCadastro::showEvent(AEvent);
    // View mode: no base, no item buttons; the grid fills the item area.
    const bool visualizacao = Modo().testFlag(modoVisualizacao);
    lb_valor_base_calculo->setVisible(!visualizacao);
    ed_valor_base_calculo->setVisible(!visualizacao);
    spdAdicionarImposto->setVisible(!visualizacao);
    spdRemoverImposto->setVisible(!visualizacao);
    if (visualizacao)
        HabilitarCampos(false);
}
