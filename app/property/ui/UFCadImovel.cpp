/*
 * Shows and edits one version of a property: its location, owner, land, building and measures.
 * EditarImovel loads the row and hands the command to the form, showEvent then loads the lookups
 * and factor lists, and aposIniciarEdicao applies the rules that enable, require or empty editors.
 * A save passes the checks of TRegrasCadImovel first, then FormToObject, BeforeSave and AfterSave
 * complete the entity, its version and its history. Many rules test a combo's position and not its
 * stored value, so the order of the items is part of the logic. Comando and FCopiando are shared
 * state: the first tells insertion, alteration and viewing apart, the second keeps the focus
 * handlers from re-entering.
 */
#include "UFCadImovel.h"
#include "UDAMsIPTUTela.h"

#include "DataService.Imovel.h"
#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.FormManager.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "UFCadBairros.h"
#include "UFCadEnderecoMunicipio.h"
#include "UFCadFatorLocalizacao.h"
#include "UFCadImovel.Regras.h"
#include "UFCadIsencao.h"
#include "UFCadLogradouros.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UUsuarioLogado.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Tarvik;

const QString TFCadImovel::TituloCadastro = QStringLiteral("Cadastro de Imóvel");
const QString TFCadImovel::TituloVisualizacao = QStringLiteral("Visualização de Imóvel   [IMÓVEL CANCELADO]");
// The text of lb_aviso_itbi, which VerificarAlteracaoProprietario shows while the owner may not be
// changed.
const QString TFCadImovel::MsgNotaItbi =
    QStringLiteral("A alteração do proprietário deste imóvel somente poderá ser feita através de um processo de ITBI, pois "
                   "já possui IPTU lançado.");

namespace {

const QString MascaraCepImovel = QStringLiteral("99999\\-999;1;_");
const QString MascaraCpfImovel = QStringLiteral("!999.999.999-99;1;_");
const QString MascaraCnpjImovel = QStringLiteral("!99.999.999/9999-99;1;_");

// "S" has to stay first: AtualizarTestadas and ObjectToForm take position 0 of the lighting and
// cleaning combos as "yes".
const QList<TOpcao> OpcoesSimNaoImovel = {{QStringLiteral("S"), QStringLiteral("S - Sim")},
                                          {QStringLiteral("N"), QStringLiteral("N - Não")}};

std::shared_ptr<IImovelService> servicoImoveis() { return GlobalContainer().Resolve<IImovelService>(); }
std::shared_ptr<IContribuinteService> servicoContribuintes() { return GlobalContainer().Resolve<IContribuinteService>(); }

// An amount editor's value; empty counts as 0.
double valorImovel(const TCurrencyEdit *AEditor)
{
    return AEditor->text().trimmed().isEmpty() ? 0.0 : AEditor->Value();
}

// The masks put punctuation into the text, while the taxpayer lookups work on bare digits:
// "12345-678" becomes "12345678".
QString digitosImovel(const QLineEdit *AEditor) { return TFuncoes::getSomenteNumeros(AEditor->text()); }

// A street or district without a city gives an empty text, which blanks the label.
QString cidadeUf(const TCidade *ACidade)
{
    return ACidade ? ACidade->Descricao + QStringLiteral(" - ") + ACidade->Uf : QString();
}

} // namespace

