#include "UFCadHabite.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.Utils.Format.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "UEditoresLetras.h"
#include "UFCadBairros.h"
#include "UFCadContribuintes.h"
#include "UFCadLogradouros.h"
#include "UFCadReceitas.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UStringUtils.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <type_traits>

using namespace Tarvik;

namespace {

QPushButton *HabiteBotao(QHBoxLayout *ABarra, const QString &ATexto)
{
    auto *botao = new QPushButton(ATexto);
    botao->setAutoDefault(false);
    ABarra->addWidget(botao);
    return botao;
}

QString HabiteCodigoReceita(const QString &ACodigo)
{
    // "LLLL.LL.LL" over the stored digits.
    if (ACodigo.size() != 8)
        return ACodigo;
    return ACodigo.left(4) + QLatin1Char('.') + ACodigo.mid(4, 2) + QLatin1Char('.') + ACodigo.mid(6, 2);
}

// The city of the municipality's own street: the street and district lookups offer its rows only.
struct THabiteCidadeFiltro {
    int32_t Id = 0;
    QString Nome;
};

THabiteCidadeFiltro HabiteCidadeDosParametros()
{
    // The lookup is registered before any data service may be (a form built only to check it).
    if (!GlobalContainer().HasRegistration<IParametroService>())
        return {};
    const auto servico = GlobalContainer().Resolve<IParametroService>();
    const std::shared_ptr<TParametro> parametro = servico ? servico->getParametroFromDB() : nullptr;
    const TLogradouro *logradouro = parametro ? parametro->Logradouro.Get() : nullptr;
    const TCidade *cidade = logradouro ? logradouro->Cidade.Get() : nullptr;
    return cidade ? THabiteCidadeFiltro{cidade->IdCidade, cidade->Descricao} : THabiteCidadeFiltro{};
}

template <class T> QString HabiteChave(const TLazy<T> &ALazy, int32_t (*AId)(const T &))
{
    const T *alvo = ALazy.Get();
    return alvo ? QString::number(AId(*alvo)) : QString();
}

} // namespace

