/*
 * Lists taxpayers from one joined query, shown in banded columns, and opens the registry form to
 * insert or edit them. Buttons and menu items lead to the same methods, which check the permission
 * before they touch any data. Each action ends by refreshing the list, after the id of the row to
 * return to has been handed to SetIdDocumento. For insert and edit that refresh runs in a callback
 * when the form closes, so the callback must cope with a list that has been destroyed in the
 * meantime.
 */
#include "UFCadastroEconomico.h"

#include "DataService.Contribuinte.h"
#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"
#include "UFCadContribuintes.h"
#include "UFFiltroSimples.h"
#include "uDMControles.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

using namespace Tarvik;

namespace {

// Compares the description shown in the cell, not the status code. Anything other than exactly
// "ATIVA", an empty value included, gets the cancelled style, so a new wording for the active
// status would change the colour of those rows.
QString estiloSituacaoContribuinte(const QVariant &AValor)
{
    return AValor.toString() == QStringLiteral("ATIVA") ? QStringLiteral("stContribuinteAtivo")
                                                        : QStringLiteral("stDocumentoCancelado");
}

} // namespace

// Builds the list's query. All lookups are left joins, so a taxpayer without a service, street,
// district or permit still appears, with nulls in those columns. The column aliases are a
// contract: the grid columns, the sort order and the search fields refer to them by name, so
// renaming one here means renaming it there.
QString TFCadastroEconomico::SqlContribuintes()
{
    // Both fragments go in through a single arg call, so percent signs inside the first are not
    // taken for placeholders of the second. The street type is put before the street name only
    // when it is filled: type RUA and name CENTRAL give "RUA CENTRAL", while a null or empty type
    // falls to the else branch and gives "CENTRAL". City and state are reached through the
    // district, so a taxpayer without a district shows neither.
    return QStringLiteral(
        "select C.ID_CONTRIBUINTE, C.STATUS, SC.DESCRICAO AS STATUS_DESCRICAO, C.TIPO, C.CPF_CNPJ, "
        "%1 as cpf_cnpj_formatado, C.NOME, C.NOME_FANTASIA, C.DATA_ABERTURA, "
        "C.PORTE_EMPRESA, C.REGIME_TRIBUTACAO, C.INSCRICAO_MUNICIPAL, C.INSCRICAO_ESTADUAL, C.INSCRICAO_CADASTRO_IMOB, "
        "C.OUTRO_DOCUMENTO, C.NIT_PIS, C.SIMPLES_NACIONAL, C.AUTONOMO_COM_TLL, C.ID_SERVICO, S.DESCRICAO as SERVICO, "
        "C.TLL_AREA_COMERCIAL, C.TLL_NUMERO_EMPREGADOS, C.TLL_HOTEIS_NUMERO_QUARTOS, C.TLL_HOSPITAIS_NUMERO_LEITOS, "
        "C.TLL_BARBEIRO_NUMERO_CADEIRAS, C.TLL_CINEMA_TEATRO_NUM_LUGARES, C.TLL_ENSINO_NUMERO_SALAS, "
        "C.TLL_JOGOS_NUMERO_MESAS, C.TLL_JOGOS_NUMERO_PISTAS, C.TLL_JOGOS_NUMERO_APARELHOS, C.OBSERVACAO, "
        "C.ID_LOGRADOURO, case when LT.descricao <> '' then LT.DESCRICAO || ' ' || L.descricao else L.DESCRICAO end "
        "as LOGRADOURO, C.ID_BAIRRO, B.DESCRICAO as BAIRRO, CID.DESCRICAO as CIDADE, CID.UF as UF, C.CEP, "
        "C.ENDERECO_NUMERO, C.ENDERECO_COMPLEMENTO, C.PAGAMENTO_BANCO, C.PAGAMENTO_AGENCIA, C.PAGAMENTO_CONTA, "
        "ua.data_lancamento as alv_data_lancamento, uat.descricao as alv_tipo_alvara\n"
        "from\n"
        "  tb_contribuinte c\n"
        "  left join ti_situacao_cadastral sc on (sc.codigo = c.status) \n"
        "  left join tb_servico s on (s.id_servico = c.id_servico)\n"
        "  left join tb_logradouro l on (l.id_logradouro = c.id_logradouro)\n"
        "  left join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo)\n"
        "  left join tb_bairro b on (b.id_bairro = c.id_bairro)\n"
        "  left join tc_cidade cid on (cid.id_cidade = b.id_cidade)\n"
        "  %2")
        .arg(TFuncoes::SqlCpfCnpjFormatado(QStringLiteral("C.CPF_CNPJ")),
             TFuncoes::SqlJuncaoUltimoAlvara(QStringLiteral("c"), QStringLiteral("ua"), QStringLiteral("uat")));
}