// Builds the pages and binds their editors to TImovel, then connects the rules. Bindings must
// exist before Vinculos().Of() is dereferenced further down, and the rules are connected at the
// end because they reach editors on several pages. The lookups and the factor items are left out
// here: showEvent loads them.
TFCadImovel::TFCadImovel(QWidget *AParent) : TFTarvikUIBaseCadastro(TituloCadastro, AParent)
{
    setObjectName(QStringLiteral("FCadImovel"));
    SetAlturaCadastro(600);
    PageControlCadastro->setTabText(0, QStringLiteral("Localização"));

    // ---- Localização ----
    auto *pagina = new QVBoxLayout(TabSheet1);
    {
        auto *cabecalho = new QHBoxLayout();
        // Adds a caption with a bold value label beside it and returns the value label, whose text
        // ObjectToForm sets later.
        const auto rotulo = [&](const QString &ATexto, const char *ANome) {
            cabecalho->addWidget(new QLabel(ATexto, TabSheet1));
            auto *valor = new QLabel(TabSheet1);
            valor->setObjectName(QLatin1String(ANome));
            QFont negrito = valor->font();
            negrito.setBold(true);
            valor->setFont(negrito);
            cabecalho->addWidget(valor);
            cabecalho->addSpacing(24);
            return valor;
        };
        lb_codigo = rotulo(QStringLiteral("Inscrição........:"), "lb_codigo");
        lb_ultima_alteracao = rotulo(QStringLiteral("Última Alteração.:"), "lb_ultima_alteracao");
        lb_id = rotulo(QStringLiteral("Id:"), "lb_id");
        cabecalho->addStretch(1);
        bt_extrato_iptu = new QPushButton(QStringLiteral("Extrato de IPTU"), TabSheet1);
        bt_extrato_iptu->setObjectName(QStringLiteral("bt_extrato_iptu"));
        cabecalho->addWidget(bt_extrato_iptu);
        pagina->addLayout(cabecalho);
    }
    auto *linhaSuperior = new QHBoxLayout();
    {
        auto *caixa = new QGroupBox(QStringLiteral("Localização Cartográfica"), TabSheet1);
        auto *grade = new QGridLayout(caixa);
        const char *nomes[5] = {"ed_distrito", "ed_setor", "ed_quadra", "ed_lote", "ed_unidade"};
        const QString legendas[5] = {QStringLiteral("distrito"), QStringLiteral("setor"), QStringLiteral("quadra"),
                                     QStringLiteral("lote"), QStringLiteral("unidade")};
        QLineEdit *partes[5];
        for (int i = 0; i < 5; ++i) {
            partes[i] = AddEditor<QLineEdit>(nomes[i], 1);
            partes[i]->setParent(caixa);
            SomenteDigitos(partes[i], 4);
            partes[i]->setFixedWidth(60);
            grade->addWidget(new QLabel(legendas[i], caixa), 0, i);
            grade->addWidget(partes[i], 1, i);
        }
        // The members are taken from the array by position, so this order must match the names and
        // captions above. ValidarImovel and ed_unidadeExit list the editors in the same order.
        ed_distrito = partes[0];
        ed_setor = partes[1];
        ed_quadra = partes[2];
        ed_lote = partes[3];
        ed_unidade = partes[4];
        Bind<&TImovel::InscricaoDistrito>(ed_distrito);
        Bind<&TImovel::InscricaoSetor>(ed_setor);
        Bind<&TImovel::InscricaoQuadra>(ed_quadra);
        Bind<&TImovel::InscricaoLote>(ed_lote);
        Bind<&TImovel::InscricaoUnidade>(ed_unidade);
        linhaSuperior->addWidget(caixa);

        auto *fator = new QGroupBox(TabSheet1);
        auto *formFator = new QFormLayout(fator);
        const TCampoBusca campo = CampoBusca(formFator, "ed_fator_localizacao", QStringLiteral("Fator Localização:"),
                                             "lb_fator_localizacao", 7);
        ed_fator_localizacao = campo.Edit;
        lb_fator_localizacao = campo.Descricao;
        Bind<&TImovel::IdFatorLocalizacao>(ed_fator_localizacao);
        linhaSuperior->addWidget(fator, 1);
    }
    pagina->addLayout(linhaSuperior);

    // Lays out one address block and is used for both the property and the correspondence address.
    // The editors come back through the reference parameters, so the caller's members are set
    // here, while the binding stays with the caller because the two addresses go to different
    // columns. The returned layout lets the correspondence block add its city and button rows.
    const auto endereco = [this](QGroupBox *ACaixa, const char *ALogradouro, const char *ALbLogradouro, const char *ANumero,
                                 const char *AComplemento, const char *ABairro, const char *ALbBairro, const char *ACep,
                                 TButtonEdit *&ALog, QLabel *&ALbLog, QLineEdit *&ANum, QLineEdit *&ACompl,
                                 TButtonEdit *&ABai, QLabel *&ALbBai, TMaskEdit *&ACepEd) {
        auto *form = new QFormLayout(ACaixa);
        TCampoBusca log = CampoBusca(form, ALogradouro, QStringLiteral("Logradouro.:"), ALbLogradouro, 7);
        ALog = log.Edit;
        ALbLog = log.Descricao;
        auto *linha = new QWidget(ACaixa);
        auto *h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        ANum = AddEditor<QLineEdit>(ANumero);
        ANum->setParent(linha);
        h->addWidget(ANum);
        h->addWidget(new QLabel(QStringLiteral("Complemento:"), linha));
        ACompl = AddEditor<QLineEdit>(AComplemento);
        ACompl->setParent(linha);
        h->addWidget(ACompl, 1);
        form->addRow(QStringLiteral("Número:"), linha);
        TCampoBusca bai = CampoBusca(form, ABairro, QStringLiteral("Bairro.....:"), ALbBairro, 7);
        ABai = bai.Edit;
        ALbBai = bai.Descricao;
        ACepEd = AddEditor<TMaskEdit>(ACep, 1, form, QStringLiteral("CEP...:"));
        ACepEd->SetEditMask(MascaraCepImovel);
        ACepEd->setMaximumWidth(100);
        return form;
    };

    auto *caixaImovel = new QGroupBox(QStringLiteral("Localização do Imóvel"), TabSheet1);
    endereco(caixaImovel, "ed_logradouro", "lb_logradouro", "ed_numero", "ed_complemento", "ed_bairro", "lb_bairro", "ed_cep",
             ed_logradouro, lb_logradouro, ed_numero, ed_complemento, ed_bairro, lb_bairro, ed_cep);
    Bind<&TImovel::LogradouroId>(ed_logradouro);
    Bind<&TImovel::LogradouroNumero>(ed_numero);
    Bind<&TImovel::LogradouroComplemento>(ed_complemento);
    Bind<&TImovel::LogradouroIdBairro>(ed_bairro);
    Bind<&TImovel::LogradouroCep>(ed_cep).Digitos();
    ed_cep->setMaximumWidth(100);
    // Tag 1 marks an editor as mandatory, the same mark definirObrigatorio sets and clears.
    SetTag(ed_numero, 1);
    ed_numero->setMaxLength(15);
    ed_numero->setMaximumWidth(120);
    pagina->addWidget(caixaImovel);

    auto *caixaCorresp = new QGroupBox(QStringLiteral("Endereço para Correspondência"), TabSheet1);
    QFormLayout *formCorresp =
        endereco(caixaCorresp, "ed_corresp_logradouro", "lb_corresp_logradouro", "ed_corresp_numero", "ed_corresp_complemento",
                 "ed_corresp_bairro", "lb_corresp_bairro", "ed_corresp_cep", ed_corresp_logradouro, lb_corresp_logradouro,
                 ed_corresp_numero, ed_corresp_complemento, ed_corresp_bairro, lb_corresp_bairro, ed_corresp_cep);
    Bind<&TImovel::CorrespondenciaId>(ed_corresp_logradouro);
    Bind<&TImovel::CorrespondenciaNumero>(ed_corresp_numero);
    Bind<&TImovel::CorrespondenciaComplemento>(ed_corresp_complemento);
    Bind<&TImovel::CorrespondenciaIdBairro>(ed_corresp_bairro);
    Bind<&TImovel::CorrespondenciaCep>(ed_corresp_cep).Digitos();
    ed_corresp_cep->setMaximumWidth(100);
    SetTag(ed_corresp_numero, 1);
    ed_corresp_numero->setMaxLength(15);
    ed_corresp_numero->setMaximumWidth(120);
    // This label is bound to no column. The callbacks of the correspondence street and district
    // lookups fill it with the city they find.
    lb_corresp_cidade = new QLabel(caixaCorresp);
    lb_corresp_cidade->setObjectName(QStringLiteral("lb_corresp_cidade"));
    formCorresp->addRow(QStringLiteral("Cidade/UF..:"), lb_corresp_cidade);
    {
        auto *botoes = new QWidget(caixaCorresp);
        auto *h = new QHBoxLayout(botoes);
        h->setContentsMargins(0, 0, 0, 0);
        SpeedButton1 = new QPushButton(QStringLiteral("Usar Endereço do Imóvel"), botoes);
        SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
        SpeedButton2 = new QPushButton(QStringLiteral("Usar Endereço do Proprietário"), botoes);
        SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
        h->addWidget(SpeedButton1);
        h->addWidget(SpeedButton2);
        h->addStretch(1);
        formCorresp->addRow(QString(), botoes);
    }
    pagina->addWidget(caixaCorresp);

    auto *caixaProprietario = new QGroupBox(QStringLiteral("Proprietário ou Detentor"), TabSheet1);
    {
        auto *form = new QFormLayout(caixaProprietario);
        ed_proprietario_nome = Campo<&TImovel::ProprietarioNome>("ed_proprietario_nome", form, QStringLiteral("Nome:"));
        auto *linha = new QWidget(caixaProprietario);
        auto *h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        ed_proprietario_tipo = AddEditor<QComboBox>("ed_proprietario_tipo");
        ed_proprietario_tipo->setParent(linha);
        // The item data "F" or "J" is what gets stored, and AtualizarTipoProprietario reads that
        // data, not the text, to choose the mask and the caption.
        Bind<&TImovel::ProprietarioTipo>(ed_proprietario_tipo)
            .Opcoes({{QStringLiteral("F"), QStringLiteral("F - Física")}, {QStringLiteral("J"), QStringLiteral("J - Jurídica")}});
        h->addWidget(ed_proprietario_tipo);
        lb_proprietario_cpf_cnpj = new QLabel(QStringLiteral("CPF:"), linha);
        lb_proprietario_cpf_cnpj->setObjectName(QStringLiteral("lb_proprietario_cpf_cnpj"));
        h->addWidget(lb_proprietario_cpf_cnpj);
        ed_proprietario_cpf_cnpj = AddEditor<TMaskEdit>("ed_proprietario_cpf_cnpj");
        ed_proprietario_cpf_cnpj->setParent(linha);
        ed_proprietario_cpf_cnpj->setFixedWidth(160);
        h->addWidget(ed_proprietario_cpf_cnpj);
        h->addStretch(1);
        form->addRow(QStringLiteral("Tipo:"), linha);
        lb_aviso_itbi = new QLabel(MsgNotaItbi, caixaProprietario);
        lb_aviso_itbi->setObjectName(QStringLiteral("lb_aviso_itbi"));
        lb_aviso_itbi->setStyleSheet(QStringLiteral("color: #b00000;"));
        lb_aviso_itbi->setWordWrap(true);
        // Hidden until VerificarAlteracaoProprietario has asked whether the owner may change.
        lb_aviso_itbi->setVisible(false);
        form->addRow(lb_aviso_itbi);
    }
    pagina->addWidget(caixaProprietario);
    pagina->addStretch(1);

    // ---- Informações do Terreno ----
    TabTerreno = new QWidget();
    TabTerreno->setObjectName(QStringLiteral("TabTerreno"));
    PageControlCadastro->addTab(TabTerreno, QStringLiteral("Informações do Terreno"));
    {
        auto *h = new QHBoxLayout(TabTerreno);
        auto *esquerda = new QWidget(TabTerreno);
        auto *form = new QFormLayout(esquerda);
        h->addWidget(esquerda);
        // The member pointer travels as the type of AMembro, since Bind needs it as a template
        // argument and an ordinary lambda parameter could not serve as one. The object name
        // matters too: CarregarFatores drops its "cb_" to find the factor's items in the
        // catalogue.
        const auto fator = [&](const char *ANome, const QString &ARotulo, auto AMembro) {
            auto *combo = AddEditor<QComboBox>(ANome, 0, form, ARotulo);
            combo->setMinimumWidth(260);
            Bind<decltype(AMembro)::value>(combo);
            // The land factors are marked mandatory here once. The building factors get their mark
            // from AtualizarEdificacao, as it depends on the occupation.
            SetTag(combo, 1);
            FCombosTerreno.push_back(combo);
            return combo;
        };
        cb_ft_ocu = fator("cb_ft_ocu", QStringLiteral("Ocupação...........:"),
                          std::integral_constant<decltype(&TImovel::FatorOcupacao), &TImovel::FatorOcupacao>());
        cb_ft_top = fator("cb_ft_top", QStringLiteral("Topografia.........:"),
                          std::integral_constant<decltype(&TImovel::FatorTopografia), &TImovel::FatorTopografia>());
        cb_ft_sit = fator("cb_ft_sit", QStringLiteral("Situação do Terreno:"),
                          std::integral_constant<decltype(&TImovel::FatorSituacaoTerreno), &TImovel::FatorSituacaoTerreno>());
        cb_ft_ped = fator("cb_ft_ped", QStringLiteral("Pedologia..........:"),
                          std::integral_constant<decltype(&TImovel::FatorPedologia), &TImovel::FatorPedologia>());
        cb_ft_uti = fator("cb_ft_uti", QStringLiteral("Utilização.........:"),
                          std::integral_constant<decltype(&TImovel::FatorUtilizacao), &TImovel::FatorUtilizacao>());
        cb_ft_pat = fator("cb_ft_pat", QStringLiteral("Patrimônio.........:"),
                          std::integral_constant<decltype(&TImovel::FatorPatrimonio), &TImovel::FatorPatrimonio>());
        cb_ft_ise_iptu = fator("cb_ft_ise_iptu", QStringLiteral("Isento IPTU........:"),
                               std::integral_constant<decltype(&TImovel::FatorIsentoIptu), &TImovel::FatorIsentoIptu>());
        cb_ft_ise_tsu = fator("cb_ft_ise_tsu", QStringLiteral("Isento TSU.........:"),
                              std::integral_constant<decltype(&TImovel::FatorIsentoTsu), &TImovel::FatorIsentoTsu>());
        cb_ft_uso = fator("cb_ft_uso", QStringLiteral("Uso do Imóvel......:"),
                          std::integral_constant<decltype(&TImovel::FatorUsoImovel), &TImovel::FatorUsoImovel>());
        cb_ft_lim = fator("cb_ft_lim", QStringLiteral("Limitação..........:"),
                          std::integral_constant<decltype(&TImovel::FatorLimitacao), &TImovel::FatorLimitacao>());
        // Kept out of FCombosTerreno because its options are fixed; CarregarFatores replaces the
        // items of the combos in that list.
        ed_gleba = AddEditor<QComboBox>("ed_gleba", 0, form, QStringLiteral("Gleba..............:"));
        Bind<&TImovel::Gleba>(ed_gleba).Opcoes(OpcoesSimNaoImovel);

        PageControlDetalhes = new QTabWidget(TabTerreno);
        PageControlDetalhes->setObjectName(QStringLiteral("PageControlDetalhes"));
        h->addWidget(PageControlDetalhes, 1, Qt::AlignTop);
        // The exemption page must be added first and the emphyteusis page second:
        // AtualizarAbasTerreno and AtualizarPaginaDetalhes address them as tabs 0 and 1.
        TabIsencao = new QWidget();
        TabIsencao->setObjectName(QStringLiteral("TabIsencao"));
        PageControlDetalhes->addTab(TabIsencao, QStringLiteral("Isenção"));
        {
            auto *formIsencao = new QFormLayout(TabIsencao);
            const TCampoBusca campo =
                CampoBusca(formIsencao, "ed_isencao", QStringLiteral("Motivo de Isenção de IPTU/TSU:"), "lb_isencao", 7);
            ed_isencao = campo.Edit;
            lb_isencao = campo.Descricao;
            Bind<&TImovel::IdIsencao>(ed_isencao).NuloSeDesabilitado();
        }
        TabAforamento = new QWidget();
        TabAforamento->setObjectName(QStringLiteral("TabAforamento"));
        PageControlDetalhes->addTab(TabAforamento, QStringLiteral("Aforamento"));
        {
            auto *formForo = new QFormLayout(TabAforamento);
            ed_foro_tipo_proprietario = AddEditor<QComboBox>("ed_foro_tipo_proprietario", 0, formForo,
                                                             QStringLiteral("Tipo de Proprietário.......:"));
            Bind<&TImovel::ForoProprietarioTipo>(ed_foro_tipo_proprietario)
                .Opcoes({{1, QStringLiteral("1 - PÚBLICO")}, {2, QStringLiteral("2 - PARTICULAR")},
                         {3, QStringLiteral("3 - RELIGIOSO")}});
            ed_foro_numero_livro = Campo<&TImovel::ForoLivroRegistroNumero>(
                "ed_foro_numero_livro", formForo, QStringLiteral("Número do Livro de Registro:"));
            ed_foro_data_expedicao = Campo<&TImovel::ForoDataExpedicao, TDateEdit>(
                "ed_foro_data_expedicao", formForo, QStringLiteral("Data de Expedição..........:"));
            ed_foro_data_expedicao->setMaximumWidth(100);
            ed_foro_numero_folha = Campo<&TImovel::ForoLivroRegistroFolha>(
                "ed_foro_numero_folha", formForo, QStringLiteral("Número da Folha de Registro:"));
            // The emphyteusis data only while its page is shown.
            for (QWidget *foro : std::initializer_list<QWidget *>{ed_foro_tipo_proprietario, ed_foro_numero_livro,
                                                                  ed_foro_data_expedicao, ed_foro_numero_folha})
                Vinculos().Of(foro)->NuloSeDesabilitado();
        }
        // Starts hidden, and AtualizarPaginaDetalhes shows it once one of its two pages applies.
        PageControlDetalhes->setVisible(false);
    }

    // ---- Informações da Edificação ----
    TabEdificacao = new QWidget();
    TabEdificacao->setObjectName(QStringLiteral("TabEdificacao"));
    PageControlCadastro->addTab(TabEdificacao, QStringLiteral("Informações da Edificação"));
    {
        auto *h = new QHBoxLayout(TabEdificacao);
        auto *esquerda = new QWidget(TabEdificacao);
        auto *form = new QFormLayout(esquerda);
        h->addWidget(esquerda);
        h->addStretch(1);
        // Differs from the land version in two ways: the value is stored empty when the combo is
        // disabled, and no mandatory mark is set, because AtualizarEdificacao switches both the
        // enabled state and the mark.
        const auto fator = [&](const char *ANome, const QString &ARotulo, auto AMembro) {
            auto *combo = AddEditor<QComboBox>(ANome, 0, form, ARotulo);
            combo->setMinimumWidth(260);
            // A building's factors only for a built property (the page hidden otherwise).
            Bind<decltype(AMembro)::value>(combo).NuloSeDesabilitado();
            FCombosEdificacao.push_back(combo);
            return combo;
        };
// Shortens the integral_constant written out in full for the land factors, which carries the
// member pointer as a type.
#define TARVIK_FATOR_IMOVEL(M) std::integral_constant<decltype(&TImovel::M), &TImovel::M>()
        cb_fe_car = fator("cb_fe_car", QStringLiteral("Caracterização.......:"), TARVIK_FATOR_IMOVEL(FatorCaracterizacao));
        cb_fe_rev = fator("cb_fe_rev", QStringLiteral("Revestimento Externo.:"), TARVIK_FATOR_IMOVEL(FatorRevestimentoExterno));
        cb_fe_pis = fator("cb_fe_pis", QStringLiteral("Piso.................:"), TARVIK_FATOR_IMOVEL(FatorPiso));
        cb_fe_for = fator("cb_fe_for", QStringLiteral("Forro................:"), TARVIK_FATOR_IMOVEL(FatorForro));
        cb_fe_cob = fator("cb_fe_cob", QStringLiteral("Cobertura............:"), TARVIK_FATOR_IMOVEL(FatorCobertura));
        cb_fe_san = fator("cb_fe_san", QStringLiteral("Instalação Sanitária.:"), TARVIK_FATOR_IMOVEL(FatorInstalacaoSanitaria));
        cb_fe_pos = fator("cb_fe_pos", QStringLiteral("Posição..............:"), TARVIK_FATOR_IMOVEL(FatorPosicao));
        cb_fe_tip = fator("cb_fe_tip", QStringLiteral("Tipo Construção......:"), TARVIK_FATOR_IMOVEL(FatorTipoConstrucao));
        cb_fe_est = fator("cb_fe_est", QStringLiteral("Estrutura............:"), TARVIK_FATOR_IMOVEL(FatorEstrutura));
        cb_fe_con = fator("cb_fe_con", QStringLiteral("Estado de Conservação:"), TARVIK_FATOR_IMOVEL(FatorEstadoConservacao));
        cb_fe_ele = fator("cb_fe_ele", QStringLiteral("Instalação Elétrica..:"), TARVIK_FATOR_IMOVEL(FatorInstalacaoEletrica));
        cb_fe_fac = fator("cb_fe_fac", QStringLiteral("Fachada..............:"), TARVIK_FATOR_IMOVEL(FatorFachada));
#undef TARVIK_FATOR_IMOVEL
    }

    // ---- Dimensões / Serviços Urbanos ----
    TabDimensoes = new QWidget();
    TabDimensoes->setObjectName(QStringLiteral("TabDimensoes"));
    PageControlCadastro->addTab(TabDimensoes, QStringLiteral("Dimensões / Serviços Urbanos"));
    {
        auto *grade = new QGridLayout(TabDimensoes);
        auto *dimensoes = new QWidget(TabDimensoes);
        auto *form = new QFormLayout(dimensoes);
        // Creates an amount editor bound to the given member and shows its unit after the number.
        // The target layout is a parameter because the served frontages sit in the group boxes of
        // their services.
        const auto area = [&](auto AMembro, const char *ANome, const QString &ARotulo, const QString &AUnidade,
                              QFormLayout *AForm) {
            auto *editor = Campo<decltype(AMembro)::value, TCurrencyEdit>(ANome, AForm, ARotulo);
            editor->SetDisplayFormat(QStringLiteral(",0.00 ") + AUnidade);
            editor->setMaximumWidth(140);
            return editor;
        };
#define TARVIK_MEMBRO_IMOVEL(M) std::integral_constant<decltype(&TImovel::M), &TImovel::M>()
        ed_area_terreno = area(TARVIK_MEMBRO_IMOVEL(AreaTerreno), "ed_area_terreno",
                               QStringLiteral("Área do Terreno................:"), QStringLiteral("m²"), form);
        SetTag(ed_area_terreno, 1);
        ed_area_unidade = area(TARVIK_MEMBRO_IMOVEL(AreaUnidade), "ed_area_unidade",
                               QStringLiteral("Área da Unidade................:"), QStringLiteral("m²"), form);
        ed_area_total_edificacao = area(TARVIK_MEMBRO_IMOVEL(AreaTotalEdificacao), "ed_area_total_edificacao",
                                        QStringLiteral("Área Total da Edificação.......:"), QStringLiteral("m²"), form);
        ed_qtd_pavimentos = Campo<&TImovel::QtdPavimentosEdificacao>("ed_qtd_pavimentos", form,
                                                                     QStringLiteral("Qtd de Pavimentos da Edificação:"));
        SomenteDigitos(ed_qtd_pavimentos, 4);
        ed_qtd_pavimentos->setMaximumWidth(140);
        ed_testada_imovel = area(TARVIK_MEMBRO_IMOVEL(TestadaImovel), "ed_testada_imovel",
                                 QStringLiteral("Testada do Imóvel..............:"), QStringLiteral("m"), form);
        SetTag(ed_testada_imovel, 1);
        grade->addWidget(dimensoes, 0, 0);

        auto *calcamento = new QGroupBox(QStringLiteral("Calçamento"), TabDimensoes);
        auto *formCalc = new QFormLayout(calcamento);
        ed_calcamento_tipo = AddEditor<QComboBox>("ed_calcamento_tipo", 1, formCalc, QStringLiteral("Tipo:"));
        // The position decides here, not the code: at position 0, or with nothing chosen,
        // FormToObject stores SuCalcamento as "N" and the served frontage is switched off.
        // Positions 1 and 2 mean a paved street.
        Bind<&TImovel::SuCalcamentoTipo>(ed_calcamento_tipo)
            .Opcoes({{QStringLiteral("1"), QStringLiteral("1 - SEM CALÇAMENTO")},
                     {QStringLiteral("2"), QStringLiteral("2 - CALÇAMENTO POLIÉDRICO")},
                     {QStringLiteral("3"), QStringLiteral("3 - CALÇAMENTO ASFÁLTICO")}});
        SetTag(ed_calcamento_tipo, 1);
        ed_calcamento_testada = area(TARVIK_MEMBRO_IMOVEL(SuCalcamentoTestada), "ed_calcamento_testada",
                                     QStringLiteral("Testada Servida de Calçamento:"), QStringLiteral("m"), formCalc);
        grade->addWidget(calcamento, 1, 0);

        auto *iluminacao = new QGroupBox(QStringLiteral("Iluminação Pública"), TabDimensoes);
        auto *formIlum = new QFormLayout(iluminacao);
        ed_iluminacao = Campo<&TImovel::SuIluminacao>("ed_iluminacao", formIlum, QStringLiteral("Possui:"), OpcoesSimNaoImovel);
        ed_iluminacao_testada = area(TARVIK_MEMBRO_IMOVEL(SuIluminacaoTestada), "ed_iluminacao_testada",
                                     QStringLiteral("Testada Servida de Iluminação:"), QStringLiteral("m"), formIlum);
        grade->addWidget(iluminacao, 2, 0);

        auto *limpeza = new QGroupBox(QStringLiteral("Limpeza Pública"), TabDimensoes);
        auto *formLimp = new QFormLayout(limpeza);
        ed_limpeza = Campo<&TImovel::SuLimpeza>("ed_limpeza", formLimp, QStringLiteral("Possui:"), OpcoesSimNaoImovel);
        ed_limpeza_testada = area(TARVIK_MEMBRO_IMOVEL(SuLimpezaTestada), "ed_limpeza_testada",
                                  QStringLiteral("Testada Servida de Limpeza...:"), QStringLiteral("m"), formLimp);
        grade->addWidget(limpeza, 3, 0);
#undef TARVIK_MEMBRO_IMOVEL

        auto *outros = new QGroupBox(QStringLiteral("Outros Serviços"), TabDimensoes);
        auto *formOutros = new QFormLayout(outros);
        ed_poco = Campo<&TImovel::SuPoco>("ed_poco", formOutros, QStringLiteral("Poço..............:"), OpcoesSimNaoImovel);
        ed_fossa = Campo<&TImovel::SuFossa>("ed_fossa", formOutros, QStringLiteral("Fossa.............:"), OpcoesSimNaoImovel);
        ed_telefone = Campo<&TImovel::SuTelefone>("ed_telefone", formOutros, QStringLiteral("Telefone..........:"),
                                                  OpcoesSimNaoImovel);
        ed_galeria_pluvial = Campo<&TImovel::SuGaleriaPluvial>("ed_galeria_pluvial", formOutros,
                                                               QStringLiteral("Galeria Pluvial...:"), OpcoesSimNaoImovel);
        ed_sarjeta = Campo<&TImovel::SuSarjeta>("ed_sarjeta", formOutros, QStringLiteral("Sarjeta...........:"),
                                                OpcoesSimNaoImovel);
        ed_esgoto = Campo<&TImovel::SuEsgoto>("ed_esgoto", formOutros, QStringLiteral("Esgoto............:"),
                                              OpcoesSimNaoImovel);
        ed_coleta_lixo = Campo<&TImovel::SuColetaLixo>("ed_coleta_lixo", formOutros, QStringLiteral("Coleta de Lixo....:"),
                                                       OpcoesSimNaoImovel);
        ed_agua = Campo<&TImovel::SuAgua>("ed_agua", formOutros, QStringLiteral("Água..............:"), OpcoesSimNaoImovel);
        grade->addWidget(outros, 0, 1, 4, 1, Qt::AlignTop);
        grade->setColumnStretch(2, 1);
        grade->setRowStretch(4, 1);
    }
    Vinculos().Of(ed_qtd_pavimentos)->Contagem();
    // The measures show 0 where nothing was stored.
    for (QWidget *editor : std::initializer_list<QWidget *>{ed_area_terreno, ed_area_unidade, ed_area_total_edificacao,
                                                            ed_testada_imovel, ed_qtd_pavimentos})
        Vinculos().Of(editor)->ZeroSeVazio();
    // What the rules switch off (a building's measures for land alone, a frontage without its
    // service) is stored empty.
    for (QWidget *editor : std::initializer_list<QWidget *>{ed_area_unidade, ed_area_total_edificacao, ed_qtd_pavimentos,
                                                            ed_calcamento_testada, ed_iluminacao_testada, ed_limpeza_testada})
        Vinculos().Of(editor)->NuloSeDesabilitado();

    // ---- Rules ----
    connect(cb_ft_ocu, &QComboBox::currentIndexChanged, this, [this] { AtualizarEdificacao(); });
    // The order counts. AtualizarSituacaoTerreno resets the paving type, which AtualizarTestadas
    // then reads. The second call is needed even though the paving combo has its own signal: that
    // signal stays silent when the position does not change, and lighting and cleaning depend on
    // the land situation as well.
    connect(cb_ft_sit, &QComboBox::currentIndexChanged, this, [this] {
        AtualizarSituacaoTerreno();
        AtualizarTestadas();
    });
    // These three combos decide together which detail pages apply, so a change in one of them
    // recomputes both pages.
    for (QComboBox *combo : {cb_ft_ise_iptu, cb_ft_ise_tsu, cb_ft_pat})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { AtualizarAbasTerreno(); });
    for (QComboBox *combo : {ed_calcamento_tipo, ed_iluminacao, ed_limpeza, ed_foro_tipo_proprietario})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { AtualizarTestadas(); });
    // Also fires while a property is being loaded, as the base form sets the type combo.
    // ObjectToForm allows for this by writing the number afterwards.
    connect(ed_proprietario_tipo, &QComboBox::currentIndexChanged, this, [this] { AtualizarTipoProprietario(); });
    // The button handlers call services that can fail, and Qt does not support exceptions passing
    // through its signal delivery, so they run inside RunGuarded.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { UsarEnderecoImovel(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { UsarEnderecoProprietario(); }); });
    connect(bt_extrato_iptu, &QPushButton::clicked, this, [this] { RunGuarded([this] { bt_extrato_iptuClick(); }); });
    // eventFilter compares the watched widget with these members, so an editor handled there has
    // to be listed here as well, or its branch is not reached.
    for (QWidget *w : std::initializer_list<QWidget *>{ed_unidade, ed_proprietario_tipo, ed_proprietario_cpf_cnpj,
                                                       ed_proprietario_nome, ed_corresp_logradouro, cb_ft_ise_iptu,
                                                       cb_ft_ise_tsu, cb_ft_pat})
        w->installEventFilter(this);
    // The form's text editors are upper case.
    for (QLineEdit *texto : {ed_numero, ed_complemento, ed_corresp_numero, ed_corresp_complemento, ed_proprietario_nome,
                             ed_foro_numero_livro, ed_foro_numero_folha})
        MaiusculasAoDigitar(texto);
}