TFCadHabite::TFCadHabite(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de Habite-se"), AParent), FCalculo(AlvaraConsultasDosServicos())
{
    setObjectName(QStringLiteral("FCadHabite"));
    SetSQLQuery(QStringLiteral("select h.id_habite, h.data_emissao, h.data_vencimento, h.status, h.obra_nome, "
                               "c.nome as contribuinte_nome, h.valor_total_receitas "
                               "from tb_habite h left join tb_contribuinte c on c.id_contribuinte = h.id_contribuinte"));
    const auto coluna = [this](const char *ANome, const QString &ACaption, int ALargura, TFieldKind ATipo,
                               const QString &AFormato = {}) {
        const QString campo = QLatin1String(ANome);
        view->AddColumn(TGridColumn(QStringLiteral("view") + campo, campo, ACaption, -1, ALargura, AFormato, ATipo));
    };
    coluna("ID_HABITE", QStringLiteral("NÚMERO"), 80, TFieldKind::fkInteger);
    coluna("DATA_EMISSAO", QStringLiteral("EMISSÃO"), 90, TFieldKind::fkDate);
    coluna("DATA_VENCIMENTO", QStringLiteral("VENCIMENTO"), 105, TFieldKind::fkDate);
    coluna("STATUS", QStringLiteral("STATUS"), 75, TFieldKind::fkText);
    coluna("CONTRIBUINTE_NOME", QStringLiteral("CONTRIBUINTE"), 260, TFieldKind::fkText);
    coluna("OBRA_NOME", QStringLiteral("OBRA"), 240, TFieldKind::fkText);
    coluna("VALOR_TOTAL_RECEITAS", QStringLiteral("VALOR"), 90, TFieldKind::fkNumeric, QStringLiteral("#,0.00"));
    AddOrder(QStringLiteral("viewID_HABITE"), odDescending);

    SetAlturaCadastro(760);
    PageControlCadastro->setTabText(0, QStringLiteral("Habite-se"));
    auto *principal = new QVBoxLayout(TabSheet1);
    principal->setContentsMargins(4, 4, 4, 4);
    principal->setSpacing(4);
    const auto formulario = [] {
        auto *f = new QFormLayout;
        f->setVerticalSpacing(3);
        f->setLabelAlignment(Qt::AlignLeft);
        return f;
    };

    // Number, dates and kind.
    auto *topo = new QHBoxLayout;
    principal->addLayout(topo);
    auto *numero = formulario();
    auto *datas = formulario();
    auto *tipo = formulario();
    topo->addLayout(numero);
    topo->addSpacing(12);
    topo->addLayout(datas);
    topo->addSpacing(12);
    topo->addLayout(tipo);
    topo->addStretch(1);
    ed_codigo = AddEditor<QLineEdit>("ed_codigo", -1, numero, QStringLiteral("Número:"));
    ed_codigo->setReadOnly(true);
    ed_codigo->setAlignment(Qt::AlignRight);
    ed_codigo->setMaximumWidth(90);
    ed_data_emissao = Campo<&THabite::DataEmissao, TDateEdit>("ed_data_emissao", datas, QStringLiteral("Data Emissão...:"));
    ed_data_vencimento =
        Campo<&THabite::DataVencimento, TDateEdit>("ed_data_vencimento", datas, QStringLiteral("Data Vencimento:"));
    for (TDateEdit *d : {ed_data_emissao, ed_data_vencimento})
        d->setMaximumWidth(110);
    ed_tipo_habite = Campo<&THabite::Tipo, QComboBox>(
        "ed_tipo_habite", tipo, QStringLiteral("Tipo:"),
        {{QStringLiteral("T"), QStringLiteral("T - Total")}, {QStringLiteral("P"), QStringLiteral("P - Parcial")}});
    ed_tipo_habite->setMinimumWidth(120);

    // Taxpayer.
    gbContribuinte = new QGroupBox(QStringLiteral("Contribuinte"), TabSheet1);
    auto *contrib = new QGridLayout(gbContribuinte);
    contrib->setVerticalSpacing(2);
    auto *formContrib = formulario();
    contrib->addLayout(formContrib, 0, 0, 1, 4);
    const TCampoBusca contribuinte =
        CampoBusca(formContrib, "ed_contribuinte", QStringLiteral("Código....:"), "lb_contribuinte", 7);
    ed_contribuinte = contribuinte.Edit;
    lb_contribuinte = contribuinte.Descricao;
    SetTag(ed_contribuinte, 1);
    const auto rotulo = [&](const QString &ACaption, const char *ANome, int ALinha, int AColuna) {
        contrib->addWidget(new QLabel(ACaption, gbContribuinte), ALinha, AColuna);
        auto *valor = new QLabel(gbContribuinte);
        valor->setObjectName(QLatin1String(ANome));
        valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
        contrib->addWidget(valor, ALinha, AColuna + 1);
        return valor;
    };
    lb_cpf_cnpj_contribuinte = rotulo(QStringLiteral("CPF/CNPJ.:"), "lb_cpf_cnpj_contribuinte", 1, 0);
    lb_endereco_contribuinte = rotulo(QStringLiteral("Endereço.:"), "lb_endereco_contribuinte", 1, 2);
    contrib->setColumnStretch(1, 1);
    contrib->setColumnStretch(3, 3);
    principal->addWidget(gbContribuinte);

    // Technician.
    gbResponsavel = new QGroupBox(QStringLiteral("Responsável Técnico"), TabSheet1);
    auto *responsavel = new QHBoxLayout(gbResponsavel);
    auto *formNome = formulario();
    auto *formCrea = formulario();
    auto *formUf = formulario();
    responsavel->addLayout(formNome, 3);
    responsavel->addLayout(formCrea, 1);
    responsavel->addLayout(formUf);
    ed_responsavel_tecnico =
        Campo<&THabite::ResponsavelTecnico>("ed_responsavel_tecnico", formNome, QStringLiteral("Nome......:"));
    ed_crea_numero = Campo<&THabite::CreaNum>("ed_crea_numero", formCrea, QStringLiteral("CREA Nº:"));
    QList<TOpcao> ufs;
    for (const QString &uf : TFCadContribuintes::Ufs)
        ufs.append({uf, uf});
    ed_crea_uf = Campo<&THabite::CreaUf, QComboBox>("ed_crea_uf", formUf, QStringLiteral("UF:"), ufs);
    ed_crea_uf->setMaximumWidth(70);
    principal->addWidget(gbResponsavel);

    // The work and its address.
    gbObra = new QGroupBox(QStringLiteral("Dados da Obra"), TabSheet1);
    auto *obra = new QGridLayout(gbObra);
    obra->setVerticalSpacing(3);
    auto *obraNome = formulario();
    obra->addLayout(obraNome, 0, 0, 1, 3);
    ed_nome_obra = Campo<&THabite::ObraNome>("ed_nome_obra", obraNome, QStringLiteral("Nome da Obra:"));
    auto *obraEndereco = formulario();
    auto *obraNumero = formulario();
    auto *obraDados = formulario();
    obra->addLayout(obraEndereco, 1, 0);
    obra->addLayout(obraNumero, 1, 1);
    obra->addLayout(obraDados, 1, 2);
    obra->setColumnStretch(0, 3);
    obra->setColumnStretch(1, 1);
    obra->setColumnStretch(2, 1);
    const TCampoBusca logradouro =
        CampoBusca(obraEndereco, "ed_logradouro", QStringLiteral("Logradouro..:"), "lb_logradouro", 7);
    ed_logradouro = logradouro.Edit;
    lb_logradouro = logradouro.Descricao;
    SetTag(ed_logradouro, 1);
    const TCampoBusca bairro = CampoBusca(obraEndereco, "ed_bairro", QStringLiteral("Bairro......:"), "lb_bairro", 7);
    ed_bairro = bairro.Edit;
    lb_bairro = bairro.Descricao;
    SetTag(ed_bairro, 1);
    ed_complemento =
        Campo<&THabite::EnderecoComplemento>("ed_complemento", obraEndereco, QStringLiteral("Complemento.:"));
    ed_numero = Campo<&THabite::EnderecoNumero>("ed_numero", obraNumero, QStringLiteral("Número:"));
    ed_numero->setMaximumWidth(110);
    // The CEP is stored as its digits: the mask's literals are taken out on save.
    ed_cep = AddEditor<TMaskEdit>("ed_cep", 1, obraNumero, QStringLiteral("CEP...:"));
    ed_cep->SetEditMask(QStringLiteral("99999\\-999;1;_"));
    ed_cep->setMaximumWidth(110);
    ed_art = Campo<&THabite::ObraArt>("ed_art", obraNumero, QStringLiteral("ART...:"));
    SetTag(ed_art, 1);
    ed_alvara = Campo<&THabite::NumeroAlvara>("ed_alvara", obraNumero, QStringLiteral("Alvará:"));
    ed_area_total = Campo<&THabite::ObraAreaTotal, TCurrencyEdit>("ed_area_total", obraDados, QStringLiteral("Área Total (m²):"));
    ed_area_total->SetDisplayFormat(QStringLiteral(",0.00"));
    ed_area_total->setMaximumWidth(120);
    ed_qtd_unidades =
        Campo<&THabite::ObraQtdUnidades>("ed_qtd_unidades", obraDados, QStringLiteral("Qtd. Unidades..:"));
    ed_qtd_unidades->setValidator(new QIntValidator(0, 999999999, ed_qtd_unidades));
    ed_qtd_unidades->setMaximumWidth(120);
    ed_data_inicial =
        Campo<&THabite::ObraDataInicial, TDateEdit>("ed_data_inicial", obraDados, QStringLiteral("Data Inicial...:"));
    ed_data_final = Campo<&THabite::ObraDataFinal, TDateEdit>("ed_data_final", obraDados, QStringLiteral("Data Final.....:"));
    for (TDateEdit *d : {ed_data_inicial, ed_data_final})
        d->setMaximumWidth(120);
    for (QLineEdit *e : {ed_responsavel_tecnico, ed_crea_numero, ed_nome_obra, ed_numero, ed_complemento, ed_art, ed_alvara})
        MaiusculasAoDigitar(e);
    principal->addWidget(gbObra);

    // Free texts.
    auto *textos = new QHBoxLayout;
    principal->addLayout(textos);
    const auto memo = [&](QGroupBox *&AGrupo, const QString &ACaption, const char *ANome) {
        AGrupo = new QGroupBox(ACaption, TabSheet1);
        auto *l = new QVBoxLayout(AGrupo);
        l->setContentsMargins(4, 4, 4, 4);
        auto *m = new QPlainTextEdit(AGrupo);
        m->setObjectName(QLatin1String(ANome));
        m->setMinimumHeight(50);
        m->setMaximumHeight(80);
        l->addWidget(m);
        textos->addWidget(AGrupo);
        return m;
    };
    ed_especificacao = memo(gbEspecificacao, QStringLiteral("Especificação"), "ed_especificacao");
    Bind<&THabite::Especificacao>(ed_especificacao);
    SetTag(ed_especificacao, 0); // may stay empty
    ed_observacao = memo(gbObservacao, QStringLiteral("Observação"), "ed_observacao");
    Bind<&THabite::Observacao>(ed_observacao);

    // Taxes and fees: the grid page and the line editor page.
    gbImpostos = new QGroupBox(QStringLiteral("Impostos / Taxas"), TabSheet1);
    auto *impostos = new QVBoxLayout(gbImpostos);
    impostos->setContentsMargins(4, 4, 4, 4);
    pcImpostos = new QStackedWidget(gbImpostos);
    impostos->addWidget(pcImpostos);
    // The two pages stay unnamed: the base form takes every named control of its sheets for an editor.
    pagina_grid = new QWidget;
    auto *lista = new QVBoxLayout(pagina_grid);
    lista->setContentsMargins(0, 0, 0, 0);
    auto *barra = new QHBoxLayout;
    btInserirImposto = HabiteBotao(barra, QStringLiteral("Inserir Imposto/Taxa"));
    btEditarImposto = HabiteBotao(barra, QStringLiteral("Editar Imposto/Taxa"));
    btDeletarImposto = HabiteBotao(barra, QStringLiteral("Deletar Imposto/Taxa"));
    barra->addStretch(1);
    lista->addLayout(barra);
    cdsImpostos = new QTableWidget(0, 5, pagina_grid);
    cdsImpostos->setHorizontalHeaderLabels({QStringLiteral("CÓDIGO"), QStringLiteral("IMPOSTO / TAXA"),
                                            QStringLiteral("BASE CÁLCULO"), QStringLiteral("REFERÊNCIA"),
                                            QStringLiteral("VALOR")});
    cdsImpostos->setSelectionBehavior(QAbstractItemView::SelectRows);
    cdsImpostos->setSelectionMode(QAbstractItemView::SingleSelection);
    cdsImpostos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cdsImpostos->verticalHeader()->hide();
    cdsImpostos->verticalHeader()->setDefaultSectionSize(22);
    cdsImpostos->horizontalHeader()->setStretchLastSection(true);
    cdsImpostos->setColumnWidth(0, 90);
    cdsImpostos->setColumnWidth(1, 330);
    cdsImpostos->setColumnWidth(2, 120);
    cdsImpostos->setColumnWidth(3, 110);
    cdsImpostos->setMinimumHeight(120);
    lista->addWidget(cdsImpostos);
    lb_total_impostos = new QLabel(pagina_grid);
    lb_total_impostos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont negrito = lb_total_impostos->font();
    negrito.setBold(true);
    lb_total_impostos->setFont(negrito);
    lista->addWidget(lb_total_impostos);
    pcImpostos->addWidget(pagina_grid);
    MenuImpostos = new QMenu(cdsImpostos);
    AdicionarNovoImposto = MenuImpostos->addAction(QStringLiteral("Adicionar Novo Imposto/taxa"));
    EditarImposto = MenuImpostos->addAction(QStringLiteral("Editar imposto/taxa"));
    RemoverImposto = MenuImpostos->addAction(QStringLiteral("Remover imposto/taxa"));
    cdsImpostos->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cdsImpostos, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { MenuImpostos->exec(cdsImpostos->viewport()->mapToGlobal(APos)); });

    pagina_edicao = new QWidget;
    auto *editor = formulario();
    pagina_edicao->setLayout(editor);
    const TCampoBusca imposto = CampoBusca(editor, "ed_imposto", QStringLiteral("Imposto/Taxa..:"), "lb_imposto", 7);
    ed_imposto = imposto.Edit;
    lb_imposto = imposto.Descricao;
    ed_tipo = new TComboLetras({QStringLiteral("V - Valor"), QStringLiteral("U - UFM/UFIR")}, pagina_edicao);
    ed_tipo->setObjectName(QStringLiteral("ed_tipo"));
    ed_tipo->setMaximumWidth(140);
    editor->addRow(QStringLiteral("Tipo..........:"), ed_tipo);
    ed_aliquota = new TCurrencyEdit(pagina_edicao);
    ed_aliquota->setObjectName(QStringLiteral("ed_aliquota"));
    ed_aliquota->setMaximumWidth(140);
    editor->addRow(QStringLiteral("Valor.........:"), ed_aliquota);
    auto *barraEditor = new QHBoxLayout;
    btImpostoOK = HabiteBotao(barraEditor, QStringLiteral("OK"));
    btImpostoCancelar = HabiteBotao(barraEditor, QStringLiteral("Cancelar"));
    barraEditor->addStretch(1);
    editor->addRow(QString(), barraEditor);
    pcImpostos->addWidget(pagina_edicao);
    // The lines keep their room: the grid with its five rows, or the line editor.
    gbImpostos->setMinimumHeight(200);
    principal->addWidget(gbImpostos, 1);

    RegistrarButtonEdits();

    const auto guardado = [this](void (TFCadHabite::*AMetodo)()) {
        return [this, AMetodo] {
            RunGuarded([this, AMetodo] {
                try {
                    (this->*AMetodo)();
                } catch (const ERecusa &e) {
                    ::TDialogUtils::ShowMessage(e.Mensagem());
                }
            });
        };
    };
    // Each button clicks its menu item.
    connect(btInserirImposto, &QPushButton::clicked, AdicionarNovoImposto, &QAction::trigger);
    connect(btEditarImposto, &QPushButton::clicked, EditarImposto, &QAction::trigger);
    connect(btDeletarImposto, &QPushButton::clicked, RemoverImposto, &QAction::trigger);
    connect(AdicionarNovoImposto, &QAction::triggered, this, guardado(&TFCadHabite::AdicionarNovoImpostoClick));
    connect(EditarImposto, &QAction::triggered, this, guardado(&TFCadHabite::EditarImpostoClick));
    connect(RemoverImposto, &QAction::triggered, this, guardado(&TFCadHabite::RemoverImpostoClick));
    connect(btImpostoOK, &QPushButton::clicked, this, guardado(&TFCadHabite::btImpostoOKClick));
    connect(btImpostoCancelar, &QPushButton::clicked, this, guardado(&TFCadHabite::btImpostoCancelarClick));
    connect(ed_area_total, &QLineEdit::editingFinished, this, guardado(&TFCadHabite::ed_area_totalExit));
    connect(ed_tipo, &QComboBox::currentIndexChanged, this, [this] { ed_tipoPropertiesChange(); });
    connect(ed_tipo, &QComboBox::editTextChanged, this, [this] { ed_tipoPropertiesChange(); });
}

