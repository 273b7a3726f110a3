/*
 * Holds the main menu and the toolbar as constant tables and decides what a click does.
 * TMenuPrincipal finds rows by name or parent, keeps their visibility behind IMenuVisibilidade and
 * sends each action to the form manager, a report callback, a web page or a callback of the
 * window. AplicarPermissoesMenu derives visibility from the logged user, so it has to run again
 * when that user changes. ExecutarItemMenu checks visibility up the parents before it calls
 * Clicar, which checks just that the action has a target. A report row works once a callback is
 * registered under its name.
 */
#include "UMenuPrincipal.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.Parametros.h"
#include "Tarvik.Audit.UI.LogEventos.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.MainMenuController.h"
#include "Tarvik.UI.Interaction.h"
#include "UFuncoes.h"
#include "uGlobalConfig.h"
#include "uProductSettings.h"

#include <QDialog>
#include <QMdiArea>
#include <QVariant>

using namespace Tarvik;

const QString TMenuPrincipal::MsgSemPermissao = QStringLiteral("Sem Permissão.");
const QString TMenuPrincipal::MsgParametrosEmpresa = QStringLiteral("É necessário configurar os parâmetros da empresa!");
const QString TMenuPrincipal::MsgAlterarSenha = QStringLiteral("Você não possui permissão para alterar a sua senha.") +
                                                QLatin1Char('\r') +
                                                QStringLiteral("Somente um usuário administrador poderá alterá-la.");
const QString TMenuPrincipal::MsgBackupServidor = QStringLiteral("Somente é possível realizar o backup do servidor");