// Needs a current entity: Objeto() is dereferenced without a test, so callers that can run before
// one exists check Objeto() first. The static cast relies on the form being opened with a TImovel.
TImovel &TFCadImovel::imovel() const { return static_cast<TImovel &>(*Objeto()); }

// Opens the row with this id, which is one version of a property and not the property as a whole.
// AManterSequencial travels through the form to BeforeSave, where it keeps the loaded row instead
// of creating the next version. AAoFechar may be empty.
void TFCadImovel::EditarImovel(int32_t AIdImovel, std::function<void()> AAoFechar, bool AManterSequencial, bool AModal)
{
    // Runs first, before the row is read and the form is created.
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("LAN_IMO_EDI"));
    // The form's own data-access object holds the version, so that keeping it updates that row.
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
    auto versao = std::static_pointer_cast<TImovel>(dao->Find(typeid(TImovel), QVariant(AIdImovel)));
    // Erro has to leave by an exception, because the next statement dereferences versao.
    if (!versao)
        ERecusa::Erro(QStringLiteral("Imóvel não encontrado!"));
    // A cancelled version holds "C" in its own Comando, the same letter the form uses for viewing,
    // so the stored value alone decides between viewing and editing.
    const bool cancelado = versao->Comando == TRegrasCadImovel::Visualizacao;
    TFormCadastroEntry entrada;
    entrada.DAO = dao;
    entrada.Entity = versao;
    entrada.Modo =
        cancelado ? TModo(modoVisualizacao | pnlCadastro) : TModo(modoEdicao | pnlCadastro | pnlBotoes) | TodosOsBotoes;
    entrada.Titulo = cancelado ? TituloVisualizacao : TituloCadastro;
    // Comando must be in place before the form shows, since showEvent and ObjectToForm branch on
    // it. The two flags are captured by value, so the closure does not depend on this method's
    // variables.
    entrada.BeforeShowProc = [cancelado, AManterSequencial](const TBeforeShowArgs &AArgs) {
        if (auto *form = qobject_cast<TFCadImovel *>(AArgs.Form)) {
            form->Comando = cancelado ? TRegrasCadImovel::Visualizacao : TRegrasCadImovel::Alteracao;
            form->ManterSequencial = AManterSequencial;
        }
    };
    // The callback is copied into the closure, so it is still valid if the form closes after this
    // method has returned.
    entrada.AfterCloseProc = [AAoFechar](const TAfterCloseArgs &) {
        if (AAoFechar)
            AAoFechar();
    };
    TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFCadImovel"), entrada, AModal);
}