TFCadastroEconomico::TFCadastroEconomico(QWidget *AParent)
    : TFTarvikUIBaseLista(QStringLiteral("Cadastro Econômico"), QStringLiteral("FCadastroEconomico"), AParent)
{
    SetSQLQuery(SqlContribuintes());
    // Every lookup of the list is a left join by key: the taxpayers alone are as many rows.
    SetSQLCountQuery(QStringLiteral("select c.* from tb_contribuinte c"));
    // ValorAtual reads this same field when a row is edited or deleted, and SetIdDocumento
    // receives its values, so it must stay in the query and be unique per row.
    DefinirCampoId(QStringLiteral("ID_CONTRIBUINTE"));
    const QString dinheiro = QStringLiteral("#,0.00");
    // AdicionarBanda returns the index that the following columns are attached to, so a band has
    // to be created before its columns.
    const int contribuinte = AdicionarBanda(QStringLiteral("CONTRIBUINTE"));
    Coluna(QStringLiteral("STATUS_DESCRICAO"), QStringLiteral("SITUAÇÃO"), contribuinte, 95, estiloSituacaoContribuinte);
    Coluna(QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("CÓDIGO"), contribuinte, 75, TFieldKind::fkInteger);
    Coluna(QStringLiteral("TIPO"), QStringLiteral("TIPO"), contribuinte, 55);
    Coluna(QStringLiteral("CPF_CNPJ_FORMATADO"), QStringLiteral("CPF / CNPJ"), contribuinte, 165);
    Coluna(QStringLiteral("NOME"), QStringLiteral("NOME DO CONTRIBUINTE"), contribuinte, 260);
    // Columns of the taxpayer band that start hidden; each pair is the query field and its
    // caption.
    const QList<QPair<QString, QString>> ocultas = {
        {QStringLiteral("NOME_FANTASIA"), QStringLiteral("NOME FANTASIA")},
        {QStringLiteral("DATA_ABERTURA"), QStringLiteral("DATA DE ABERTURA")},
        {QStringLiteral("PORTE_EMPRESA"), QStringLiteral("PORTE DA EMPRESA")},
        {QStringLiteral("REGIME_TRIBUTACAO"), QStringLiteral("REGIME DE TRIBUTACAO")},
        {QStringLiteral("INSCRICAO_MUNICIPAL"), QStringLiteral("INSCRIÇÃO MUNICIPAL")},
        {QStringLiteral("INSCRICAO_ESTADUAL"), QStringLiteral("INSCRIÇÃO ESTADUAL")},
        {QStringLiteral("INSCRICAO_CADASTRO_IMOB"), QStringLiteral("INSCRIÇÃO NO CADASTRO IMOBILIÁRIO")},
        {QStringLiteral("OUTRO_DOCUMENTO"), QStringLiteral("OUTRO DOCUMENTO")},
        {QStringLiteral("NIT_PIS"), QStringLiteral("NIT / PIS")},
        {QStringLiteral("SIMPLES_NACIONAL"), QStringLiteral("SIMPLES NACIONAL")},
        {QStringLiteral("AUTONOMO_COM_TLL"), QStringLiteral("AUTONOMO COM TLL")}};
    // The whole group shares a width of 110 and the closing false that keeps it hidden. The
    // opening date alone is typed as a date, and the rest are plain text.
    for (const auto &[field, caption] : ocultas)
        Coluna(field, caption, contribuinte, 110,
               field == QStringLiteral("DATA_ABERTURA") ? TFieldKind::fkDate : TFieldKind::fkText, {}, false);

    const int servico = AdicionarBanda(QStringLiteral("SERVIÇO CREDENCIADO"));
    Coluna(QStringLiteral("ID_SERVICO"), QStringLiteral("CÓDIGO"), servico, 75, TFieldKind::fkInteger);
    Coluna(QStringLiteral("SERVICO"), QStringLiteral("SERVIÇO"), servico, 200);
    const int alvara = AdicionarBanda(QStringLiteral("ÚLTIMO ALVARÁ EMITIDO"));
    Coluna(QStringLiteral("ALV_DATA_LANCAMENTO"), QStringLiteral("DATA"), alvara, 90, TFieldKind::fkDate);
    Coluna(QStringLiteral("ALV_TIPO_ALVARA"), QStringLiteral("TIPO DE ALVARÁ"), alvara, 200);
    const int endereco = AdicionarBanda(QStringLiteral("ENDEREÇO"));
    Coluna(QStringLiteral("ID_LOGRADOURO"), QStringLiteral("CÓD. LOGR."), endereco, 95, TFieldKind::fkInteger);
    Coluna(QStringLiteral("LOGRADOURO"), QStringLiteral("LOGRADOURO"), endereco, 200);
    Coluna(QStringLiteral("ID_BAIRRO"), QStringLiteral("COD. BAIRRO"), endereco, 105, TFieldKind::fkInteger);
    Coluna(QStringLiteral("BAIRRO"), QStringLiteral("BAIRRO"), endereco, 130);
    Coluna(QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), endereco, 130);
    Coluna(QStringLiteral("UF"), QStringLiteral("UF"), endereco, 30);
    Coluna(QStringLiteral("CEP"), QStringLiteral("CEP"), endereco, 70);
    Coluna(QStringLiteral("ENDERECO_NUMERO"), QStringLiteral("NÚMERO"), endereco, 60);
    Coluna(QStringLiteral("ENDERECO_COMPLEMENTO"), QStringLiteral("COMPLEMENTO"), endereco, 120);
    const int pagamento = AdicionarBanda(QStringLiteral("DADOS DE PAGAMENTO"));
    Coluna(QStringLiteral("PAGAMENTO_BANCO"), QStringLiteral("BANCO"), pagamento, 60);
    Coluna(QStringLiteral("PAGAMENTO_AGENCIA"), QStringLiteral("AGÊNCIA"), pagamento, 70);
    Coluna(QStringLiteral("PAGAMENTO_CONTA"), QStringLiteral("CONTA"), pagamento, 90);
    const int outras = AdicionarBanda(QStringLiteral("OUTRAS INFORMAÇÕES"));
    // These figures have the same fixed layout as the hidden taxpayer columns, but they are
    // numbers, so the loop below chooses a numeric kind for each.
    const QList<QPair<QString, QString>> tll = {
        {QStringLiteral("TLL_AREA_COMERCIAL"), QStringLiteral("ÁREA COMERCIAL")},
        {QStringLiteral("TLL_NUMERO_EMPREGADOS"), QStringLiteral("NÚMERO DE EMPREGADOS")},
        {QStringLiteral("TLL_HOTEIS_NUMERO_QUARTOS"), QStringLiteral("HOTÉIS NÚMERO DE QUARTOS")},
        {QStringLiteral("TLL_HOSPITAIS_NUMERO_LEITOS"), QStringLiteral("HOSPITAIS NÚMERO DE LEITOS")},
        {QStringLiteral("TLL_BARBEIRO_NUMERO_CADEIRAS"), QStringLiteral("BARBEIRO NÚMERO DE CADEIRAS")},
        {QStringLiteral("TLL_CINEMA_TEATRO_NUM_LUGARES"), QStringLiteral("CINEMA/TEATRO NÚMERO DE LUGARES")},
        {QStringLiteral("TLL_ENSINO_NUMERO_SALAS"), QStringLiteral("ENSINO NÚMERO DE SALAS")},
        {QStringLiteral("TLL_JOGOS_NUMERO_MESAS"), QStringLiteral("JOGOS NÚMERO DE MESAS")},
        {QStringLiteral("TLL_JOGOS_NUMERO_PISTAS"), QStringLiteral("JOGOS NÚMERO PISTAS")},
        {QStringLiteral("TLL_JOGOS_NUMERO_APARELHOS"), QStringLiteral("JOGOS NÚMERO DE APARELHOS")}};
    for (const auto &[field, caption] : tll) {
        // The commercial area can have decimals, so it is numeric with the two-decimal format. The
        // others count things such as employees, rooms or tables and stay integers with no format.
        const bool area = field == QStringLiteral("TLL_AREA_COMERCIAL");
        Coluna(field, caption, outras, 90, area ? TFieldKind::fkNumeric : TFieldKind::fkInteger, area ? dinheiro : QString(),
               false);
    }
    // The band is hidden along with its columns, so no empty heading remains in the grid.
    view()->SetBandVisible(outras, false);

    AddOrder(QStringLiteral("NOME"), odAscending);
    ContadoresAcimaDaGrade();
    // The active count and the grid's total from one statement grouped by status.
    DefinirCampoContado(QStringLiteral("STATUS"));
    // The counter compares the raw STATUS code with StatusAtivo, whereas the cell style compares
    // the description. Its colour is taken from the style used for active rows, so the label and
    // the grid match.
    AdicionarContadorDeValor(QStringLiteral("lbContribuintesAtivos"), QStringLiteral("Contribuintes Ativos = %1"),
                             dmControles().Style(QStringLiteral("stContribuinteAtivo")).Color, TContribuinteService::StatusAtivo);

    // Buttons and menu items capture this and call the same methods, so a rule added to one of
    // those methods applies to both ways in.
    bt_inserir = AdicionarBotao(QStringLiteral("bt_inserir"), QStringLiteral("&Novo"), [this] { NovoContribuinte(); });
    bt_editar = AdicionarBotao(QStringLiteral("bt_editar"), QStringLiteral("&Editar"), [this] { EditarContribuinte(); });
    bt_excluir = AdicionarBotao(QStringLiteral("bt_excluir"), QStringLiteral("E&xcluir"), [this] { ExcluirSelecionado(); });
    bt_filtrar = AdicionarBotao(QStringLiteral("bt_filtrar"), QStringLiteral("&Filtrar"), [this] { AbrirFiltro(); }, true);
    RzToolButton1 = AdicionarBotao(QStringLiteral("RzToolButton1"), QStringLiteral("Exportar"), [this] { Exportar(); }, true);
    MenuInserirContribuinte = AdicionarItemMenu(QStringLiteral("MenuInserirContribuinte"),
                                                QStringLiteral("Incluir Contribuinte"), [this] { NovoContribuinte(); });
    MenuEditarContribuinte = AdicionarItemMenu(QStringLiteral("MenuEditarContribuinte"),
                                               QStringLiteral("Editar Contribuinte"), [this] { EditarContribuinte(); });
    MenuExcluirContribuinte = AdicionarItemMenu(QStringLiteral("MenuExcluirContribuinte"),
                                                QStringLiteral("Excluir Contribuinte"), [this] { ExcluirSelecionado(); });
    MenuFiltrarContribuintes = AdicionarItemMenu(QStringLiteral("MenuFiltrarContribuintes"),
                                                 QStringLiteral("Filtrar Contribuintes"), [this] { AbrirFiltro(); });
    // Must come after the buttons are created, because it dereferences their pointers, which have
    // no initial value in the header. Being called from the constructor, it runs this class's
    // version even if a subclass overrides it.
    HabilitarBotoes();
}