TFCadHabite::~TFCadHabite()
{
    // Editors losing the focus while the base form tears them down must not reach this part.
    for (QObject *filho : findChildren<QObject *>())
        QObject::disconnect(filho, nullptr, this, nullptr);
}

THabite &TFCadHabite::habite() const { return static_cast<THabite &>(*Objeto()); }

bool TFCadHabite::inserindo() { return Logica().State() == insert; }

bool TFCadHabite::visualizando() const { return Modo().testFlag(modoVisualizacao); }

bool TFCadHabite::EditandoImposto() const { return pcImpostos->currentWidget() == pagina_edicao; }

void TFCadHabite::RegistrarButtonEdits()
{
    auto *manager = TButtonEditManager::GetInstance().get();
    const TModo buscaComBotoes = TModo(modoBusca | pnlGrid | pnlBotoes | btnNovoVisible | btnNovoEnabled | btnEditarVisible |
                                       btnCancelarVisible | btnCancelarEnabled | btnDeletarVisible | btnSalvarVisible |
                                       btnSalvarEnabled | btnImprimirVisible | btnImprimirEnabled);
    manager->RegistrarButtonEdit<TContribuinte, TFCadContribuintes>(
        ed_contribuinte, lb_contribuinte, true, buscaComBotoes, QStringLiteral("Selecione o Contribuinte"),
        QStringLiteral("Contribuinte não encontrado!"), QString(), QStringLiteral("Nome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            contribuinteEscolhido(AEncontrou ? dynamic_cast<TContribuinte *>(AObjeto.get()) : nullptr);
        });

    // Streets and districts of the municipality's city only; its id goes in as a bound value.
    const auto registrarEndereco = [this, manager](TButtonEdit *AEdit, QLabel *ALabel, const QString &ANome,
                                                   const QString &AMensagem, auto *ATipo) {
        using TFormEndereco = std::remove_pointer_t<decltype(ATipo)>;
        using TEntidade = std::conditional_t<std::is_same_v<TFormEndereco, TFCadLogradouros>, TLogradouro, TBairro>;
        auto registro = [ALabel, ANome, AMensagem](QString &ATitulo, QString &AMsg, QString &ADescricao, QString &ARetorno,
                                                   QLabel *&ALbl, TSqlCondition &AWhere, TModo &AModo) {
            const THabiteCidadeFiltro cidade = HabiteCidadeDosParametros();
            ATitulo = QStringLiteral("Selecione o ") + ANome + QStringLiteral("   [Filtro: Cidade = ") + cidade.Nome +
                      QLatin1Char(']');
            AMsg = AMensagem;
            ADescricao = QStringLiteral("Descricao");
            ARetorno = QString();
            ALbl = ALabel;
            AModo = ModoSomenteBuscaLista;
            AWhere = TSqlCondition(QStringLiteral("(id_cidade = :id_cidade_habite)"),
                                   {{QStringLiteral("id_cidade_habite"), cidade.Id}});
        };
        // A street or district already chosen proposes its city to the lookup form.
        auto antes = [this](const std::shared_ptr<TEntity> &, TFTarvikUIBaseCadastro *AForm) {
            auto *form = dynamic_cast<TFCadEnderecoMunicipio *>(AForm);
            if (!form || !Objeto())
                return;
            const TEntidade *escolhido = nullptr;
            if constexpr (std::is_same_v<TEntidade, TLogradouro>)
                escolhido = habite().Logradouro.Get();
            else
                escolhido = habite().Bairro.Get();
            if (const TCidade *cidade = escolhido ? escolhido->Cidade.Get() : nullptr)
                form->ibge_cidade = cidade->Codigo;
        };
        manager->RegistrarButtonEdit<TEntidade, TFormEndereco>(AEdit, true, registro, {}, antes);
    };
    registrarEndereco(ed_logradouro, lb_logradouro, QStringLiteral("Logradouro"), QStringLiteral("Logradouro não encontrado!"),
                      static_cast<TFCadLogradouros *>(nullptr));
    registrarEndereco(ed_bairro, lb_bairro, QStringLiteral("Bairro"), QStringLiteral("Bairro não encontrado!"),
                      static_cast<TFCadBairros *>(nullptr));

    manager->RegistrarButtonEdit<TReceita, TFCadReceitas>(
        ed_imposto, lb_imposto, true, ModoSomenteBuscaLista, QStringLiteral("Escolha a Receita"),
        QStringLiteral("Receita não encontrada!"), QString(), QStringLiteral("Descricao"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            ed_tipo->SetLetra(QString());
            ed_aliquota->clear();
            auto *r = AEncontrou ? dynamic_cast<TReceita *>(AObjeto.get()) : nullptr;
            if (r) {
                // An index revenue shows its I, which the editor's list lacks: OK then refuses it.
                const QString tipo = r->ValorTipo.value_or(QString());
                if (tipo == QLatin1String("I"))
                    ed_tipo->setEditText(tipo);
                else
                    ed_tipo->SetLetra(tipo);
                ed_aliquota->SetValue(r->Valor);
            }
        });
}