// Connects the search editors to their entities and registration forms. showEvent calls it once,
// before the base form loads the values, so that the searches are in place by then.
void TFCadImovel::RegistrarButtonEdits()
{
    auto manager = TButtonEditManager::GetInstance();
    const std::optional<TCidadeMunicipio> municipio = CidadeDoMunicipio();
    const QString nomeCidade = municipio ? municipio->Descricao : QString();
    // Without a parameters row or its street there is no city to filter on: the condition stays
    // empty, and the titles show an empty city name.
    TSqlCondition filtroCidade;
    if (municipio)
        filtroCidade = TSqlCondition(QStringLiteral("(id_cidade = :id_cidade_municipio)"),
                                     {{QStringLiteral("id_cidade_municipio"), municipio->IdCidade}});
    const QString ibge = municipio ? municipio->Codigo : QString();
    // The street and district forms of the lookup propose the municipality's city and list all.
    const TProcButtonEditOnBeforeClick prepararEndereco = [ibge](const std::shared_ptr<TEntity> &,
                                                                 TFTarvikUIBaseCadastro *AForm) {
        // The callback receives the common base form, so the cast picks out the street and
        // district forms, which have the two city settings.
        if (auto *form = dynamic_cast<TFCadEnderecoMunicipio *>(AForm)) {
            form->ibge_cidade = ibge;
            form->iniciar_com_filtro = false;
        }
    };
    manager->RegistrarButtonEdit<TLogradouro, TFCadLogradouros>(
        ed_logradouro, lb_logradouro, true, ModoPadraoBusca,
        QStringLiteral("Selecione o Logradouro   [Filtro: Cidade = ") + nomeCidade + QStringLiteral("]"),
        QStringLiteral("Logradouro não encontrado!"), QString(), QStringLiteral("Descricao"), filtroCidade, {},
        prepararEndereco);
    manager->RegistrarButtonEdit<TBairro, TFCadBairros>(
        ed_bairro, lb_bairro, true, ModoPadraoBusca,
        QStringLiteral("Selecione o Bairro   [Filtro: Cidade = ") + nomeCidade + QStringLiteral("]"),
        QStringLiteral("Bairro não encontrado!"), QString(), QStringLiteral("Descricao"), filtroCidade, {},
        prepararEndereco);
    // No city condition here, unlike the property's own street: mail may go to another city. That
    // is why this lookup and the next one report the city they found.
    manager->RegistrarButtonEdit<TLogradouro, TFCadLogradouros>(
        ed_corresp_logradouro, lb_corresp_logradouro, true, ModoPadraoBusca, QStringLiteral("Selecione o Logradouro"),
        QStringLiteral("Logradouro não encontrado!"), QString(), QStringLiteral("Descricao"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            // When the street is not found, the city is cleared only if the district label is
            // empty as well, because a district found earlier still accounts for the city shown.
            // The district's callback mirrors this. When both are found, the later search sets the
            // label.
            const auto *logradouro = dynamic_cast<const TLogradouro *>(AObjeto.get());
            if (AEncontrou && logradouro)
                lb_corresp_cidade->setText(cidadeUf(logradouro->Cidade.Get()));
            else if (lb_corresp_bairro->text().isEmpty())
                lb_corresp_cidade->clear();
        });
    manager->RegistrarButtonEdit<TBairro, TFCadBairros>(
        ed_corresp_bairro, lb_corresp_bairro, true, ModoPadraoBusca, QStringLiteral("Selecione o Bairro"),
        QStringLiteral("Bairro não encontrado!"), QString(), QStringLiteral("Descricao"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            const auto *bairro = dynamic_cast<const TBairro *>(AObjeto.get());
            if (AEncontrou && bairro)
                lb_corresp_cidade->setText(cidadeUf(bairro->Cidade.Get()));
            else if (lb_corresp_logradouro->text().isEmpty())
                lb_corresp_cidade->clear();
        });
    manager->RegistrarButtonEdit<TFatorLocalizacao, TFCadFatorLocalizacao>(
        ed_fator_localizacao, lb_fator_localizacao, true, ModoPadraoBusca, QStringLiteral("Escolha o Fator de Localização"),
        QStringLiteral("Fator de Localização não encontrado!"), QString(), QStringLiteral("Descricao"));
    manager->RegistrarButtonEdit<TIsencao, TFCadIsencao>(
        ed_isencao, lb_isencao, true, ModoPadraoBusca, QStringLiteral("Escolha o Motivo para Isenção de IPTU/TSU"),
        QStringLiteral("Motivo de Isenção não encontrado!"), QString(), QStringLiteral("Descricao"));
}