// Inserting needs no row, while editing and deleting act on the current one and are disabled in an
// empty list. The filter button is left alone, so a filter that finds nothing can still be
// changed.
void TFCadastroEconomico::HabilitarBotoes()
{
    const bool linha = PossuiRegistros();
    bt_inserir->setEnabled(true);
    bt_editar->setEnabled(linha);
    bt_excluir->setEnabled(linha);
}

// Applies the rule of HabilitarBotoes to the menu items; keep the two in step when an action is
// added.
void TFCadastroEconomico::HabilitarMenu()
{
    const bool linha = PossuiRegistros();
    MenuInserirContribuinte->setEnabled(true);
    MenuEditarContribuinte->setEnabled(linha);
    MenuExcluirContribuinte->setEnabled(linha);
}

// Opens the registry form on a fresh TContribuinte in insertion mode. No DAO is passed, unlike in
// EditarContribuinte, where the object was loaded through one.
void TFCadastroEconomico::NovoContribuinte()
{
    // The result is not looked at, so a refusal can stop the method only by throwing. It therefore
    // has to come before the object is created and the form opened.
    VerificarPermissao(QStringLiteral("TAB_CONTRIB_INS"));
    auto contribuinte = std::make_shared<TContribuinte>();
    // The form can outlive the list. QPointer turns null when the list is destroyed, and the
    // callback then leaves without touching it.
    QPointer<TFCadastroEconomico> self(this);
    // The callback holds its own shared reference to the new object, so the id can still be read
    // from it after the form has closed.
    TFormManager::GetInstance()->ShowMDIChild<TContribuinte, TFCadContribuintes>(
        nullptr, contribuinte, false,
        [self, contribuinte](const TAfterCloseArgs &AArgs) {
            if (!self)
                return;
            // 0 when nothing was saved: no row matches and the list goes to its first row.
            self->SetIdDocumento(IdSalvo<TContribuinte>(AArgs, contribuinte, &TContribuinte::IdContribuinte));
            self->AtualizarDados();
        },
        {}, QString(), TModo(modoInsercao | pnlCadastro | pnlBotoes) | TodosOsBotoes);
}