void TFCadHabite::LimparContribuinte()
{
    lb_cpf_cnpj_contribuinte->clear();
    lb_endereco_contribuinte->clear();
}

void TFCadHabite::contribuinteEscolhido(const TContribuinte *AContribuinte)
{
    LimparContribuinte();
    if (!AContribuinte)
        return;
    lb_cpf_cnpj_contribuinte->setText(AContribuinte->Tipo == QLatin1String("F") ? TFormatador::CPF(AContribuinte->CpfCnpj)
                                                                                : TFormatador::CNPJ(AContribuinte->CpfCnpj));
    const TLogradouro *logradouro = AContribuinte->Logradouro.Get();
    if (logradouro)
        lb_endereco_contribuinte->setText(logradouro->NomeCompleto());
    // The work is usually at the owner's address: proposed while no street was typed.
    if (visualizando() || !ed_logradouro->text().trimmed().isEmpty() || !logradouro)
        return;
    ed_logradouro->setText(QString::number(logradouro->IdLogradouro));
    ed_numero->setText(AContribuinte->EnderecoNumero);
    ed_complemento->setText(AContribuinte->EnderecoComplemento.value_or(QString()));
    if (const TBairro *bairro = AContribuinte->Bairro.Get())
        ed_bairro->setText(QString::number(bairro->IdBairro));
    ed_cep->setText(AContribuinte->Cep);
}