// ---- Show, new, edit, save ----

void TFCadImovel::showEvent(QShowEvent *AEvent)
{
    // Set before the loading starts, so the lookups and factors are loaded on the first show and
    // not repeated when the form is hidden and shown again.
    const bool primeira = !FFatoresCarregados;
    if (primeira) {
        FFatoresCarregados = true;
        // The lookups read the municipality's city, and the combos the factor catalogue: when the
        // form first shows, not when it is made.
        RunGuarded([this] {
            // Both steps precede the base show on purpose. The base puts the stored values into
            // the editors, and a factor combo without its items would have nothing to select.
            RegistrarButtonEdits();
            CarregarFatores();
        });
    }
    // The base show starts the insertion or the edition (or the view) of its mode.
    TFTarvikUIBaseCadastro::showEvent(AEvent);
    // A later show, or a form opened without a mode, stops here, so the rules and the focus are
    // not applied again over edits in progress.
    if (!primeira || !Modo())
        return;
    RunGuarded([this] {
        // A property being inserted has no stored code yet, so there is no statement to open.
        bt_extrato_iptu->setEnabled(Comando != TRegrasCadImovel::Insercao);
        aposIniciarEdicao();
        // A preview of the next code. AplicarVersao asks again at the save, passing true to
        // reserve it, so the stored code may differ from the one shown here if another property
        // was saved meanwhile.
        if (Comando == TRegrasCadImovel::Insercao)
            lb_codigo->setText(QString::number(servicoImoveis()->getProxCodigoImovel()));
    });
}

// Reads the whole factor catalogue with one query, groups the items by factor and then hands each
// combo its own group, instead of querying once per combo.
void TFCadImovel::CarregarFatores()
{
    QHash<QString, QList<TOpcao>> opcoes;
    IQueryPtr query = TFireDacQuery::New(GlobalContainer().Resolve<IDBConnection>());
    // Ordering by cod_item fixes the combo positions that the rules rely on: 0 for occupation
    // without a building, 2 for a landlocked situation, and 0 and 3 for public and emphyteutic
    // patrimony. Changing the order, or inserting an item before these, changes what the rules do.
    query->SQL() << QStringLiteral("select fator, id_item, cod_item, descricao from ti_fator_itens order by fator, cod_item");
    query->Open();
    for (auto &linhas = query->getDataset(); !linhas.Eof(); linhas.Next()) {
        // Trimmed and lowered so that a padded or upper-case name such as "FT_OCU " matches the
        // "ft_ocu" taken from the combo's object name.
        const QString fator = query->Fields()[0].Value().toString().trimmed().toLower();
        // The item stores id_item and shows the code with the description: id 12, code 3 and
        // description X give the value 12 under the text "3 - X".
        opcoes[fator].append(TOpcao{query->Fields()[1].Value().toInt(),
                                    query->Fields()[2].Value().toString() + QStringLiteral(" - ") +
                                        query->Fields()[3].Value().toString()});
    }
    query->Close();
    for (auto *lista : {&FCombosTerreno, &FCombosEdificacao})
        for (QComboBox *combo : *lista) {
            // "cb_ft_ocu" gives "ft_ocu". A combo whose name has no match in the catalogue
            // receives an empty list, so renaming one here means renaming its factor too.
            const QString fator = combo->objectName().mid(3);
            if (TVinculo *vinculo = Vinculos().Of(combo)) {
                // Filling a combo moves its current position. The blocker keeps that from running
                // the rules, which would act on a form whose values are not loaded yet.
                const QSignalBlocker bloqueio(combo);
                vinculo->Opcoes(opcoes.value(fator));
                combo->setMaximumWidth(QWIDGETSIZE_MAX);
            }
        }
}

// The base call comes first because it starts the insertion; aposIniciarEdicao reads the entity
// and the state it leaves.
void TFCadImovel::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    bt_extrato_iptu->setEnabled(false);
    aposIniciarEdicao();
}

// Follows the order of btNovoClick. The statement button is enabled because the property being
// edited already has a code.
void TFCadImovel::btEditarClick()
{
    TFTarvikUIBaseCadastro::btEditarClick();
    bt_extrato_iptu->setEnabled(true);
    aposIniciarEdicao();
}

