/*
 * Edits an occupancy permit: dates, taxpayer, technician, the work with its address, free texts
 * and the tax and fee lines. The bound editors are moved to and from THabite by the base form,
 * while the lines live in FCalculo and are drawn by gbImpostos. FCalculo does not read the screen,
 * so sincronizar has to hand it the area, issue date and status before it calculates or validates.
 * Stored records show their lines as saved; new and duplicated ones have them worked out by
 * Recalcular. Saving goes through Validar first, and FormToObject then writes the lines into the
 * record.
 */
#include "UFCadHabite.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "UFCadBairros.h"
#include "UFCadContribuintes.h"
#include "UFCadLogradouros.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UStringUtils.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <type_traits>

using namespace Tarvik;

namespace {

// The city of the municipality's own street: the street and district lookups offer its rows only.
struct THabiteCidadeFiltro {
    // Stays 0 when no city can be found; the lookup condition is still applied then and compares
    // id_cidade with 0.
    int32_t Id = 0;
    QString Nome;
};

// Follows the parameters to their street and on to its city, giving the empty filter as soon as a
// link is missing. The id and name are copied out, so the result does not depend on the parameter
// record staying alive.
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

} // namespace

TFCadHabite::TFCadHabite(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de Habite-se"), AParent), FCalculo(AlvaraConsultasDosServicos())
{
    setObjectName(QStringLiteral("FCadHabite"));
    // The left join keeps a permit in the list even when its taxpayer row is not found. The
    // columns below are declared by field name because the list mixes two tables, so a name
    // changed in the select, such as the alias contribuinte_nome, has to be changed there too.
    SetSQLQuery(QStringLiteral("select h.id_habite, h.data_emissao, h.data_vencimento, h.status, h.obra_nome, "
                               "c.nome as contribuinte_nome, h.valor_total_receitas "
                               "from tb_habite h left join tb_contribuinte c on c.id_contribuinte = h.id_contribuinte"));
    Coluna(QStringLiteral("ID_HABITE"), QStringLiteral("NÚMERO"), 80, TFieldKind::fkInteger);
    Coluna(QStringLiteral("DATA_EMISSAO"), QStringLiteral("EMISSÃO"), 90, TFieldKind::fkDate);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), 105, TFieldKind::fkDate);
    Coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), 75);
    Coluna(QStringLiteral("CONTRIBUINTE_NOME"), QStringLiteral("CONTRIBUINTE"), 260);
    Coluna(QStringLiteral("OBRA_NOME"), QStringLiteral("OBRA"), 240);
    Coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("VALOR"), 90, TFieldKind::fkNumeric, QStringLiteral("#,0.00"));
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
    // Not bound to a member of THabite: ObjectToForm writes the number as formatted text and
    // FormToObject does not read it back. For the same reason LimparCampos has to clear it by
    // hand.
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
    // Puts a caption in the given column and its value label in the next one. The calls use
    // columns 0 and 2, so the values land in 1 and 3, which are the columns given stretch below.
    // The text can be selected with the mouse for copying.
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
    // The states come from the taxpayer form's own list, so both forms offer the same ones; code
    // and caption are the same text.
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
    // Created without its binding, which is made further down together with the lookups, where the
    // order matters. The mask takes five digits, a fixed hyphen and three digits, as in 12345-678.
    ed_cep = AddEditor<TMaskEdit>("ed_cep", 1, obraNumero, QStringLiteral("CEP...:"));
    ed_cep->SetEditMask(QStringLiteral("99999\\-999;1;_"));
    ed_cep->setMaximumWidth(110);
    ed_art = Campo<&THabite::ObraArt>("ed_art", obraNumero, QStringLiteral("ART...:"));
    SetTag(ed_art, 1);
    ed_alvara = Campo<&THabite::NumeroAlvara>("ed_alvara", obraNumero, QStringLiteral("Alvará:"));
    ed_area_total = Campo<&THabite::ObraAreaTotal, TCurrencyEdit>("ed_area_total", obraDados, QStringLiteral("Área Total (m²):"));
    ed_area_total->SetDisplayFormat(QStringLiteral(",0.00"));
    ed_area_total->setMaximumWidth(120);
    ed_qtd_unidades = AddEditor<QLineEdit>("ed_qtd_unidades", 0, obraDados, QStringLiteral("Qtd. Unidades..:"));
    Bind<&THabite::ObraQtdUnidades>(ed_qtd_unidades).Contagem();
    // The upper limit of nine nines stays below 2147483647, so whatever the validator accepts fits
    // a 32-bit integer.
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
    // Builds a titled group with one text box. The group is assigned through the reference
    // parameter and the text box is returned, because HabilitarCampos needs the group and the
    // binding needs the box.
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
    // Bound last, in this order: a taxpayer shown while the work's street is still empty would
    // propose their own address.
    VincularComLargura(ed_cep, [&] { Bind<&THabite::Cep>(ed_cep).Digitos(); });
    VincularComLargura(ed_logradouro, [&] { Bind<&THabite::Logradouro>(ed_logradouro); });
    VincularComLargura(ed_bairro, [&] { Bind<&THabite::Bairro>(ed_bairro); });
    VincularComLargura(ed_contribuinte, [&] { Bind<&THabite::Contribuinte>(ed_contribuinte); });

    // Taxes and fees: the grid page and the line editor page.
    TEditorImpostos::TAparencia aparencia = TEditorImpostos::TAparencia::Documento();
    aparencia.Larguras = {90, 330, 120, 110};
    aparencia.AlturaGrade = 120;
    aparencia.RotuloValor = QStringLiteral("Valor.........:");
    aparencia.IndicePercentual = false;
    gbImpostos = new TEditorImpostos(aparencia, FCalculo, TabSheet1);
    // Called when the line editor is confirmed. The area or issue date may have changed since the
    // last calculation, so both are handed to FCalculo again before the line is added.
    gbImpostos->AoConfirmar = [this](int32_t AIdReceita, const QString &ATipo, double AValor) {
        sincronizar();
        FCalculo.AdicionarImposto(AIdReceita, ATipo, AValor);
    };
    // The lines keep their room: the grid with its five rows, or the line editor.
    gbImpostos->setMinimumHeight(200);
    principal->addWidget(gbImpostos, 1);

    // Comes after the page is complete, since the lookups take the editors and labels by pointer,
    // and those must exist by now.
    RegistrarButtonEdits();

    // Turns a method of this form into a slot that runs under RunGuarded, because an exception
    // must not travel out through Qt's event loop. Further signals of this form can be connected
    // the same way.
    const auto guardado = [this](void (TFCadHabite::*AMetodo)()) {
        return [this, AMetodo] { RunGuarded([this, AMetodo] { (this->*AMetodo)(); }); };
    };
    // editingFinished comes on Enter or when the focus leaves, so the lines are not recalculated
    // at each keystroke.
    connect(ed_area_total, &QLineEdit::editingFinished, this, guardado(&TFCadHabite::ed_area_totalExit));
}