namespace {

// Used by the CNAE and LCP 116 rows for every user, and by executar for the internal tables when
// the user is not the system user.
constexpr TModo ModoSomenteBusca = TModo(modoSomenteBusca | pnlGrid);

// Builders of the table rows, so the table below reads like the menu.
TMenuItemDef menu(const QString &ANome, const QString &ACaption, const QString &APai, int ATag = 0,
                  const QString &AChave = {})
{
    TMenuItemDef item;
    item.Nome = ANome;
    item.Caption = ACaption;
    // Empty for a top-level menu, otherwise the exact Nome of the parent row. Filhos and
    // VisivelNaCadeia match this text as it stands, so a renamed parent must be renamed in its
    // children too.
    item.Pai = APai;
    // Read by AjustarVisibilidadeMenu: 1 shows the row to every user, -1 hides it from all but the
    // system user, and 0 leaves an ordinary user's visibility to the key or to the starting value.
    item.Tag = ATag;
    // The permission that AplicarPermissoesMenu asks for; a row with an empty key is skipped
    // there.
    item.Chave = AChave;
    return item;
}

// With no key and tag 0, the permission pass changes a separator only for the system user, for
// whom every row is shown.
TMenuItemDef separador(const QString &ANome, const QString &APai) { return menu(ANome, QStringLiteral("-"), APai); }

// AClasse is read according to the action: the cases that open a form take it as a registered
// class name, Pagina takes it as the name of a setting, and reports and window actions do not use
// it.
TMenuItemDef acao(const QString &ANome, const QString &ACaption, const QString &APai, const QString &AChave,
                  TAcaoMenu AAcao, const QString &AClasse = {}, int ATag = 0)
{
    TMenuItemDef item = menu(ANome, ACaption, APai, ATag, AChave);
    item.Acao = AAcao;
    item.Classe = AClasse;
    return item;
}

// AChave and APrefixo serve different moments. The key, such as TAB_IR_MENU, decides whether the
// menu row is visible; the prefix, such as TAB_IR, travels to the opened form as PermissaoRadical.
// A row may have a key and an empty prefix, as the users and groups rows do.
TMenuItemDef cadastro(const QString &ANome, const QString &ACaption, const QString &APai, const QString &AChave,
                      const QString &AClasse, const QString &AEntidade, const QString &APrefixo, TModo AModo = {})
{
    TMenuItemDef item = acao(ANome, ACaption, APai, AChave, TAcaoMenu::Cadastro, AClasse);
    item.Entidade = AEntidade;
    item.Prefixo = APrefixo;
    item.Modo = AModo;
    return item;
}

// These rows share one submenu and have tag 1 and no key, so the permission pass shows them to
// every user. What differs by user is the mode, which executar chooses at the click.
TMenuItemDef tabelaInterna(const QString &ANome, const QString &ACaption, const QString &AClasse,
                           const QString &AEntidade)
{
    TMenuItemDef item = acao(ANome, ACaption, QStringLiteral("abelasInternas1"), {}, TAcaoMenu::TabelaInterna, AClasse, 1);
    item.Entidade = AEntidade;
    return item;
}

TMenuItemDef lancamento(const QString &ANome, const QString &ACaption, const QString &AChave, const QString &AClasse)
{
    TMenuItemDef item = acao(ANome, ACaption, QStringLiteral("Balanos1"), AChave, TAcaoMenu::Formulario, AClasse);
    // Makes executar look for the company's CNPJ before it opens the form; without one the user
    // gets MsgParametrosEmpresa and nothing opens.
    item.VerificaEmpresa = true;
    return item;
}

// There is no class here because the item's name is itself the key of the report callback. ANome
// must equal the name given to RegistrarRelatorio; otherwise Disponivel answers false and a click
// does nothing.
TMenuItemDef relatorio(const QString &ANome, const QString &ACaption, const QString &APai, const QString &AChave = {})
{
    return acao(ANome, ACaption, APai, AChave, TAcaoMenu::Relatorio);
}

// The order of the rows counts, because Filhos returns the children of a parent in table order.
// Each name has to be unique: it is the key of the index in Item and of the visibility, so of two
// rows with the same name Item would find just the later one, and both would be shown or hidden
// together.
std::vector<TMenuItemDef> montarItens()
{
    // Each of these names is used by a menu's own row and by its children. A parent name that
    // matches no row raises no error, but the walk from the top in AplicarPermissoesMenu then
    // never reaches the child.
    const QString tab = QStringLiteral("abelas1");
    const QString lan = QStringLiteral("Balanos1");
    const QString rel = QStringLiteral("MenuRelatorios");
    const QString relNF = QStringLiteral("MenuRelNotaFiscal");
    const QString relAlv = QStringLiteral("MenuRelAlvara");
    const QString relITBI = QStringLiteral("MenuRelITBI");
    const QString relHab = QStringLiteral("MenuRelHabite");
    const QString relDAM = QStringLiteral("MenuRelDAM");
    const QString relIPTU = QStringLiteral("MenuRelIPTU");
    const QString relCon = QStringLiteral("MenuRelContribuinte");
    const QString relImo = QStringLiteral("MenuRelImoveis");
    const QString ace = QStringLiteral("MenuControleAcesso");
    const QString uti = QStringLiteral("Utilitrios1");
    const QString bd = QStringLiteral("MenuBaseDados");
    const QString jan = QStringLiteral("MenuJanela");
    const QString aju = QStringLiteral("Ajuda1");
    const QString sai = QStringLiteral("Sair1");

    std::vector<TMenuItemDef> itens;
    // The row is taken by value, so a named row such as sistema must have its fields set before it
    // is added; later changes to the variable do not reach the table.
    auto add = [&itens](TMenuItemDef AItem) { itens.push_back(std::move(AItem)); };

    add(menu(tab, QStringLiteral("Tabelas"), {}));
    // Has an action of its own because the form is opened with the parameters' service and record.
    // Disponivel tests the class given here, while AbrirParametrosEmpresa repeats the name when it
    // opens the form, so a new class name has to be set in both places.
    add(acao(QStringLiteral("MenuParametrosEmpresa"), QStringLiteral("Parâmetros da Empresa"), tab,
             QStringLiteral("PAR_EMPRESA"), TAcaoMenu::ParametrosEmpresa, QStringLiteral("TFParametrosEmpresa")));
    add(acao(QStringLiteral("MenuParametrosIPTU"), QStringLiteral("Parâmetros Imóvel / IPTU"), tab,
             QStringLiteral("PAR_IPTU_MENU"), TAcaoMenu::Formulario, QStringLiteral("TFParametrosImovelIPTU")));
    add(separador(QStringLiteral("N1"), tab));
    add(cadastro(QStringLiteral("MenuTabelaIR"), QStringLiteral("Tabela de IR"), tab, QStringLiteral("TAB_IR_MENU"),
                 QStringLiteral("TFCadIR"), QStringLiteral("TIr"), QStringLiteral("TAB_IR")));
    add(cadastro(QStringLiteral("MenuTabelaUFIR"), QStringLiteral("Tabela de UFM"), tab, QStringLiteral("TAB_UFIR_MENU"),
                 QStringLiteral("TFCadUFIR"), QStringLiteral("TUfir"), QStringLiteral("TAB_UFIR")));
    add(cadastro(QStringLiteral("MenuTabelaINSS"), QStringLiteral("Tabela de INSS"), tab, QStringLiteral("TAB_INSS_MENU"),
                 QStringLiteral("TFCadINSS"), QStringLiteral("TInss"), QStringLiteral("TAB_INSS")));
    add(separador(QStringLiteral("N13"), tab));
    add(acao(QStringLiteral("MenuCadastroEconomico"), QStringLiteral("Cadastro Econômico (Contribuintes)"), tab,
             QStringLiteral("TAB_CONTRIB_MENU"), TAcaoMenu::Formulario, QStringLiteral("TFCadastroEconomico")));
    add(cadastro(QStringLiteral("MenuTomadores"), QStringLiteral("Tomadores de Serviços"), tab,
                 QStringLiteral("TAB_TOMADOR_MENU"), QStringLiteral("TFCadTomadores"), QStringLiteral("TTomador"),
                 QStringLiteral("TAB_TOMADOR")));
    add(cadastro(QStringLiteral("MenuTabelaLocalizacao"), QStringLiteral("Tabela de Localização"), tab,
                 QStringLiteral("TAB_LOC_MENU"), QStringLiteral("TFCadFatorLocalizacao"),
                 QStringLiteral("TFatorLocalizacao"), QStringLiteral("TAB_LOC")));
    add(cadastro(QStringLiteral("MenuIsencoes"), QStringLiteral("Cadastro de Isenções"), tab,
                 QStringLiteral("TAB_ISENCAO_MENU"), QStringLiteral("TFCadIsencao"), QStringLiteral("TIsencao"),
                 QStringLiteral("TAB_ISENCAO")));
    add(cadastro(QStringLiteral("MenuMotivoCancelamento"), QStringLiteral("Cadastro de Motivo de Cancelamento"), tab,
                 QStringLiteral("TAB_CAN_MENU"), QStringLiteral("TFCadMotivoCancelamento"),
                 QStringLiteral("TMotivoCancelamento"), QStringLiteral("TAB_CAN")));
    add(cadastro(QStringLiteral("MenuTipoAlvara"), QStringLiteral("Tipo de Alvará"), tab, QStringLiteral("TAB_TP_ALV_MENU"),
                 QStringLiteral("TFCadTipoAlvara"), QStringLiteral("TAlvaraTipo"), QStringLiteral("TAB_TP_ALV")));
    add(cadastro(QStringLiteral("MenuTipoLogradouro"), QStringLiteral("Tipos de Logradouros"), tab,
                 QStringLiteral("TAB_TP_LOGR_MENU"), QStringLiteral("TFCadTipoLogradouros"),
                 QStringLiteral("TLogradouroTipo"), QStringLiteral("TAB_TP_LOGR")));
    add(separador(QStringLiteral("N2"), tab));
    add(cadastro(QStringLiteral("MenuServicos"), QStringLiteral("Tabela de Serviços"), tab, QStringLiteral("TAB_SERV_MENU"),
                 QStringLiteral("TFCadServicos"), QStringLiteral("TServico"), QStringLiteral("TAB_SERV")));
    add(cadastro(QStringLiteral("MenuReceitas"), QStringLiteral("Tabela de Receitas Tributárias"), tab,
                 QStringLiteral("TAB_REC_MENU"), QStringLiteral("TFCadReceitas"), QStringLiteral("TReceita"),
                 QStringLiteral("TAB_REC")));
    add(cadastro(QStringLiteral("MenuNaturezaITBI"), QStringLiteral("Tabela de Naturezas de ITBI"), tab,
                 QStringLiteral("TAB_NAT_ITBI_MENU"), QStringLiteral("TFCadNaturezaITBI"), QStringLiteral("TNaturezaItbi"),
                 QStringLiteral("TAB_NAT_ITBI")));
    add(cadastro(QStringLiteral("MenuConvenios"), QStringLiteral("Tabela de Convênios"), tab, QStringLiteral("TAB_CONV_MENU"),
                 QStringLiteral("TFCadConvenios"), QStringLiteral("TConvenio"), QStringLiteral("TAB_CONV")));
    add(separador(QStringLiteral("N4"), tab));
    add(cadastro(QStringLiteral("MenuTabelaLogradouros"), QStringLiteral("Tabela de Logradouros"), tab,
                 QStringLiteral("TAB_LOGR_MENU"), QStringLiteral("TFCadLogradouros"), QStringLiteral("TLogradouro"),
                 QStringLiteral("TAB_LOGR")));
    add(cadastro(QStringLiteral("MenuTabelaBairros"), QStringLiteral("Tabela de Bairros"), tab, QStringLiteral("TAB_BAI_MENU"),
                 QStringLiteral("TFCadBairros"), QStringLiteral("TBairro"), QStringLiteral("TAB_BAI")));
    // No key and no prefix: the permission pass asks nothing for this row, and the form opens in
    // the search mode even for the system user, since the Cadastro action passes the row's mode
    // unchanged.
    add(cadastro(QStringLiteral("MenuTabelaCNAE"), QStringLiteral("Tabela do CNAE"), tab, {}, QStringLiteral("TFCadTICNAE"),
                 QStringLiteral("TCnae"), {}, ModoSomenteBusca));
    add(acao(QStringLiteral("ImportarCNAE1"), QStringLiteral("Importar CNAE"), tab, {}, TAcaoMenu::Modal,
             QStringLiteral("TFImportaCNAE")));
    add(cadastro(QStringLiteral("MenuListaLCP116"), QStringLiteral("Lista de Serviços - Lei Comp. 116/2003"), tab, {},
                 QStringLiteral("TFCadTILCP116"), QStringLiteral("TLcp116"), {}, ModoSomenteBusca));
    // Two permissions apply: TAB_SELIC_MENU decides whether the row is visible, and executar asks
    // for TAB_SELIC at the click.
    add(acao(QStringLiteral("MenuTabelaSELIC"), QStringLiteral("Tabela SELIC"), tab, QStringLiteral("TAB_SELIC_MENU"),
             TAcaoMenu::TabelaSelic, QStringLiteral("TFCadSELIC")));
    add(separador(QStringLiteral("N5"), tab));
    add(cadastro(QStringLiteral("MenuTabelaCartorios"), QStringLiteral("Tabela de Cartórios"), tab,
                 QStringLiteral("TAB_CART_MENU"), QStringLiteral("TFCadCartorios"), QStringLiteral("TCartorio"),
                 QStringLiteral("TAB_CART")));
    add(cadastro(QStringLiteral("MenuTabelaBancos"), QStringLiteral("Tabela de Bancos"), tab, QStringLiteral("TAB_BANC_MENU"),
                 QStringLiteral("TFCadBancos"), QStringLiteral("TBanco"), QStringLiteral("TAB_BANC")));
    add(cadastro(QStringLiteral("MenuTabelaModelosCertidaoNegativa"), QStringLiteral("Tabela de Modelos de Certidão Negativa"),
                 tab, QStringLiteral("TAB_MODELO_CERTIDAO_MENU"), QStringLiteral("TFCadModelosCertidaoNegativa"),
                 QStringLiteral("TModeloCertidaoNegativa"), QStringLiteral("TAB_MODELO_CERTIDAO")));
    // The submenu needs its own tag 1, because showing the rows below does not show their parent
    // and VisivelNaCadeia requires each level to be visible.
    add(menu(QStringLiteral("abelasInternas1"), QStringLiteral("Tabelas Internas"), tab, 1));
    add(tabelaInterna(QStringLiteral("abeladeCidades1"), QStringLiteral("Tabela de Cidades"), QStringLiteral("TFCadTICidade"),
                      QStringLiteral("TCidade")));
    add(tabelaInterna(QStringLiteral("abelaInternadeSegmentos1"), QStringLiteral("Segmentos"),
                      QStringLiteral("TFCadTISegmentos"), QStringLiteral("TSegmento")));
    add(tabelaInterna(QStringLiteral("Valores1"), QStringLiteral("Valores"), QStringLiteral("TFCadTIValores"),
                      QStringLiteral("TValor")));
    add(tabelaInterna(QStringLiteral("NumeraodeNotas1"), QStringLiteral("Numeração de Notas"),
                      QStringLiteral("TFCadTINotaNumeracao"), QStringLiteral("TNotaNumeracao")));
    add(tabelaInterna(QStringLiteral("iposdeDAM1"), QStringLiteral("Tipos de DAM"), QStringLiteral("TFCadTIDAMTipo"),
                      QStringLiteral("TDamTipo")));

    add(menu(lan, QStringLiteral("Lançamentos"), {}));
    add(lancamento(QStringLiteral("MenuNotaFiscal"), QStringLiteral("Nota Fiscal"), QStringLiteral("LAN_NF_MENU"),
                   QStringLiteral("TFNotasFiscais")));
    add(lancamento(QStringLiteral("MenuAlvara"), QStringLiteral("Alvará"), QStringLiteral("LAN_ALV_MENU"),
                   QStringLiteral("TFAlvaras")));
    add(separador(QStringLiteral("N14"), lan));
    add(lancamento(QStringLiteral("MenuImoveis"), QStringLiteral("Imóveis"), QStringLiteral("LAN_IMO_MENU"),
                   QStringLiteral("TFImoveis")));
    add(lancamento(QStringLiteral("MenuITBI"), QStringLiteral("ITBI"), QStringLiteral("LAN_ITBI_MENU"),
                   QStringLiteral("TFITBIs")));
    add(lancamento(QStringLiteral("MenuHabite"), QStringLiteral("Habite-se"), QStringLiteral("LAN_HABITE_MENU"),
                   QStringLiteral("TFHabites")));
    add(lancamento(QStringLiteral("MenuIPTU"), QStringLiteral("IPTU"), QStringLiteral("LAN_IPTU_MENU"),
                   QStringLiteral("TFIPTUs")));
    add(separador(QStringLiteral("N18"), lan));
    add(lancamento(QStringLiteral("menuDAM"), QStringLiteral("DAM"), QStringLiteral("LAN_DAM_MENU"), QStringLiteral("TFDAMs")));
    add(separador(QStringLiteral("N9"), lan));
    add(lancamento(QStringLiteral("MenuCertidaoNegativa"), QStringLiteral("Certidão Negativa de Débitos"),
                   QStringLiteral("LAN_CERT_MENU"), QStringLiteral("TFCertidoesNegativas")));
    add(lancamento(QStringLiteral("MenuDirfAnual"), QStringLiteral("DIRF Anual"), QStringLiteral("LAN_DIRF_MENU"),
                   QStringLiteral("TFDirfAnual")));

    // A key on a menu gates the whole branch. A user with REL_NF_EMI but without REL_NF or REL is
    // refused that report, because VisivelNaCadeia stops at the first hidden parent.
    add(menu(rel, QStringLiteral("Relatórios"), {}, 0, QStringLiteral("REL")));
    add(relatorio(QStringLiteral("MenuRelReceitas"), QStringLiteral("Receitas Apuradas"), rel, QStringLiteral("REL_REC_APU")));
    add(relatorio(QStringLiteral("MenuRelINSS"), QStringLiteral("Relação do INSS"), rel, QStringLiteral("REL_INSS")));
    add(relatorio(QStringLiteral("MenuRelIRRF"), QStringLiteral("Relação do IRRF"), rel, QStringLiteral("REL_IRRF")));
    add(relatorio(QStringLiteral("MenuRelDIRF"), QStringLiteral("Relatório Auxiliar da DIRF"), rel, QStringLiteral("REL_DIRF")));
    add(separador(QStringLiteral("N12"), rel));
    add(menu(relNF, QStringLiteral("Notas Fiscais"), rel, 0, QStringLiteral("REL_NF")));
    add(relatorio(QStringLiteral("MenuRelNotaFiscalEmitidas"), QStringLiteral("Relação de N.F. emitidas"), relNF,
                  QStringLiteral("REL_NF_EMI")));
    add(relatorio(QStringLiteral("MenuRelNotaFiscalEmitidasServico"), QStringLiteral("Relação de N.F. emitidas p/ serviço"),
                  relNF, QStringLiteral("REL_NF_EMI_S")));
    // Has no permission of its own; REL_NF and REL on its parents are what gate it.
    add(relatorio(QStringLiteral("MenuRelNotaFiscalEmitidasPrestador"),
                  QStringLiteral("Relação de N.F. emitidas p/ prestador"), relNF));
    add(relatorio(QStringLiteral("MenuRelNotaFiscalEmitidasTomador"), QStringLiteral("Relação de N.F. emitidas p/ tomador"),
                  relNF, QStringLiteral("REL_NF_EMI_T")));
    add(relatorio(QStringLiteral("MenuRelNotaFiscalEmitidasValor"), QStringLiteral("Relação de N.F. emitidas p/ valor"),
                  relNF));
    add(relatorio(QStringLiteral("MenuRelNotaFiscalCanceladas"), QStringLiteral("Relação de N.F. canceladas"), relNF,
                  QStringLiteral("REL_NF_CAN")));
    add(menu(relAlv, QStringLiteral("Alvarás"), rel, 0, QStringLiteral("REL_ALV")));
    add(relatorio(QStringLiteral("MenuRelAlvarasEmitidos"), QStringLiteral("Relação de Alvarás Emitidos"), relAlv,
                  QStringLiteral("REL_ALV_EMI")));
    add(relatorio(QStringLiteral("MenuRelAlvarasCancelados"), QStringLiteral("Relação de Alvarás Cancelados"), relAlv,
                  QStringLiteral("REL_ALV_CAN")));
    add(menu(relITBI, QStringLiteral("ITBI's"), rel, 0, QStringLiteral("REL_ITBI")));
    add(relatorio(QStringLiteral("MenuRelITBIsEmitidos"), QStringLiteral("Relação de ITBI's Emitidos"), relITBI,
                  QStringLiteral("REL_ITBI_EMI")));
    add(relatorio(QStringLiteral("MenuRelITBIsCancelados"), QStringLiteral("Relação de ITBI's Cancelados"), relITBI,
                  QStringLiteral("REL_ITBI_CAN")));
    add(menu(relHab, QStringLiteral("Habite-se"), rel, 0, QStringLiteral("REL_HABITE")));
    add(relatorio(QStringLiteral("MenuRelHabiteEmitidos"), QStringLiteral("Relação de Habite-se Emitidos"), relHab,
                  QStringLiteral("REL_HABITE_EMI")));
    add(relatorio(QStringLiteral("MenuRelHabiteCancelados"), QStringLiteral("Relação de Habite-se Cancelados"), relHab,
                  QStringLiteral("REL_HABITE_CAN")));
    add(menu(relDAM, QStringLiteral("DAM's"), rel, 0, QStringLiteral("REL_DAM")));
    add(relatorio(QStringLiteral("MenuRelDAMsEmitidos"), QStringLiteral("Relação de DAM's Emitidos"), relDAM,
                  QStringLiteral("REL_DAM_EMI")));
    add(relatorio(QStringLiteral("MenuRelDAMsPagos"), QStringLiteral("Relação de DAM's Pagos"), relDAM,
                  QStringLiteral("REL_DAM_PAG")));
    add(relatorio(QStringLiteral("MenuRelDAMsCancelados"), QStringLiteral("Relação de DAM's Cancelados"), relDAM,
                  QStringLiteral("REL_DAM_CAN")));
    add(relatorio(QStringLiteral("MenuRelDAMsContribuinte"), QStringLiteral("Relação de DAM's por Contribuinte"), relDAM));
    // Neither this group nor its report has a key, so REL on the top menu is the permission that
    // governs both.
    add(menu(relIPTU, QStringLiteral("IPTU"), rel));
    add(relatorio(QStringLiteral("MenuRelIPTUImovel"), QStringLiteral("Relação de DAM's de IPTU"), relIPTU));
    add(menu(relCon, QStringLiteral("Contribuinte"), rel));
    add(relatorio(QStringLiteral("MenuRelContribuinteTipoRegime"), QStringLiteral("Relação de Contribuintes por Tipo"),
                  relCon));
    add(relatorio(QStringLiteral("MenuRelCadastroEconomico"), QStringLiteral("Cadastro Econômico"), relCon));
    add(relatorio(QStringLiteral("MenuRelInscricaoMunicipal"), QStringLiteral("Inscrição Municipal"), relCon));
    add(separador(QStringLiteral("N3"), rel));
    add(menu(relImo, QStringLiteral("Imóveis"), rel, 0, QStringLiteral("REL_IMO")));
    add(relatorio(QStringLiteral("MenuRelImoveisLogradouros"), QStringLiteral("Relação de Logradouros"), relImo,
                  QStringLiteral("REL_IMO_LOGR")));
    add(relatorio(QStringLiteral("MenuRelImoveisPorFator"), QStringLiteral("Relação de Imóveis por Fator"), relImo,
                  QStringLiteral("REL_IMO_FAT")));

    add(menu(ace, QStringLiteral("Controle de Acesso"), {}));
    add(cadastro(QStringLiteral("MenuUsuarios"), QStringLiteral("Usuários"), ace, QStringLiteral("ACE_USU"),
                 QStringLiteral("TFCadUsuarios"), QStringLiteral("TUsuario"), {}));
    add(cadastro(QStringLiteral("MenuGrupos"), QStringLiteral("Grupos"), ace, QStringLiteral("ACE_GRU"),
                 QStringLiteral("TFCadGrupos"), QStringLiteral("TGrupo"), {}));
    add(acao(QStringLiteral("MenuPermissoes"), QStringLiteral("Permissões dos Grupos"), ace, QStringLiteral("ACE_PER"),
             TAcaoMenu::PermissoesGrupos, QStringLiteral("TFPermissoesGrupos")));
    add(separador(QStringLiteral("N6"), ace));
    // The tag shows the row to every user and the right to change the password is tested at the
    // click. A user without it therefore gets an explanation and not a missing row.
    add(acao(QStringLiteral("MenuAlterarSenha"), QStringLiteral("Alterar senha de usuário"), ace, {},
             TAcaoMenu::AlterarSenha, QStringLiteral("TFAlterarSenha"), 1));
    add(separador(QStringLiteral("N7"), ace));
    add(acao(QStringLiteral("MenuLogEventos"), QStringLiteral("Log de Eventos"), ace, QStringLiteral("ACE_LOG"),
             TAcaoMenu::Modal, QStringLiteral("TFTarvikAuditUILogEventos")));

    // The tag is what hides this menu again after a system user has been logged in, for whom the
    // pass makes every row visible; the starting value alone would not bring that back.
    TMenuItemDef sistema = menu(QStringLiteral("MenuAcessoRestrito"), QStringLiteral("#Sistema#"), {}, -1);
    sistema.VisivelProjeto = false;
    add(sistema);

    add(menu(uti, QStringLiteral("Utilitários"), {}));
    add(menu(bd, QStringLiteral("Base de Dados"), uti, 0, QStringLiteral("UTI_DADOS")));
    add(acao(QStringLiteral("MenuBackupDados"), QStringLiteral("Fazer Backup"), bd, QStringLiteral("UTI_DADOS_BAK"),
             TAcaoMenu::FazerBackup, QStringLiteral("TFBackupRestore")));
    // Has no class, since the work is done by the window's RestaurarBackup callback. The row
    // counts as unavailable while that callback is not set.
    add(acao(QStringLiteral("MenuRestoreDados"), QStringLiteral("Restaurar Backup"), bd, QStringLiteral("UTI_DADOS_RES"),
             TAcaoMenu::RestaurarBackup));
    add(separador(QStringLiteral("N10"), uti));
    add(acao(QStringLiteral("MenuAtualizacao"), QStringLiteral("Verificar atualizações..."), uti, {}, TAcaoMenu::Atualizar,
             {}, 1));

    // Starts hidden. With tag 0 and no key, an ordinary user's permission pass leaves that state
    // as it is.
    TMenuItemDef janela = menu(jan, QStringLiteral("Janela"), {});
    janela.VisivelProjeto = false;
    add(janela);
    add(acao(QStringLiteral("MenuJanelaFecharTodas"), QStringLiteral("Fechar todas"), jan, {}, TAcaoMenu::FecharTodas));
    TMenuItemDef separadorJanela = separador(QStringLiteral("MenuJanelaSeparador"), jan);
    separadorJanela.VisivelProjeto = false;
    add(separadorJanela);

    add(menu(aju, QStringLiteral("Ajuda"), {}, 1));
    // The class field holds the name of a setting, which must be one that enderecoPagina compares
    // with. A page whose address is blank in the settings is unavailable.
    add(acao(QStringLiteral("SitedaTarvikInformtica1"), QStringLiteral("Site da Tarvik Informática"), aju, {},
             TAcaoMenu::Pagina, QStringLiteral("SiteEmpresa"), 1));
    add(acao(QStringLiteral("AcessarreadoCliente1"), QStringLiteral("Acessar Área do Cliente"), aju, {}, TAcaoMenu::Pagina,
             QStringLiteral("AreaCliente"), 1));
    add(acao(QStringLiteral("CentraldeDownloads1"), QStringLiteral("Central de Downloads"), aju, {}, TAcaoMenu::Pagina,
             QStringLiteral("CentralDownloads"), 1));
    // The separador builder takes no tag, so it is set here; with 1 the line is shown to every
    // user like the help rows around it.
    TMenuItemDef n15 = separador(QStringLiteral("N15"), aju);
    n15.Tag = 1;
    add(n15);
    add(acao(QStringLiteral("SobreoKLV27R1"), QStringLiteral("Sobre..."), aju, {}, TAcaoMenu::Modal, QStringLiteral("TFSobre"),
             1));

    // The tag is not inherited: it covers this header, while the rows below, with tag 0, keep the
    // visibility they have when an ordinary user logs in.
    add(menu(sai, QStringLiteral("Sair"), {}, 1));
    add(acao(QStringLiteral("TrocarUsurio1"), QStringLiteral("Trocar Usuário"), sai, {}, TAcaoMenu::TrocarUsuario));
    add(separador(QStringLiteral("N17"), sai));
    add(acao(QStringLiteral("Sair2"), QStringLiteral("Sair"), sai, {}, TAcaoMenu::Sair));
    return itens;
}

// A button names either a menu item or a window action. When AItem is filled, the click and the
// availability both follow that row and AAcao is not looked at.
TToolbarBotaoDef botao(const QString &ANome, const QString &ACaption, int AImagem, const QString &AItem,
                       TAcaoMenu AAcao = TAcaoMenu::Nenhuma)
{
    return TToolbarBotaoDef{ANome, ACaption, AImagem, AItem, AAcao};
}

// With neither item nor action a spacer is looked up like a button, but BotaoDisponivel answers
// false for it and a click has no effect.
TToolbarBotaoDef espaco(const QString &ANome) { return TToolbarBotaoDef{ANome, {}, -1, {}, TAcaoMenu::Nenhuma}; }

// One registry for the whole process, created at the first call, so callbacks can be registered
// before any TMenuPrincipal exists. Nothing locks the hash, so registration and use belong on the
// same thread.
QHash<QString, std::function<void()>> &relatorios()
{
    static QHash<QString, std::function<void()>> acoes;
    return acoes;
}

// The visibility in memory, until the widgets take it over.
class TVisibilidadeMemoria : public IMenuVisibilidade {
public:
    TVisibilidadeMemoria()
    {
        for (const TMenuItemDef &item : MenuPrincipalItens())
            FVisivel.insert(item.Nome, item.VisivelProjeto);
    }
    // A name that is not in the table counts as hidden.
    bool Visivel(const QString &AItem) const override { return FVisivel.value(AItem, false); }
    void SetVisivel(const QString &AItem, bool AVisivel) override { FVisivel[AItem] = AVisivel; }

private:
    QHash<QString, bool> FVisivel;
};

// ASetting is the Classe of a Pagina row and must match exactly. A name that is not listed gives
// an empty text, for which Disponivel answers false, so a new page needs a line here as well as a
// row in the table.
QString enderecoPagina(const QString &ASetting)
{
    const TProductSettings settings = ProductSettings();
    if (ASetting == QLatin1String("SiteEmpresa"))
        return settings.SiteEmpresa;
    if (ASetting == QLatin1String("AreaCliente"))
        return settings.AreaCliente;
    if (ASetting == QLatin1String("CentralDownloads"))
        return settings.CentralDownloads;
    return {};
}

std::shared_ptr<IAccessControl> accessControl() { return GlobalContainer().Resolve<IAccessControl>(); }

} // namespace