void TFCadHabite::sincronizar()
{
    FCalculo.Area = ed_area_total->text().trimmed().isEmpty() ? 0.0 : ed_area_total->Value();
    FCalculo.DataEmissao = ed_data_emissao->Date();
    FCalculo.Inserindo = inserindo();
    FCalculo.Status = Objeto() ? habite().Status.value_or(QString()) : QString();
}

void TFCadHabite::Recalcular()
{
    sincronizar();
    FCalculo.Recalcular(std::max(0, cdsImpostos->currentRow()));
    mostrarImpostos();
}

void TFCadHabite::mostrarImpostos()
{
    const auto &linhas = FCalculo.Linhas();
    cdsImpostos->setRowCount(static_cast<int>(linhas.size()));
    int r = 0;
    for (const TLinhaReceita &l : linhas) {
        const QStringList textos = {HabiteCodigoReceita(l.CodigoReceita), l.Descricao, l.BaseCalculoDescricao,
                                    l.ReferenciaDescricao, FormatFloat(QStringLiteral("#,0.00"), l.Valor)};
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos.at(c));
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cdsImpostos->setItem(r, c, item);
        }
        ++r;
    }
    if (!linhas.empty() && cdsImpostos->currentRow() < 0)
        cdsImpostos->selectRow(0);
    lb_total_impostos->setText(QStringLiteral("Total: ") + FormatFloat(QStringLiteral("#,0.00"), FCalculo.Total()));
}