// The members of this class are gone once this destructor ends, but the child widgets and their
// connections live on until the QWidget and QObject destructors run. An area editor losing focus
// in between would call Recalcular on a destroyed FCalculo. The search for children is recursive,
// so editors nested in group boxes are disconnected as well.
TFCadHabite::~TFCadHabite()
{
    // Editors losing the focus while the base form tears them down must not reach this part.
    for (QObject *filho : findChildren<QObject *>())
        QObject::disconnect(filho, nullptr, this, nullptr);
}

// Dereferences the current record without a test, so a record must be loaded. Code that can run
// without one, such as sincronizar, checks Objeto() first. The static_cast relies on this form
// holding nothing but THabite records.
THabite &TFCadHabite::habite() const { return static_cast<THabite &>(*Objeto()); }

bool TFCadHabite::inserindo() { return Logica().State() == insert; }

bool TFCadHabite::visualizando() const { return Modo().testFlag(modoVisualizacao); }

bool TFCadHabite::EditandoImposto() const { return gbImpostos->Editando(); }

// Attaches the three code lookups. The taxpayer lookup reports its result to
// contribuinteEscolhido; streets and districts share one generic lambda, as they differ just in
// form, entity and texts.
void TFCadHabite::RegistrarButtonEdits()
{
    auto *manager = TButtonEditManager::GetInstance().get();
    // New, cancel, save and print are given both their visible and enabled flags; edit and delete
    // are given the visible one alone.
    const TModo buscaComBotoes = TModo(modoBusca | pnlGrid | pnlBotoes | btnNovoVisible | btnNovoEnabled | btnEditarVisible |
                                       btnCancelarVisible | btnCancelarEnabled | btnDeletarVisible | btnSalvarVisible |
                                       btnSalvarEnabled | btnImprimirVisible | btnImprimirEnabled);
    manager->RegistrarButtonEdit<TContribuinte, TFCadContribuintes>(
        ed_contribuinte, lb_contribuinte, true, buscaComBotoes, QStringLiteral("Selecione o Contribuinte"),
        QStringLiteral("Contribuinte não encontrado!"), QString(), QStringLiteral("Nome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            // A code that is not found arrives as null, which clears the labels of the previous
            // taxpayer.
            contribuinteEscolhido(AEncontrou ? dynamic_cast<TContribuinte *>(AObjeto.get()) : nullptr);
        });

    // Streets and districts of the municipality's city only; its id goes in as a bound value.
    const auto registrarEndereco = [this, manager](TButtonEdit *AEdit, QLabel *ALabel, const QString &ANome,
                                                   const QString &AMensagem, auto *ATipo) {
        using TFormEndereco = std::remove_pointer_t<decltype(ATipo)>;
        using TEntidade = std::conditional_t<std::is_same_v<TFormEndereco, TFCadLogradouros>, TLogradouro, TBairro>;
        // The city is read inside this lambda, so it is looked up when the lambda is called and
        // not when the form is built. The label and texts are captured by value, because the
        // parameters of registrarEndereco no longer exist by then.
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
            // if constexpr compiles one branch per entity. With a plain if, the street version
            // would also have to compile the assignment of a TBairro pointer to a TLogradouro
            // pointer, and fail.
            const TEntidade *escolhido = nullptr;
            if constexpr (std::is_same_v<TEntidade, TLogradouro>)
                escolhido = habite().Logradouro.Get();
            else
                escolhido = habite().Bairro.Get();
            // The form is given the city's Codigo, while the search condition above uses IdCidade.
            // These are two different keys of the same city and cannot be swapped.
            if (const TCidade *cidade = escolhido ? escolhido->Cidade.Get() : nullptr)
                form->ibge_cidade = cidade->Codigo;
        };
        manager->RegistrarButtonEdit<TEntidade, TFormEndereco>(AEdit, true, registro, {}, antes);
    };
    // The null pointer is not read; its type tells the lambda which form to open, and from that
    // follows the entity, TLogradouro here and TBairro in the next call.
    registrarEndereco(ed_logradouro, lb_logradouro, QStringLiteral("Logradouro"), QStringLiteral("Logradouro não encontrado!"),
                      static_cast<TFCadLogradouros *>(nullptr));
    registrarEndereco(ed_bairro, lb_bairro, QStringLiteral("Bairro"), QStringLiteral("Bairro não encontrado!"),
                      static_cast<TFCadBairros *>(nullptr));
}