// Applies the rules once by hand after an insertion or edition starts. The combos signal only when
// their position changes, so loading a record with the same positions as before would otherwise
// leave the enabled states and marks of the previous one.
void TFCadImovel::aposIniciarEdicao()
{
    VerificarAlteracaoProprietario();
    AtualizarAbasTerreno();
    AtualizarTestadas();
    AtualizarEdificacao();
    if (Comando == TRegrasCadImovel::Visualizacao) {
        // Comes after the rules because they set the enabled state of their own editors. The
        // return leaves the focus alone, as there is nothing to type when viewing.
        HabilitarCampos(false);
        return;
    }
    setarFoco(ed_distrito);
}

// The base save is reached only when the checks pass. On a failure ValidarImovel has already shown
// the message and moved the focus, and the form stays as it was.
void TFCadImovel::btSalvarClick()
{
    if (!ValidarImovel())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
}

// Collects the input from the editors and not from the entity, because FormToObject has not run
// yet at this point and the entity may still hold the loaded values.
bool TFCadImovel::ValidarImovel()
{
    TRegrasCadImovel::TEntradaValidacao entrada;
    const QLineEdit *partes[5] = {ed_distrito, ed_setor, ed_quadra, ed_lote, ed_unidade};
    for (int i = 0; i < 5; ++i)
        entrada.Partes[i] = parteDaInscricao(partes[i]);
    entrada.Comando = Comando;
    // With no entity the code is 0, the value CodigoExcluido also gives for an insertion: no
    // property is excluded from the location check.
    entrada.Codigo = Objeto() ? imovel().Codigo : 0;
    // The enabled state goes along with the value, because a disabled editor is exempt from its
    // checks: land without a building has its area editors disabled and so passes with no areas.
    const auto habilitado = [](const TCurrencyEdit *AEditor) {
        return TRegrasCadImovel::TValorHabilitado{AEditor->isEnabled(), valorImovel(AEditor)};
    };
    entrada.TestadaCalcamento = habilitado(ed_calcamento_testada);
    entrada.TestadaIluminacao = habilitado(ed_iluminacao_testada);
    entrada.TestadaLimpeza = habilitado(ed_limpeza_testada);
    entrada.AreaUnidade = habilitado(ed_area_unidade);
    entrada.AreaTotal = habilitado(ed_area_total_edificacao);
    entrada.TestadaImovel = valorImovel(ed_testada_imovel);
    // The position is passed, not the stored id: 2 is the landlocked plot, the one case in which a
    // frontage of 0 is accepted.
    entrada.PosicaoSituacaoTerreno = cb_ft_sit->currentIndex();
    const auto falha = TRegrasCadImovel::ValidarImovel(entrada, *servicoImoveis());
    if (!falha)
        return true;
    Tarvik::UserInteraction().ShowMessage(mtWarning, falha->Mensagem);
    // The focus moves after the message is closed, since the box takes the focus while it is open.
    setarFoco(campoDaFalha(static_cast<int>(falha->Campo)));
    return false;
}

std::optional<int32_t> TFCadImovel::parteDaInscricao(const QLineEdit *AEditor) const
{
    // An empty part is missing, not 0.
    if (AEditor->text().trimmed().isEmpty())
        return std::nullopt;
    // Reads through the binding made in the constructor, so the editor passed in must be one of
    // the five bound location parts.
    return Vinculos().Of(AEditor)->Valor().toInt();
}

// ACampo is a TCampo value that ValidarImovel has cast to int. A new TCampo needs its own case
// here; without one the focus goes to the district editor.
QWidget *TFCadImovel::campoDaFalha(int ACampo) const
{
    using C = TRegrasCadImovel::TCampo;
    switch (static_cast<C>(ACampo)) {
    case C::Distrito: return ed_distrito;
    case C::Setor: return ed_setor;
    case C::Quadra: return ed_quadra;
    case C::Lote: return ed_lote;
    case C::Unidade: return ed_unidade;
    case C::TestadaCalcamento: return ed_calcamento_testada;
    case C::TestadaIluminacao: return ed_iluminacao_testada;
    case C::TestadaLimpeza: return ed_limpeza_testada;
    case C::TestadaImovel: return ed_testada_imovel;
    case C::AreaUnidade: return ed_area_unidade;
    case C::AreaTotal: return ed_area_total_edificacao;
    }
    return ed_distrito;
}

void TFCadImovel::FormToObject()
{
    // The bound editors are copied first, so that what follows can overrule them:
    // AplicarProprietario may replace the typed name with the registered one. The CPF/CNPJ editor
    // has no binding, so its number reaches the entity through that call.
    TFTarvikUIBaseCadastro::FormToObject();
    TImovel &i = imovel();
    i.Comando = Comando;
    // The user and this time, taken from the client machine, are what ObjectToForm later shows as
    // the last alteration.
    i.Data = TFuncoes::getDataHoraCliente();
    i.Usuario = TUsuarioLogado::Login();
    // With no type chosen the position is -1, and the owner type is stored as an empty text.
    const int tipo = ed_proprietario_tipo->currentIndex();
    TRegrasCadImovel::AplicarProprietario(i, tipo < 0 ? QString() : ed_proprietario_tipo->itemData(tipo).toString(),
                                          ed_proprietario_cpf_cnpj->text(), ed_proprietario_nome->text(),
                                          *servicoContribuintes());
    // Paved or not follows the paving type chosen (its first item is "no paving").
    i.SuCalcamento = ed_calcamento_tipo->currentIndex() < 1 ? QStringLiteral("N") : QStringLiteral("S");
    // An empty land area is stored as 0 and not as null.
    if (!i.AreaTerreno)
        i.AreaTerreno = 0.0;
}

void TFCadImovel::BeforeSave()
{
    // Gets the form's own manager, the one that may be tracking the loaded row: only there can
    // AplicarVersao find the entity and detach it before it becomes a new version.
    TRegrasCadImovel::AplicarVersao(imovel(), Comando, ManterSequencial, DAO()->Manager(), *servicoImoveis());
}

// The exemption history entry goes into the property's own transaction, after its row: a save
// that fails leaves no entry, and a new property's entry carries the code reserved for it.
void TFCadImovel::AfterSave()
{
    // The reason's description is read from the lookup's label, and the comparison uses the
    // exemption id that ObjectToForm noted at loading. If the exemption did not change, no entry
    // comes back.
    auto historico = TRegrasCadImovel::HistoricoIsencao(imovel(), Comando, IdIsencaoAnterior, lb_isencao->text(),
                                                        TUsuarioLogado::Login(), TFuncoes::getDataHoraCliente());
    if (!historico)
        return;
    DAO()->Save(historico);
    // Sends the entry to the database now, while an error can still undo the property's save with
    // it.
    DAO()->Flush();
}

void TFCadImovel::ObjectToForm()
{
    const TImovel &i = imovel();
    // An Id below 1 belongs to a row not stored yet, and its label stays empty.
    lb_id->setText(i.Id >= 1 ? TRegrasCadImovel::FormatarInteiro(i.Id) : QString());
    lb_codigo->setText(TRegrasCadImovel::FormatarInteiro(i.Codigo));
    // An insertion has no stored version to show, so the last alteration, the stored values and
    // the previous exemption below are skipped.
    if (Comando == TRegrasCadImovel::Insercao)
        return;
    lb_ultima_alteracao->setText(TRegrasCadImovel::UltimaAlteracao(i.Usuario, i.Data));
    TFTarvikUIBaseCadastro::ObjectToForm();
    // The type's change cleared the number: it shows now.
    AtualizarTipoProprietario();
    ed_proprietario_cpf_cnpj->setText(i.ProprietarioCpfCnpj.value_or(QString()));
    // 0 stands for no exemption, as HistoricoIsencao expects. It has to be noted at loading,
    // before the user can change the reason.
    IdIsencaoAnterior = i.IdIsencao.value_or(0);
    // The four emphyteusis fields are shown as a set: if one of them has no value, for instance
    // the issue date, the other three are blanked as well.
    if (!(i.ForoDataExpedicao && i.ForoLivroRegistroNumero && i.ForoLivroRegistroFolha && i.ForoProprietarioTipo)) {
        ed_foro_tipo_proprietario->setCurrentIndex(-1);
        ed_foro_numero_livro->clear();
        ed_foro_data_expedicao->clear();
        ed_foro_numero_folha->clear();
    }
    // The service is marked "S" but no frontage was stored, so 0 is shown. Left blank, the editor
    // would look unfilled to AtualizarTestadas, which would propose the plot's whole frontage in
    // its place.
    if (ed_iluminacao->currentIndex() == 0 && !i.SuIluminacaoTestada)
        ed_iluminacao_testada->SetValue(0);
    if (ed_limpeza->currentIndex() == 0 && !i.SuLimpezaTestada)
        ed_limpeza_testada->SetValue(0);
}

// ---- Rules of the land and building pages ----

void TFCadImovel::redesenharObrigatorios()
{
    // An insertion shows the mandatory editors in the failure colour from the start, and other
    // states use the normal one. The rules call this after changing the marks, because setting a
    // mark does not repaint the editor.
    DestacarCamposObrigatorios(Logica().State() == insert ? CorObrigatorioFalha() : CorObrigatorioNormal());
}