const std::vector<TMenuItemDef> &MenuPrincipalItens()
{
    // Built at the first call and constant from then on. Item and Filhos hand out pointers into
    // this vector, and they stay valid for as long as the program runs because nothing adds or
    // removes rows.
    static const std::vector<TMenuItemDef> itens = montarItens();
    return itens;
}

const std::vector<TToolbarBotaoDef> &ToolbarBotoes()
{
    // Buttons tied to an item share its permission, its checks and its messages. The update,
    // change of user and exit buttons have no item and go straight to the window's callbacks, so
    // hiding the matching menu rows does not stop them.
    static const std::vector<TToolbarBotaoDef> botoes = {
        botao(QStringLiteral("bt_parametros"), QStringLiteral("Parâmetros"), 0, QStringLiteral("MenuParametrosEmpresa")),
        espaco(QStringLiteral("RzSpacer4")),
        botao(QStringLiteral("bt_cadastro_economico"), QStringLiteral("Cadastro Econômico"), 14,
              QStringLiteral("MenuCadastroEconomico")),
        botao(QStringLiteral("bt_lancamento_imovel"), QStringLiteral("Imóveis"), 2, QStringLiteral("MenuImoveis")),
        botao(QStringLiteral("bt_lancamento_iptu"), QStringLiteral("IPTU"), 13, QStringLiteral("MenuIPTU")),
        espaco(QStringLiteral("RzSpacer2")),
        botao(QStringLiteral("bt_lancamento_nota_fiscal"), QStringLiteral("Notas Fiscais"), 1, QStringLiteral("MenuNotaFiscal")),
        botao(QStringLiteral("bt_lancamento_alvara"), QStringLiteral("Alvará"), 6, QStringLiteral("MenuAlvara")),
        botao(QStringLiteral("bt_lancamento_itbi"), QStringLiteral("ITBI"), 10, QStringLiteral("MenuITBI")),
        botao(QStringLiteral("bt_lancamento_habite"), QStringLiteral("Habite-se"), 12, QStringLiteral("MenuHabite")),
        botao(QStringLiteral("bt_lancamento_dam"), QStringLiteral("DAM"), 7, QStringLiteral("menuDAM")),
        espaco(QStringLiteral("RzSpacer_btAtendimento")),
        botao(QStringLiteral("bt_backup"), QStringLiteral("Backup"), 8, QStringLiteral("MenuBackupDados")),
        botao(QStringLiteral("btAtualizacao"), QStringLiteral("Atualização"), 5, {}, TAcaoMenu::Atualizar),
        botao(QStringLiteral("btTrocarUsuario"), QStringLiteral("Trocar Usuário"), 4, {}, TAcaoMenu::TrocarUsuario),
        espaco(QStringLiteral("RzSpacer1")),
        botao(QStringLiteral("bt_sair"), QStringLiteral("Sair"), 9, {}, TAcaoMenu::Sair),
    };
    return botoes;
}