void TFCadHabite::LimparContribuinte()
{
    lb_cpf_cnpj_contribuinte->clear();
    lb_endereco_contribuinte->clear();
}

// Shows the document and address of the taxpayer found, then may propose that address for the
// work. The labels are cleared first, so null, or a taxpayer without a street, leaves no old text
// behind. In view mode the labels are filled but the work's address is not touched.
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
    // Filling the street also closes the test above. If the first taxpayer proposes street 12,
    // choosing another one finds "12" in the editor and keeps the address, typed or proposed. The
    // street and district go in as codes, just as a user would type them.
    ed_logradouro->setText(QString::number(logradouro->IdLogradouro));
    ed_numero->setText(AContribuinte->EnderecoNumero);
    // The complement is optional in the record; a missing one empties the editor.
    ed_complemento->setText(AContribuinte->EnderecoComplemento.value_or(QString()));
    if (const TBairro *bairro = AContribuinte->Bairro.Get())
        ed_bairro->setText(QString::number(bairro->IdBairro));
    ed_cep->setText(AContribuinte->Cep);
}

// Copies what FCalculo needs from the screen and the record. It has to run before FCalculo adds a
// line, recalculates or validates, or the result rests on old values. An empty area counts as 0,
// and the status is an empty text when there is no record or the record has none.
void TFCadHabite::sincronizar()
{
    FCalculo.Area = ed_area_total->text().trimmed().isEmpty() ? 0.0 : ed_area_total->Value();
    FCalculo.DataEmissao = ed_data_emissao->Date();
    FCalculo.Inserindo = inserindo();
    FCalculo.Status = Objeto() ? habite().Status.value_or(QString()) : QString();
}

// Recalculates from the present screen values and redraws the lines. Duplicar and leaving the area
// editor both end here.
void TFCadHabite::Recalcular()
{
    sincronizar();
    // A negative row, such as -1 when no line is selected, becomes 0; row 2 stays 2.
    FCalculo.Recalcular(std::max(0, gbImpostos->LinhaAtual()));
    gbImpostos->Mostrar();
}

// Brings the tax section back to its grid, so that a line editor left open is not still showing
// for the next record. The read-only state is set again each time, because the mode can differ
// between showings.
void TFCadHabite::mostrarPaginaGrid()
{
    gbImpostos->SomenteLeitura(visualizando());
    gbImpostos->MostrarGrade();
}

void TFCadHabite::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBaseCadastro::showEvent(AEvent);
    mostrarPaginaGrid();
}

void TFCadHabite::LimparCampos()
{
    TFTarvikUIBaseCadastro::LimparCampos();
    // Covers a call that arrives while the constructor is still building the page, as gbImpostos
    // is created near its end.
    if (!gbImpostos)
        return;
    LimparContribuinte();
    ed_codigo->clear();
    mostrarPaginaGrid();
}