void TFCadHabite::mostrarPaginaGrid()
{
    pcImpostos->setCurrentWidget(pagina_grid);
    for (QPushButton *b : {btInserirImposto, btEditarImposto, btDeletarImposto})
        b->setVisible(!visualizando());
}

void TFCadHabite::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBaseCadastro::showEvent(AEvent);
    mostrarPaginaGrid();
}

void TFCadHabite::LimparCampos()
{
    TFTarvikUIBaseCadastro::LimparCampos();
    if (!lb_total_impostos)
        return;
    LimparContribuinte();
    ed_codigo->clear();
    ed_cep->clear();
    mostrarPaginaGrid();
}

void TFCadHabite::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    FCalculo.CarregarImpostos(habite()); // a fresh record: no lines
    mostrarImpostos();
    if (id_habite_para_duplicar != 0) {
        Duplicar(id_habite_para_duplicar);
        return;
    }
    const QDate hoje = TFuncoes::getDataCliente();
    ed_data_emissao->SetDate(hoje);
    ed_data_vencimento->SetDate(hoje);
    ed_data_emissao->setFocus();
}

void TFCadHabite::Duplicar(int32_t AIdHabite)
{
    const std::shared_ptr<THabite> origem = DAO()->Manager().Find<THabite>(QVariant(AIdHabite));
    if (!origem)
        return;
    THabite &h = habite();
    THabiteCalculo::CopiarParaDuplicata(*origem, h, TFuncoes::getDataCliente());
    TFTarvikUIBaseCadastro::ObjectToForm();
    ed_logradouro->setText(HabiteChave<TLogradouro>(h.Logradouro, [](const TLogradouro &l) { return l.IdLogradouro; }));
    ed_bairro->setText(HabiteChave<TBairro>(h.Bairro, [](const TBairro &b) { return b.IdBairro; }));
    ed_cep->setText(h.Cep);
    ed_codigo->clear();
    Recalcular();
}