// Starts with the visibility kept in memory, so permissions can be applied and asked for before
// any widget exists. The registration test lets several menu objects be created while the viewer's
// class is registered once.
TMenuPrincipal::TMenuPrincipal() : FVisibilidade(std::make_shared<TVisibilidadeMemoria>())
{
    // The audit viewer is the shell's own: "Log de Eventos" opens it by name like every dialog.
    if (!TFormManager::FormClassRegistered(QStringLiteral("TFTarvikAuditUILogEventos")))
        TFormManager::RegisterFormClass<TFTarvikAuditUILogEventos>(QStringLiteral("TFTarvikAuditUILogEventos"));
}

// The values of the former object are not copied over, so AplicarPermissoesMenu has to run
// afterwards for the user's permissions to hold in the new one. The pointer is used without a test
// and must not be null.
void TMenuPrincipal::SetVisibilidade(std::shared_ptr<IMenuVisibilidade> AVisibilidade)
{
    FVisibilidade = std::move(AVisibilidade);
}

const TMenuItemDef *TMenuPrincipal::Item(const QString &ANome)
{
    // An index over the constant table, built once. A name without a row gives nullptr, and so
    // does the empty Pai of a top-level menu, which is how the climb in VisivelNaCadeia ends.
    static const QHash<QString, const TMenuItemDef *> porNome = [] {
        QHash<QString, const TMenuItemDef *> nomes;
        for (const TMenuItemDef &item : MenuPrincipalItens())
            nomes.insert(item.Nome, &item);
        return nomes;
    }();
    return porNome.value(ANome, nullptr);
}