// Loads the current row's taxpayer and opens the form in edit mode. It leaves quietly when there
// is no row, or when the record is no longer found, for instance because someone else deleted it
// after the list was read.
void TFCadastroEconomico::EditarContribuinte()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("TAB_CONTRIB_EDI"));
    // The DAO that loads the entity is the one handed to the form, so loading and editing share
    // the same DAO instance.
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
    const int32_t id = ValorAtual(QStringLiteral("ID_CONTRIBUINTE")).toInt();
    auto contribuinte = dao->Find(typeid(TContribuinte), QVariant(id));
    if (!contribuinte)
        return;
    // Set before the form opens, so the refresh in the closing callback comes back to this row,
    // whether or not anything was saved.
    SetIdDocumento(id);
    QPointer<TFCadastroEconomico> self(this);
    TFormManager::GetInstance()->ShowMDIChild<TContribuinte, TFCadContribuintes>(
        dao, contribuinte, false,
        [self](const TAfterCloseArgs &) {
            if (self)
                self->AtualizarDados();
        },
        {}, QString(), TModo(modoEdicao | pnlCadastro | pnlBotoes) | TodosOsBotoes,
        QStringLiteral("Edição de Contribuinte"));
}

// Deletes after a permission check and a confirmation, in that order, so a user without the right
// is never asked. The success message comes last; an exception from the service skips both the
// refresh and the message.
void TFCadastroEconomico::ExcluirSelecionado()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("TAB_CONTRIB_DEL"));
    if (!UserInteraction().Question(QStringLiteral("Confirmação"), QStringLiteral("Excluir o contribuinte selecionado?"),
                                    bYes))
        return;
    // The id is read before the refresh, because the current row can be a different one
    // afterwards.
    const int32_t id = ValorAtual(QStringLiteral("ID_CONTRIBUINTE")).toInt();
    SetIdDocumento(id);
    GlobalContainer().Resolve<IContribuinteService>()->DeletarContribuinte(id);
    AtualizarDados();
    UserInteraction().ShowMessage(mtInformation, QString(), QStringLiteral("Contribuinte excluído!"));
}

// The fields offered by the search dialog, named by their aliases in SqlContribuintes.
void TFCadastroEconomico::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("ID_CONTRIBUINTE"));
    // The first list holds the values compared with TIPO and the second the texts shown for them.
    // The two are paired by position, so F goes with "F - Pessoa Física".
    ADialogo.AdicionarItemCombobox(QStringLiteral("Tipo"), QStringLiteral("TIPO"), {QStringLiteral("F"), QStringLiteral("J")},
                                   {QStringLiteral("F - Pessoa Física"), QStringLiteral("J - Pessoa Jurídica")});
    // Searches the formatted number, so the text typed is matched against the punctuation seen in
    // the grid.
    ADialogo.AdicionarItemLike(QStringLiteral("CPF / CNPJ"), QStringLiteral("CPF_CNPJ_FORMATADO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Contribuinte"), QStringLiteral("NOME"));
}