void TFCadHabite::ed_area_totalExit() { Recalcular(); }

void TFCadHabite::ed_tipoPropertiesChange()
{
    ed_aliquota->SetDisplayFormat(ed_tipo->Letra() == QLatin1String("V") ? QStringLiteral("R$ ,0.00") : QStringLiteral(",0.00"));
}

// ---- Tax lines ----

void TFCadHabite::AdicionarNovoImpostoClick()
{
    FCalculo.VerificarLimite();
    pcImpostos->setCurrentWidget(pagina_edicao);
    for (QPushButton *b : {btInserirImposto, btEditarImposto, btDeletarImposto})
        b->setVisible(false);
    ed_imposto->setEnabled(true);
    ed_imposto->clear();
    ed_tipo->SetLetra(QString());
    ed_aliquota->clear();
    ed_imposto->setFocus();
}

void TFCadHabite::EditarImpostoClick()
{
    const int r = cdsImpostos->currentRow();
    if (cdsImpostos->rowCount() == 0 || r < 0) {
        ::TDialogUtils::ShowMessage(QStringLiteral("Nenhum imposto selecionado!"), mtInformation);
        return;
    }
    const TLinhaReceita linha = FCalculo.Linhas()[static_cast<std::size_t>(r)];
    pcImpostos->setCurrentWidget(pagina_edicao);
    for (QPushButton *b : {btInserirImposto, btEditarImposto, btDeletarImposto})
        b->setVisible(false);
    ed_imposto->setText(QString::number(linha.IdReceita));
    ed_imposto->setEnabled(false);
    if (linha.TipoValor == QLatin1String("I"))
        ed_tipo->setEditText(linha.TipoValor);
    else
        ed_tipo->SetLetra(linha.TipoValor);
    ed_aliquota->SetValue(linha.Referencia);
    ed_aliquota->setFocus();
}

void TFCadHabite::RemoverImpostoClick()
{
    const int r = cdsImpostos->currentRow();
    if (cdsImpostos->rowCount() == 0 || r < 0) {
        ::TDialogUtils::ShowMessage(QStringLiteral("Nenhum imposto/taxa selecionado!"), mtInformation);
        return;
    }
    const QString descricao = FCalculo.Linhas()[static_cast<std::size_t>(r)].Descricao;
    if (!::TDialogUtils::JanelaSimNao(QStringLiteral("Confirmação"),
                                      QStringLiteral("Deseja remover o seguinte imposto/taxa: ") + descricao +
                                          QStringLiteral("?"),
                                      bSim))
        return;
    FCalculo.Remover(r);
    mostrarImpostos();
}