// Goes through the whole table on each call and keeps its order. An empty APai gives the top-level
// menus, as their Pai is empty too.
std::vector<const TMenuItemDef *> TMenuPrincipal::Filhos(const QString &APai)
{
    std::vector<const TMenuItemDef *> filhos;
    for (const TMenuItemDef &item : MenuPrincipalItens())
        if (item.Pai == APai)
            filhos.push_back(&item);
    return filhos;
}

// Works in two passes: first the tags, down the whole tree, then the permission keys. The order
// matters for a row that has both, because the later answer stands. A row with tag 0 and no key
// keeps the visibility it had when an ordinary user is logged in.
void TMenuPrincipal::AplicarPermissoesMenu()
{
    const auto controle = accessControl();
    const IUserPtr usuario = controle->UsuarioLogado();
    const auto usuarios = controle->UserManager();
    const bool sistema = usuarios->UsuarioSistema(usuario);
    for (const TMenuItemDef *item : Filhos({}))
        AjustarVisibilidadeMenu(item->Nome, sistema);
    // The first pass has already shown every row of the tree to the system user; asking for keys
    // now could hide some of them again.
    if (sistema)
        return;
    // Sets the yes as well as the no, so a row hidden for the former user comes back when the next
    // one has the permission.
    for (const TMenuItemDef &item : MenuPrincipalItens())
        if (!item.Chave.isEmpty())
            FVisibilidade->SetVisivel(item.Nome, usuarios->UsuarioTemPermissao(usuario, item.Chave));
}