// Changes the mark alone. Callers finish with redesenharObrigatorios, once for a whole group of
// editors.
void TFCadImovel::definirObrigatorio(QWidget *AEditor, bool AObrigatorio) { SetTag(AEditor, AObrigatorio ? 1 : 0); }

// The page is found by its widget, so moving pages around does not affect the callers. A widget
// that is not a page of this control gives -1 and is ignored.
void TFCadImovel::mostrarAba(QWidget *AAba, bool AVisivel)
{
    const int indice = PageControlCadastro->indexOf(AAba);
    if (indice >= 0)
        PageControlCadastro->setTabVisible(indice, AVisivel);
}

// Three cases follow from the occupation: with nothing chosen (-1) the building's editors are
// disabled but keep their contents, at position 0 they are disabled and emptied, and from position
// 1 on they are enabled and mandatory.
void TFCadImovel::AtualizarEdificacao()
{
    const int posicao = cb_ft_ocu->currentIndex();
    const bool construido = posicao > 0;
    const bool editavel = Comando != TRegrasCadImovel::Visualizacao;
    std::vector<QWidget *> editores(FCombosEdificacao.begin(), FCombosEdificacao.end());
    // The measures sit on another page but follow the same rule as the building's factors, so they
    // join the list.
    editores.insert(editores.end(), {ed_area_unidade, ed_area_total_edificacao, ed_qtd_pavimentos});
    for (QWidget *editor : editores) {
        editor->setEnabled(construido && editavel);
        definirObrigatorio(editor, construido);
        // Tests for exactly 0 and not for "not built", so that a combo with no choice yet, as
        // during loading, does not erase building data.
        if (posicao == 0) {
            if (auto *combo = qobject_cast<QComboBox *>(editor))
                combo->setCurrentIndex(-1);
            else if (auto *linha = qobject_cast<QLineEdit *>(editor))
                linha->clear();
        }
    }
    mostrarAba(TabEdificacao, construido);
    redesenharObrigatorios();
}

// A landlocked plot (position 2) has no street to pave: the type is fixed at "no paving" and
// locked. Another position unlocks the combo and empties it, so the paving has to be chosen again
// after the situation changes.
void TFCadImovel::AtualizarSituacaoTerreno()
{
    const bool encravado = cb_ft_sit->currentIndex() == 2;
    ed_calcamento_tipo->setEnabled(!encravado && Comando != TRegrasCadImovel::Visualizacao);
    ed_calcamento_tipo->setCurrentIndex(encravado ? 0 : -1);
}

// Keeps the three served frontages in step with their services: enabled and mandatory with the
// service, empty without it. It runs after changes in the land situation or in the services and
// when an edition starts.
void TFCadImovel::AtualizarTestadas()
{
    const bool editavel = Comando != TRegrasCadImovel::Visualizacao;
    const bool encravado = cb_ft_sit->currentIndex() == 2;
    // A blank frontage counts as 0, and then nothing is proposed for the served ones.
    const double testada = ed_testada_imovel->text().trimmed().isEmpty() ? 0 : ed_testada_imovel->Value();
    // With a plot frontage of 12.00, switching lighting to "S" fills a blank served frontage with
    // 12.00, a value of 8.00 already there stays, and switching to "N" clears it. Only blank
    // editors are filled, so a typed measure survives repeated calls.
    const auto aplicar = [&](TCurrencyEdit *AEditor, bool AHabilitado) {
        AEditor->setEnabled(AHabilitado && editavel);
        definirObrigatorio(AEditor, AHabilitado);
        if (!AHabilitado)
            AEditor->clear();
        else if (AEditor->text().trimmed().isEmpty() && testada > 0)
            AEditor->SetValue(testada);
    };
    // Paving needs no landlocked test of its own: AtualizarSituacaoTerreno has already set its
    // combo to position 0 for such a plot. The other two services keep their choice, so they are
    // tested here.
    aplicar(ed_calcamento_testada, ed_calcamento_tipo->currentIndex() > 0);
    aplicar(ed_iluminacao_testada, ed_iluminacao->currentIndex() == 0 && !encravado);
    aplicar(ed_limpeza_testada, ed_limpeza->currentIndex() == 0 && !encravado);
    redesenharObrigatorios();
}

void TFCadImovel::AtualizarAbasTerreno()
{
    // Both checks do more than answer: they also mark and empty the editors of their page.
    // AtualizarPaginaDetalhes must come last, since it reads the tab visibility set by these two
    // lines.
    PageControlDetalhes->setTabVisible(0, VerificarIsencao());
    PageControlDetalhes->setTabVisible(1, VerificarAforamento());
    AtualizarPaginaDetalhes();
}

bool TFCadImovel::VerificarIsencao()
{
    // Public property is always exempt from IPTU and TSU.
    if (cb_ft_pat->currentIndex() == 0) {
        // Without the blockers, setting these combos would signal AtualizarAbasTerreno, which
        // calls this method again before it has finished.
        const QSignalBlocker b1(cb_ft_ise_iptu), b2(cb_ft_ise_tsu);
        cb_ft_ise_iptu->setCurrentIndex(0);
        cb_ft_ise_tsu->setCurrentIndex(0);
    }
    // One of the two taxes is enough: exempt from IPTU but not from TSU still asks for a reason. A
    // combo with no choice counts as not exempt.
    const bool isento = cb_ft_ise_iptu->currentIndex() == 0 || cb_ft_ise_tsu->currentIndex() == 0;
    definirObrigatorio(ed_isencao, isento);
    // Without an exemption its reason goes as well. If the loaded property had one,
    // HistoricoIsencao then records the cancellation at the save.
    if (!isento)
        ed_isencao->clear();
    redesenharObrigatorios();
    return isento;
}

bool TFCadImovel::VerificarAforamento()
{
    // Position 3 of the patrimony combo is the case with emphyteusis data. At other positions, no
    // choice included, the four fields become optional and are emptied, so no stale register data
    // stays behind a hidden page.
    const bool aforado = cb_ft_pat->currentIndex() == 3;
    for (QWidget *editor : std::initializer_list<QWidget *>{ed_foro_tipo_proprietario, ed_foro_numero_livro,
                                                            ed_foro_data_expedicao, ed_foro_numero_folha}) {
        definirObrigatorio(editor, aforado);
        if (aforado)
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(-1);
        else if (auto *linha = qobject_cast<QLineEdit *>(editor))
            linha->clear();
    }
    redesenharObrigatorios();
    return aforado;
}

// Chooses the visible detail page from the tabs' current visibility, without recomputing the
// rules, so eventFilter can call it on a mere change of focus without emptying editors.
void TFCadImovel::AtualizarPaginaDetalhes()
{
    const bool isencao = PageControlDetalhes->isTabVisible(0);
    const bool aforamento = PageControlDetalhes->isTabVisible(1);
    PageControlDetalhes->setVisible(isencao || aforamento);
    if (!isencao && !aforamento)
        return;
    // The combo in use picks the page: with both pages available, focus on the patrimony combo
    // brings up the emphyteusis and focus on an exemption combo the exemption. Otherwise the
    // exemption is preferred when it is available.
    if (cb_ft_pat->hasFocus() && aforamento)
        PageControlDetalhes->setCurrentIndex(1);
    else if ((cb_ft_ise_iptu->hasFocus() || cb_ft_ise_tsu->hasFocus()) && isencao)
        PageControlDetalhes->setCurrentIndex(0);
    else
        PageControlDetalhes->setCurrentIndex(isencao ? 0 : 1);
}

// ---- Owner ----

void TFCadImovel::VerificarAlteracaoProprietario()
{
    // An owner with no link to a registered taxpayer stays editable, and the service is not asked.
    bool pode = true;
    if (Objeto() && imovel().IdProprietario)
        pode = servicoImoveis()->podeAlterarProprietario(imovel().Codigo);
    const bool editavel = Comando != TRegrasCadImovel::Visualizacao;
    for (QWidget *editor : std::initializer_list<QWidget *>{ed_proprietario_tipo, ed_proprietario_cpf_cnpj, ed_proprietario_nome})
        editor->setEnabled(pode && editavel);
    // Depends on the service's answer alone, so the notice also appears when the property is only
    // being viewed.
    lb_aviso_itbi->setVisible(!pode);
}

// Adapts the caption and mask to the owner type. Without a type the number is emptied, while the
// caption and mask remain from the last type.
void TFCadImovel::AtualizarTipoProprietario()
{
    const int indice = ed_proprietario_tipo->currentIndex();
    const QString tipo = indice < 0 ? QString() : ed_proprietario_tipo->itemData(indice).toString();
    QString rotulo = lb_proprietario_cpf_cnpj->text();
    if (tipo == QStringLiteral("F")) {
        rotulo = QStringLiteral("CPF:");
        ed_proprietario_cpf_cnpj->SetEditMask(MascaraCpfImovel);
    } else if (tipo == QStringLiteral("J")) {
        rotulo = QStringLiteral("CNPJ:");
        ed_proprietario_cpf_cnpj->SetEditMask(MascaraCnpjImovel);
    } else {
        ed_proprietario_cpf_cnpj->clear();
    }
    // The caption serves as the memory of the previous type. From "F" to "F" it does not change
    // and the number stays; from "F" to "J" it does, and the number is cleared because the 11
    // digits of a CPF are no CNPJ.
    if (rotulo != lb_proprietario_cpf_cnpj->text()) {
        lb_proprietario_cpf_cnpj->setText(rotulo);
        ed_proprietario_cpf_cnpj->clear();
    }
}