void TFCadHabite::btImpostoOKClick()
{
    if (lb_imposto->text().isEmpty()) {
        ::TDialogUtils::ShowMessage(QStringLiteral("Informe o código da receita!"), mtInformation);
        ed_imposto->setFocus();
        return;
    }
    const QString tipo = ed_tipo->currentText().left(1).toUpper();
    if (tipo.trimmed().isEmpty()) {
        ::TDialogUtils::ShowMessage(QStringLiteral("Informe o tipo do valor da receita!"), mtInformation);
        ed_tipo->setFocus();
        return;
    }
    if (ed_aliquota->text().trimmed().isEmpty()) {
        ::TDialogUtils::ShowMessage(QStringLiteral("Informe o valor do imposto!"), mtInformation);
        ed_aliquota->setFocus();
        return;
    }
    sincronizar();
    try {
        FCalculo.AdicionarImposto(ed_imposto->text().toInt(), tipo, ed_aliquota->Value());
    } catch (const ERecusaImposto &) {
        ed_tipo->setFocus();
        throw;
    }
    mostrarImpostos();
    mostrarPaginaGrid();
}

void TFCadHabite::btImpostoCancelarClick() { mostrarPaginaGrid(); }

// ---- Save and load ----

bool TFCadHabite::Validar()
{
    sincronizar();
    const auto falha = FCalculo.Validar(ed_data_vencimento->Date(), EditandoImposto());
    if (!falha)
        return true;
    ::TDialogUtils::ShowMessage(falha->Mensagem, mtInformation);
    MostrarPrimeiraAba();
    switch (falha->Campo) {
    case THabiteCalculo::TCampoFalha::Vencimento:
        ed_data_vencimento->setFocus();
        break;
    case THabiteCalculo::TCampoFalha::LinhaEmEdicao:
        ed_aliquota->setFocus();
        break;
    case THabiteCalculo::TCampoFalha::Impostos:
        break;
    }
    return false;
}

void TFCadHabite::btSalvarClick()
{
    if (!Validar())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
}

void TFCadHabite::FormToObject()
{
    THabite &h = habite();
    if (FCalculo.Linhas().size() > static_cast<std::size_t>(TSlotsReceita::Quantidade))
        ERecusa::Aviso(THabiteCalculo::MsgMaximoImpostos);
    TFTarvikUIBaseCadastro::FormToObject();
    h.Cep = TFuncoes::getSomenteNumeros(ed_cep->text());
    FCalculo.GravarImpostos(h);
    if (inserindo()) {
        h.QtdImpressao = 0;
        h.Status = QStringLiteral("L");
        h.CancelamentoData.reset();
        h.CancelamentoMotivo.reset();
    }
}

void TFCadHabite::ObjectToForm()
{
    TFTarvikUIBaseCadastro::ObjectToForm();
    const THabite &h = habite();
    ed_codigo->setText(h.IdHabite != 0 ? QLocale(QLocale::Portuguese, QLocale::Brazil).toString(h.IdHabite) : QString());
    ed_cep->setText(h.Cep);
    // The street first: a taxpayer shown with the work's street empty would propose their own address.
    ed_logradouro->setText(HabiteChave<TLogradouro>(h.Logradouro, [](const TLogradouro &l) { return l.IdLogradouro; }));
    ed_bairro->setText(HabiteChave<TBairro>(h.Bairro, [](const TBairro &b) { return b.IdBairro; }));
    ed_contribuinte->setText(
        HabiteChave<TContribuinte>(h.Contribuinte, [](const TContribuinte &c) { return c.IdContribuinte; }));
    if (!inserindo()) {
        // The lines shown are the stored ones, whatever the parameters or rates say today.
        FCalculo.CarregarImpostos(h);
        mostrarImpostos();
    }
}

void TFCadHabite::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    if (!gbImpostos)
        return;
    const bool livre = AHabilitar && !visualizando();
    for (QWidget *w : std::initializer_list<QWidget *>{ed_data_emissao, ed_data_vencimento, ed_tipo_habite, gbContribuinte,
                                                        gbResponsavel, gbObra, gbEspecificacao, gbObservacao, gbImpostos})
        w->setEnabled(livre);
    for (QPushButton *b : {btInserirImposto, btEditarImposto, btDeletarImposto})
        b->setVisible(!visualizando());
}