void TMenuPrincipal::AjustarVisibilidadeMenu(const QString &AItem, bool AUsuarioSistema)
{
    const TMenuItemDef *item = Item(AItem);
    if (!item)
        return;
    // An ordinary user's row with tag 0 meets neither branch and stays unchanged here, to be
    // settled by its key in the second pass.
    if (AUsuarioSistema || item->Tag == 1)
        FVisibilidade->SetVisivel(AItem, true);
    else if (item->Tag == -1)
        FVisibilidade->SetVisivel(AItem, false);
    // Goes on below a row that was hidden or left alone, since each row is judged by its own tag.
    // The children of a hidden menu may thus be marked visible; VisivelNaCadeia still refuses
    // them.
    for (const TMenuItemDef *filho : Filhos(AItem))
        AjustarVisibilidadeMenu(filho->Nome, AUsuarioSistema);
}

bool TMenuPrincipal::Visivel(const QString &AItem) const { return FVisibilidade->Visivel(AItem); }

// Climbs from the item through each Pai to the top and fails at the first hidden row. For
// MenuRelNotaFiscalEmitidas that means three rows have to be visible: the report,
// MenuRelNotaFiscal and MenuRelatorios.
bool TMenuPrincipal::VisivelNaCadeia(const QString &AItem) const
{
    for (const TMenuItemDef *item = Item(AItem); item; item = Item(item->Pai))
        if (!Visivel(item->Nome))
            return false;
    // The loop does not run at all for an unknown name, so without this test such a name would
    // count as visible.
    return Item(AItem) != nullptr;
}