void TFCadImovel::ValidarCpfCnpj()
{
    const int indice = ed_proprietario_tipo->currentIndex();
    const QString tipo = indice < 0 ? QString() : ed_proprietario_tipo->itemData(indice).toString();
    const QString erro = TRegrasCadImovel::ValidarCpfCnpj(tipo, ed_proprietario_cpf_cnpj->text());
    // A blank number gives no error either, so the user may leave the editor without filling it
    // in.
    if (erro.isEmpty())
        return;
    Tarvik::UserInteraction().ShowMessage(mtError, erro);
    // Sends the user back to the number. eventFilter calls this with FCopiando set, so the focus
    // events caused by the message and by this line do not start another check.
    ed_proprietario_cpf_cnpj->setFocus();
}

// Runs when the name editor gains the focus: if the number belongs to a registered taxpayer, the
// registered name replaces what is in the editor.
void TFCadImovel::ed_proprietario_nomeEnter()
{
    if (!Objeto())
        return;
    const QString digitos = digitosImovel(ed_proprietario_cpf_cnpj);
    const QString nome = digitos.isEmpty() ? QString() : servicoContribuintes()->GetNomeContribuinte(digitos);
    if (!nome.isEmpty()) {
        ed_proprietario_nome->setText(nome);
        // The link is set on the entity right away and not left for the save, because
        // ed_corresp_logradouroEnter reads it to decide which address to offer.
        imovel().IdProprietario = servicoContribuintes()->GetIdContribuinte(digitos);
    } else {
        // An unknown or blank number drops the link, so the owner's address is no longer offered
        // for a taxpayer who was replaced.
        imovel().IdProprietario.reset();
    }
}

void TFCadImovel::ed_unidadeExit(QWidget *ANovoFoco)
{
    // Going back to another location part means the user is still correcting it, and going to
    // Cancelar means giving up. In both cases a warning would only be in the way.
    for (QWidget *w : std::initializer_list<QWidget *>{ed_distrito, ed_setor, ed_quadra, ed_lote, btCancelar})
        if (ANovoFoco == w)
            return;
    std::optional<int32_t> partes[5];
    const QLineEdit *editores[5] = {ed_distrito, ed_setor, ed_quadra, ed_lote, ed_unidade};
    // An incomplete location is left without a message here; ValidarImovel reports the missing
    // part at the save.
    for (int i = 0; i < 5; ++i) {
        partes[i] = parteDaInscricao(editores[i]);
        if (!partes[i])
            return;
    }
    // An alteration excludes its own code, so a property is not reported as a duplicate of itself
    // or of its earlier versions.
    const int32_t codigo = TRegrasCadImovel::CodigoExcluido(Comando, Objeto() ? imovel().Codigo : 0);
    if (!servicoImoveis()->ExisteImovel(*partes[0], *partes[1], *partes[2], *partes[3], *partes[4], codigo))
        return;
    Tarvik::UserInteraction().ShowMessage(mtWarning, TRegrasCadImovel::MsgLocalizacaoExistente);
    setarFoco(ed_unidade);
}

// ---- Correspondence address ----

void TFCadImovel::UsarEnderecoImovel()
{
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"),
        QStringLiteral("Deseja usar o endereço do imóvel como endereço para correspondência?"),
        Tarvik::bYes))
        return;
    // The search editors hold ids as text, so copying the text copies the reference to the street
    // or district.
    ed_corresp_logradouro->setText(ed_logradouro->text());
    ed_corresp_numero->setText(ed_numero->text());
    ed_corresp_complemento->setText(ed_complemento->text());
    ed_corresp_bairro->setText(ed_bairro->text());
    // Passed on as bare digits; the target editor has the same mask and formats them itself.
    ed_corresp_cep->setText(digitosImovel(ed_cep));
}

void TFCadImovel::UsarEnderecoProprietario()
{
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"),
        QStringLiteral("Deseja usar o endereço do proprietário como endereço para correspondência?"),
        Tarvik::bYes))
        return;
    // Uses the number on the screen, not the one in the entity, so an owner typed a moment ago is
    // found before the property is saved.
    const QString digitos = digitosImovel(ed_proprietario_cpf_cnpj);
    auto contribuintes = servicoContribuintes();
    if (digitos.isEmpty() || !contribuintes->ExisteContribuinte(digitos, 0)) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, TRegrasCadImovel::MsgProprietarioNaoCadastrado);
        return;
    }
    // A separate data-access object loads the taxpayer, apart from the one that holds the property
    // being edited. It lives to the end of the method, which covers the street and district
    // pointers taken below.
    TGenericDAO<TContribuinte> dao(true, GlobalContainer().Resolve<IDBConnection>());
    const auto contribuinte = dao.Find(QVariant(contribuintes->GetIdContribuinte(digitos)));
    // Covers a taxpayer that the service reported but this read does not return; the user gets the
    // same message as for an unregistered number.
    if (!contribuinte) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, TRegrasCadImovel::MsgProprietarioNaoCadastrado);
        return;
    }
    // A taxpayer without a street or a district leaves that editor empty.
    const TLogradouro *logradouro = contribuinte->Logradouro.Get();
    const TBairro *bairro = contribuinte->Bairro.Get();
    ed_corresp_logradouro->setText(logradouro ? QString::number(logradouro->IdLogradouro) : QString());
    ed_corresp_numero->setText(contribuinte->EnderecoNumero);
    ed_corresp_complemento->setText(contribuinte->EnderecoComplemento.value_or(QString()));
    ed_corresp_bairro->setText(bairro ? QString::number(bairro->IdBairro) : QString());
    ed_corresp_cep->setText(contribuinte->Cep);
}

void TFCadImovel::ed_corresp_logradouroEnter()
{
    if (!Objeto())
        return;
    // The address counts as missing when its street or its district is blank. The number,
    // complement and CEP do not matter for this.
    const bool correspVazio =
        ed_corresp_logradouro->text().trimmed().isEmpty() || ed_corresp_bairro->text().trimmed().isEmpty();
    // A linked owner's address is offered first. The return applies even if the user declines, so
    // the property's address is not offered right after it.
    if (imovel().IdProprietario && correspVazio) {
        UsarEnderecoProprietario();
        return;
    }
    if (!correspVazio)
        return;
    // The property's address is offered only when it has a street or a district to copy.
    if (!ed_logradouro->text().trimmed().isEmpty() || !ed_bairro->text().trimmed().isEmpty())
        UsarEnderecoImovel();
}

void TFCadImovel::bt_extrato_iptuClick()
{
    // The code is 0 until one is assigned, and there are no launches to look for without it.
    if (!Objeto() || imovel().Codigo <= 0)
        return;
    // Launches point to the version they were calculated on: the property's DAMs are those of
    // every version of its code.
    AbrirDAMsIPTU(QStringLiteral("IMOVEL_CODIGO"), imovel().Codigo);
}

// Runs the actions tied to entering and leaving certain editors. It observes without consuming the
// event: both branches end in the base filter, whose result is returned.
bool TFCadImovel::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::FocusIn && !FCopiando) {
        const auto razao = static_cast<QFocusEvent *>(AEvent)->reason();
        // Focus coming back from a box or a pop-up is no entering.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            // The actions below open messages and move the focus, which sends new focus events
            // through this filter. While the flag is set those are passed on without starting an
            // action inside another.
            FCopiando = true;
            RunGuarded([&] {
                if (AWatched == ed_proprietario_tipo) {
                    // Proposes the first type, "F", on entering an empty combo. The change signals
                    // AtualizarTipoProprietario, which sets the CPF mask.
                    if (ed_proprietario_tipo->currentIndex() < 0)
                        ed_proprietario_tipo->setCurrentIndex(0);
                } else if (AWatched == ed_proprietario_cpf_cnpj) {
                    // The type decides the mask and the check of the number, so without one the
                    // focus goes back to the type.
                    if (ed_proprietario_tipo->currentIndex() < 0)
                        ed_proprietario_tipo->setFocus();
                } else if (AWatched == ed_proprietario_nome) {
                    ed_proprietario_nomeEnter();
                } else if (AWatched == ed_corresp_logradouro) {
                    ed_corresp_logradouroEnter();
                } else if (AWatched == cb_ft_ise_iptu || AWatched == cb_ft_ise_tsu || AWatched == cb_ft_pat) {
                    AtualizarPaginaDetalhes();
                }
            });
            FCopiando = false;
        }
    } else if (AEvent->type() == QEvent::FocusOut && !FCopiando) {
        const auto razao = static_cast<QFocusEvent *>(AEvent)->reason();
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            // Qt has already switched the focus widget when it delivers FocusOut, so this is where
            // the focus went. It is null when no widget of the application has the focus.
            QWidget *novo = QApplication::focusWidget();
            FCopiando = true;
            RunGuarded([&] {
                // Leaving for Cancelar skips both checks: ed_unidadeExit tests the button itself,
                // and the number check is excluded here. A disabled number editor is skipped too,
                // because disabling a focused widget also takes its focus away.
                if (AWatched == ed_unidade)
                    ed_unidadeExit(novo);
                else if (AWatched == ed_proprietario_cpf_cnpj && ed_proprietario_cpf_cnpj->isEnabled() && novo != btCancelar)
                    ValidarCpfCnpj();
            });
            FCopiando = false;
        }
    }
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}