void TFCadHabite::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    // ObjectToForm leaves the lines alone while inserting, so the lines of the record shown before
    // have to be dropped here.
    FCalculo.CarregarImpostos(habite()); // a fresh record: no lines
    gbImpostos->Mostrar();
    // A duplicate takes its values from the source record and today's date from Duplicar, so the
    // default dates below are skipped.
    if (id_habite_para_duplicar != 0) {
        Duplicar(id_habite_para_duplicar);
        return;
    }
    const QDate hoje = TFuncoes::getDataCliente();
    ed_data_emissao->SetDate(hoje);
    ed_data_vencimento->SetDate(hoje);
    ed_data_emissao->setFocus();
}

// Fills the record just created by btNovoClick from a stored one, so it must run after the base
// form has made that record. When the source is not found, the new record stays as it is.
void TFCadHabite::Duplicar(int32_t AIdHabite)
{
    const std::shared_ptr<THabite> origem = DAO()->Manager().Find<THabite>(QVariant(AIdHabite));
    if (!origem)
        return;
    THabite &h = habite();
    THabiteCalculo::CopiarParaDuplicata(*origem, h, TFuncoes::getDataCliente());
    // The base version is called directly: the override would add the number, which a duplicate
    // does not have yet, and it loads lines for stored records alone.
    TFTarvikUIBaseCadastro::ObjectToForm();
    ed_codigo->clear();
    // Comes last because it reads the area and issue date from the editors, which the call above
    // has just filled. The source's lines were not loaded into FCalculo.
    Recalcular();
}

void TFCadHabite::ed_area_totalExit() { Recalcular(); }

// ---- Save and load ----

bool TFCadHabite::Validar()
{
    // Validation works on what is on screen now, not on the last calculation. The due date is
    // passed separately because sincronizar does not carry it.
    sincronizar();
    const auto falha = FCalculo.Validar(ed_data_vencimento->Date(), EditandoImposto());
    if (!falha)
        return true;
    Tarvik::UserInteraction().ShowMessage(mtInformation, falha->Mensagem);
    // The first tab is brought forward before the focus is set, since an editor on a hidden page
    // cannot show the cursor.
    MostrarPrimeiraAba();
    switch (falha->Campo) {
    case THabiteCalculo::TCampoFalha::Vencimento:
        ed_data_vencimento->setFocus();
        break;
    case THabiteCalculo::TCampoFalha::LinhaEmEdicao:
        // A line still being edited stops the save, and the focus goes to its rate so that it can
        // be finished or given up.
        gbImpostos->ed_aliquota->setFocus();
        break;
    // This failure concerns the lines as a whole, so there is no single editor to focus and the
    // message is enough.
    case THabiteCalculo::TCampoFalha::Impostos:
        break;
    }
    return false;
}

void TFCadHabite::btSalvarClick()
{
    // A failed check returns before the base save is reached, so the screen values are not saved.
    if (!Validar())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
}

void TFCadHabite::FormToObject()
{
    THabite &h = habite();
    // The record has a fixed number of places for lines, so the count is tested before any field
    // is copied. Exactly TSlotsReceita::Quantidade lines still pass; one more is refused.
    if (FCalculo.Linhas().size() > static_cast<std::size_t>(TSlotsReceita::Quantidade))
        ERecusa::Aviso(THabiteCalculo::MsgMaximoImpostos);
    TFTarvikUIBaseCadastro::FormToObject();
    FCalculo.GravarImpostos(h);
    // Set for new records alone, so a duplicate does not keep the print count or cancellation of
    // its source. Editing a stored permit leaves these fields as they are.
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
    // A record without a number yet has id 0 and shows an empty field. Other ids get Brazilian
    // digit grouping, so 1234 reads 1.234.
    ed_codigo->setText(h.IdHabite != 0 ? QLocale(QLocale::Portuguese, QLocale::Brazil).toString(h.IdHabite) : QString());
    // While inserting, the lines belong to btNovoClick and Recalcular; loading them from the
    // unsaved record here would throw away those already worked out.
    if (!inserindo()) {
        // The lines shown are the stored ones, whatever the parameters or rates say today.
        FCalculo.CarregarImpostos(h);
        gbImpostos->Mostrar();
    }
}

void TFCadHabite::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    if (!gbImpostos)
        return;
    // View mode wins over the argument: the fields stay disabled there even when the caller asks
    // for them to be enabled.
    const bool livre = AHabilitar && !visualizando();
    // The list type is written out because the widgets have different pointer types, from which
    // the compiler could not deduce a common one.
    for (QWidget *w : std::initializer_list<QWidget *>{ed_data_emissao, ed_data_vencimento, ed_tipo_habite, gbContribuinte,
                                                        gbResponsavel, gbObra, gbEspecificacao, gbObservacao, gbImpostos})
        w->setEnabled(livre);
    // Set apart from the enabled state, because read-only follows the view mode and not
    // AHabilitar.
    gbImpostos->SomenteLeitura(visualizando());
}