// Tells whether the action has something to run, not whether the user may run it; that is a matter
// of visibility. The menu, the toolbar and the click itself can so agree on which entries are
// without a target.
bool TMenuPrincipal::Disponivel(const QString &AItem) const
{
    const TMenuItemDef *item = Item(AItem);
    if (!item)
        return false;
    switch (item->Acao) {
    // Menu headers and separators have nothing to look for, so they count as available; executar
    // returns at once for them.
    case TAcaoMenu::Nenhuma:
    case TAcaoMenu::FecharTodas:
        return true;
    case TAcaoMenu::Relatorio:
        return RelatorioRegistrado(item->Nome);
    case TAcaoMenu::Pagina:
        return !enderecoPagina(item->Classe).trimmed().isEmpty();
    case TAcaoMenu::RestaurarBackup:
    case TAcaoMenu::Atualizar:
    case TAcaoMenu::TrocarUsuario:
    case TAcaoMenu::Sair:
        // The dereference relies on acaoJanela knowing these same four actions. A new window
        // action has to be added there, in this list and in executar together.
        return bool(*acaoJanela(item->Acao));
    default:
        // The other actions that executar handles open a form, so its class must be registered
        // under the row's name for it. An action that opens no form needs a case of its own above,
        // or it would be judged by a class it does not have.
        return TFormManager::FormClassRegistered(item->Classe);
    }
}

// The entry for callers that hold just a name, such as the toolbar. An item hidden at any level,
// or unknown, gets the refusal message; one that is visible but has no target does nothing,
// because Clicar returns without a word.
void TMenuPrincipal::ExecutarItemMenu(const QString &AItem)
{
    if (!VisivelNaCadeia(AItem)) {
        Tarvik::UserInteraction().ShowMessage(mtError, MsgSemPermissao);
        return;
    }
    Clicar(AItem);
}

// Does not look at visibility, so it suits a click on an entry the user can already see. The test
// of Disponivel must stay ahead of executar, which calls report and window functions without
// checking them.
void TMenuPrincipal::Clicar(const QString &AItem)
{
    const TMenuItemDef *item = Item(AItem);
    if (item && Disponivel(AItem))
        executar(*item);
}

// Within the class this name hides the row builder botao above. The result points into the
// constant toolbar table, or is nullptr for an unknown button.
const TToolbarBotaoDef *TMenuPrincipal::botao(const QString &ABotao)
{
    for (const TToolbarBotaoDef &def : ToolbarBotoes())
        if (def.Nome == ABotao)
            return &def;
    return nullptr;
}

// Returns a pointer to keep two cases apart: nullptr means that the action does not belong to the
// window, while a pointer to an empty function means that the window has not supplied it.
const std::function<void()> *TMenuPrincipal::acaoJanela(TAcaoMenu AAcao) const
{
    switch (AAcao) {
    case TAcaoMenu::RestaurarBackup:
        return &FAcoesJanela.RestaurarBackup;
    case TAcaoMenu::Atualizar:
        return &FAcoesJanela.Atualizar;
    case TAcaoMenu::TrocarUsuario:
        return &FAcoesJanela.TrocarUsuario;
    case TAcaoMenu::Sair:
        return &FAcoesJanela.Sair;
    default:
        return nullptr;
    }
}

void TMenuPrincipal::ClicarBotao(const QString &ABotao)
{
    const TToolbarBotaoDef *def = botao(ABotao);
    if (!def)
        return;
    // A button with an item ends here even when the item is refused or unavailable; its own action
    // is no fallback. Through ExecutarItemMenu it also gets the company check of the Lançamentos
    // rows.
    if (!def->Item.isEmpty()) {
        ExecutarItemMenu(def->Item);
        return;
    }
    // Must come before the call: it establishes that the pointer is not null and the function is
    // set, and calling an empty std::function would throw.
    if (BotaoDisponivel(ABotao))
        (*acaoJanela(def->Acao))();
}

bool TMenuPrincipal::BotaoDisponivel(const QString &ABotao) const
{
    const TToolbarBotaoDef *def = botao(ABotao);
    if (!def)
        return false;
    if (!def->Item.isEmpty())
        return Disponivel(def->Item);
    const std::function<void()> *acao = acaoJanela(def->Acao);
    // The pointer is tested first because a spacer has none; the second test refuses a callback
    // that was never set.
    return acao && *acao;
}

bool TMenuPrincipal::empresaConfigurada() const
{
    // No parameters row at all is as unconfigured as an empty CNPJ.
    const std::shared_ptr<TParametro> parametros = Parametros();
    // A CNPJ made up of blanks counts as empty.
    return parametros && !parametros->Cnpj.trimmed().isEmpty();
}

// Counts on Disponivel having answered true, as Clicar ensures. The report and window cases call
// their functions without a further test, and an empty one would throw.
void TMenuPrincipal::executar(const TMenuItemDef &AItem)
{
    // Comes before the switch so that the check covers any row carrying the flag, whatever its
    // action.
    if (AItem.VerificaEmpresa && !empresaConfigurada()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgParametrosEmpresa);
        return;
    }
    switch (AItem.Acao) {
    case TAcaoMenu::Nenhuma:
        return;
    case TAcaoMenu::Cadastro:
        abrirCadastro(AItem.Classe, AItem.Prefixo, AItem.Modo);
        return;
    // The mode is chosen from the user logged in at the moment of the click, so a change of user
    // takes effect without touching the table. The system user gets the empty mode, everyone else
    // the search mode; the row's own Modo is not used.
    case TAcaoMenu::TabelaInterna: {
        const auto controle = accessControl();
        const bool sistema = controle->UserManager()->UsuarioSistema(controle->UsuarioLogado());
        abrirCadastro(AItem.Classe, {}, sistema ? TModo() : ModoSomenteBusca);
        return;
    }
    case TAcaoMenu::Formulario:
        abrirFormulario(AItem.Classe);
        return;
    case TAcaoMenu::Modal:
        abrirModal(AItem.Classe);
        return;
    case TAcaoMenu::Relatorio:
        // value returns a copy of the callback, so the function being run stays alive even if the
        // report changes the registry meanwhile.
        relatorios().value(AItem.Nome)();
        return;
    case TAcaoMenu::ParametrosEmpresa:
        AbrirParametrosEmpresa();
        return;
    case TAcaoMenu::TabelaSelic:
        // The answer is not looked at, so the form is kept shut only when this call throws; it has
        // to stay ahead of abrirFormulario.
        accessControl()->VerificarPermissao(QStringLiteral("TAB_SELIC"));
        abrirFormulario(AItem.Classe);
        return;
    case TAcaoMenu::AlterarSenha: {
        const IUserPtr usuario = accessControl()->UsuarioLogado();
        // The value N is what refuses; any other value leads to the dialog.
        if (usuario && usuario->getAlterarSenha() == QLatin1String("N")) {
            Tarvik::UserInteraction().ShowMessage(mtError, MsgAlterarSenha);
            return;
        }
        abrirModal(AItem.Classe);
        return;
    }
    case TAcaoMenu::PermissoesGrupos:
        // Hands the menu's widget to the dialog by property name, so this code does not depend on
        // the dialog's class. It travels as a QObject pointer, and the reader has to take it out
        // of the QVariant as that type.
        abrirModal(AItem.Classe, [this](QWidget *AForm) {
            AForm->setProperty("FMenu", QVariant::fromValue<QObject *>(FMenuWidget));
        });
        return;
    case TAcaoMenu::FazerBackup:
        // Tested at the click, so on a computer that is not the database server the user is told
        // why no backup can be made.
        if (!BackupPermitido(GlobalConfig().DBConnectionParams().Hostname)) {
            Tarvik::UserInteraction().ShowMessage(mtInformation, MsgBackupServidor);
            return;
        }
        // The flag is set before exec, so it is already there when the dialog is shown.
        abrirModal(AItem.Classe, [](QWidget *AForm) { AForm->setProperty("FIsBackup", true); });
        return;
    case TAcaoMenu::RestaurarBackup:
    case TAcaoMenu::Atualizar:
    case TAcaoMenu::TrocarUsuario:
    case TAcaoMenu::Sair:
        (*acaoJanela(AItem.Acao))();
        return;
    case TAcaoMenu::Pagina:
        TFuncoes::AbrirURL(enderecoPagina(AItem.Classe));
        return;
    case TAcaoMenu::FecharTodas:
        // Works on the MDI area known to the form manager, the same one in which ShowMDIChild
        // opens the forms.
        TMainMenuController::FecharTodas(TFormManager::GetInstance()->MdiArea());
        return;
    }
}

// Prefix and mode reach the form inside the entry, whose DAO and Entity keep their defaults here;
// AbrirParametrosEmpresa is the case that fills those two.
void TMenuPrincipal::abrirCadastro(const QString &AClasse, const QString &APrefixo, TModo AModo)
{
    TFormCadastroEntry entry;
    entry.PermissaoRadical = APrefixo;
    entry.Modo = AModo;
    TFormManager::GetInstance()->ShowMDIChild(AClasse, entry);
}

void TMenuPrincipal::abrirFormulario(const QString &AClasse) { TFormManager::GetInstance()->ShowMDIChild(AClasse); }

void TMenuPrincipal::abrirModal(const QString &AClasse, const std::function<void(QWidget *)> &APreparar)
{
    // The unique_ptr deletes the form after exec returns and also when the exception below is
    // thrown. Having FJanela as its parent does not lead to a second delete, because a QWidget
    // leaves its parent when destroyed.
    std::unique_ptr<QWidget> form(TFormManager::CreateForm(AClasse, FJanela));
    auto *dialogo = qobject_cast<QDialog *>(form.get());
    // Catches a class that is registered but is not a QDialog, for which exec would not exist; a
    // null form would end here as well.
    if (!dialogo)
        throw ETarvikCoreException(QStringLiteral("Formulário %1 não é um diálogo.").arg(AClasse));
    // Has to happen before exec, which does not return until the dialog is closed.
    if (APreparar)
        APreparar(dialogo);
    dialogo->exec();
}

// The parameters are edited when a row exists and inserted when there is none, so the user meets
// the same form in both cases. Unlike the ordinary registries it receives its service and record
// ready loaded.
void TMenuPrincipal::AbrirParametrosEmpresa()
{
    const auto servico = GlobalContainer().Resolve<IParametroService>();
    const std::shared_ptr<TParametro> registro = servico->getParametroFromDB();
    // With CountAll at 0 the mode starts from modoInsercao, with 1 or more from modoEdicao; the
    // panels and the buttons are added to either.
    const TModo modo = TModo(servico->CountAll() > 0 ? modoEdicao : modoInsercao) | pnlBotoes | pnlCadastro | TodosOsBotoes;
    TFormCadastroEntry entry;
    entry.DAO = servico;
    entry.Entity = registro;
    entry.Modo = modo;
    TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFParametrosEmpresa"), entry);
}

bool TMenuPrincipal::BackupPermitido(const QString &AHost)
{
    return AHost.isEmpty() || AHost.toLower() == QLatin1String("localhost") || AHost == QLatin1String("127.0.0.1");
}

// A second registration under the same name replaces the first. The name is not compared with the
// table, so a misspelt one is stored but no menu row will ever find it.
void TMenuPrincipal::RegistrarRelatorio(const QString &AItem, std::function<void()> AAcao)
{
    relatorios().insert(AItem, std::move(AAcao));
}

bool TMenuPrincipal::RelatorioRegistrado(const QString &AItem)
{
    // constFind leaves the registry unchanged, while operator[] would add an empty entry for each
    // name asked about. A name registered with an empty function counts as not registered, so
    // executar can call what it finds.
    const auto found = relatorios().constFind(AItem);
    return found != relatorios().constEnd() && bool(*found);
}
