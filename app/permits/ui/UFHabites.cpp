/*
 * Shows the Habite-se records with their taxpayer, works and address on top of the inherited
 * document list. SqlHabites supplies the rows, and the constructor lays bands and columns over its
 * aliases, then sets the order, the starting filter and the counters. Last, it hands the base a
 * TDocumentoLista with texts, permissions and callbacks; opening the entry form, issuing and
 * cancelling go through that description, so there are no click handlers here. The raw STATUS
 * letter drives the counters, while the filter dialog works on the words derived from it.
 */
#include "UFHabites.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "UCicloDocumento.Tela.h"
#include "UFImprimirHabite.h"
#include "UFCadHabite.h"
#include "UFFiltroSimples.h"
#include "UServicoDocumento.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

using namespace Tarvik;

// The list knows the entry form by this name, while the Copiar callback casts the opened form to
// TFCadHabite. Both must go on meaning the same class, or the cast gives null and no id is passed
// for duplication.
const QString TFHabites::FormularioHabite = QStringLiteral("TFCadHabite");

namespace {

// Resolved at each call, so the callbacks hold no service between uses. In *habites() the
// temporary shared_ptr lives until the end of the full expression and keeps the service alive for
// the whole call.
std::shared_ptr<IHabiteService> habites() { return GlobalContainer().Resolve<IHabiteService>(); }

} // namespace

// The taxpayer is joined with an inner join, so a Habite-se without one is left out. The address
// tables use left joins: a missing street gives an empty logradouro through the coalesce calls,
// and a missing district leaves bairro, cidade and uf null, since the city is reached through the
// district.
QString TFHabites::SqlHabites()
{
    // Builds 5 x 6 = 30 column names, from "h.REC1_ID, " to "h.REC5_VALOR, ". Each one ends with a
    // comma and a space because the select list goes on after them with VALOR_TOTAL_RECEITAS. The
    // grid declares no columns for them.
    QString linhas;
    for (int n = 1; n <= 5; ++n)
        for (const char *campo : {"ID", "TIPO_RECEITA", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            linhas += QStringLiteral("h.REC%1_%2, ").arg(n).arg(QLatin1String(campo));
    // The trim removes the blanks a database may add when it brings the three words to one CHAR
    // length; the filter compares with the bare words. A blank document becomes null through the
    // first test of its case. A null one passes that test but still ends as null, because joining
    // null with || gives null. With digits, type F turns 12345678901 into 123.456.789-01.
    return QStringLiteral("select trim(case h.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'E' then "
                          "'EMITIDO' end) as status_descricao, h.ID_HABITE, h.TIPO, h.DATA_EMISSAO, h.DATA_VENCIMENTO, "
                          "h.OBRA_NOME, h.OBRA_ART, h.OBRA_AREA_TOTAL, h.OBRA_QTD_UNIDADES, h.OBRA_DATA_INICIAL, "
                          "h.OBRA_DATA_FINAL, h.NUMERO_ALVARA, h.ID_LOGRADOURO, h.ENDERECO_NUMERO, h.ENDERECO_COMPLEMENTO, "
                          "h.ID_BAIRRO, h.CEP, h.ID_CONTRIBUINTE, h.RESPONSAVEL_TECNICO, h.CREA_NUM, h.CREA_UF, "
                          "h.BASE_CALCULO, ") +
           linhas +
           QStringLiteral("h.VALOR_TOTAL_RECEITAS, h.QTD_IMPRESSAO, h.STATUS, h.CANCELAMENTO_DATA, h.CANCELAMENTO_MOTIVO, "
                          "c.tipo as c_tipo, "
                          "case when trim(c.cpf_cnpj) = '' then null "
                          "when c.tipo = 'F' then substring(c.cpf_cnpj from 1 for 3) || '.' || substring(c.cpf_cnpj from 4 "
                          "for 3) || '.' || substring(c.cpf_cnpj from 7 for 3) || '-' || substring(c.cpf_cnpj from 10 for 2) "
                          "when c.tipo = 'J' then substring(c.cpf_cnpj from 1 for 2) || '.' || substring(c.cpf_cnpj from 3 "
                          "for 3) || '.' || substring(c.cpf_cnpj from 6 for 3) || '/' || substring(c.cpf_cnpj from 9 for 4) "
                          "|| '-' || substring(c.cpf_cnpj from 13 for 2) else null end as c_cpf_cnpj, "
                          "c.nome as c_nome, trim(coalesce(lt.descricao, '') || ' ' || coalesce(l.descricao, '')) as logradouro, "
                          "b.descricao as bairro, ci.descricao as cidade, ci.uf as uf "
                          "from tb_habite h "
                          "inner join tb_contribuinte c on (c.id_contribuinte = h.id_contribuinte) "
                          "left join tb_logradouro l on (l.id_logradouro = h.id_logradouro) "
                          "left join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo) "
                          "left join tb_bairro b on (b.id_bairro = h.id_bairro) "
                          "left join tc_cidade ci on (ci.id_cidade = b.id_cidade)");
}

TFHabites::TFHabites(QWidget *AParent)
    : TFTarvikUIBaseDocumentos(QStringLiteral("Certidões de Habite-se"), QStringLiteral("FHabites"), AParent)
{
    SetSQLQuery(SqlHabites());
    // The taxpayer is a required key and the rest are left joins by key: the permits alone are as many rows.
    SetSQLCountQuery(QStringLiteral("select h.* from tb_habite h"));
    DefinirCampoId(QStringLiteral("ID_HABITE"));
    const QString data = QStringLiteral("dd/mm/yyyy");
    const QString dinheiro = QStringLiteral("#,0.00");
    const int habite = AdicionarBanda(QStringLiteral("HABITE-SE"));
    // These words repeat those SqlHabites puts in status_descricao, and AdicionarItensLocalizar
    // repeats them once more as filter values. Change them in all three places together, accents
    // included.
    ColunaSituacao(habite, QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO"));
    {
        TGridColumn codigo(QStringLiteral("viewID_HABITE"), QStringLiteral("ID_HABITE"), QStringLiteral("CÓDIGO"), habite, 90,
                           QString(), TFieldKind::fkInteger);
        codigo.ContentStyle = QStringLiteral("stTextColorRed");
        Coluna(codigo);
    }
    Coluna(QStringLiteral("TIPO"), QStringLiteral("TIPO"), habite, 60);
    Coluna(QStringLiteral("DATA_EMISSAO"), QStringLiteral("EMISSÃO"), habite, 105, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), habite, 115, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("NUMERO_ALVARA"), QStringLiteral("ALVARÁ"), habite, 90);
    Coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("TOTAL RECEITAS"), habite, 140, TFieldKind::fkNumeric, dinheiro);
    // Hidden; the buttons follow it.
    Coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), habite, 50, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), habite, 120, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA CANCELAMENTO"), habite, 130, TFieldKind::fkDate, data,
           false);
    Coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO CANCELAMENTO"), habite, 220, TFieldKind::fkText, {},
           false);

    const int contribuinte = AdicionarBanda(QStringLiteral("CONTRIBUINTE"));
    Coluna(QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("CÓDIGO"), contribuinte, 90, TFieldKind::fkInteger);
    // The query writes this alias as c_tipo; unquoted SQL names do not differ by case, so the
    // upper-case name finds it. The same goes for the other aliases used below.
    Coluna(QStringLiteral("C_TIPO"), QStringLiteral("TIPO"), contribuinte, 60);
    Coluna(QStringLiteral("C_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), contribuinte, 150);
    Coluna(QStringLiteral("C_NOME"), QStringLiteral("NOME"), contribuinte, 240);

    const int obra = AdicionarBanda(QStringLiteral("OBRA"));
    Coluna(QStringLiteral("OBRA_NOME"), QStringLiteral("NOME DA OBRA"), obra, 220);
    Coluna(QStringLiteral("OBRA_ART"), QStringLiteral("ART"), obra, 110, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("OBRA_AREA_TOTAL"), QStringLiteral("ÁREA TOTAL"), obra, 110, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("OBRA_QTD_UNIDADES"), QStringLiteral("QTD UNIDADES"), obra, 110, TFieldKind::fkInteger,
           QStringLiteral("#,0"), false);
    Coluna(QStringLiteral("OBRA_DATA_INICIAL"), QStringLiteral("DATA INICIAL"), obra, 110, TFieldKind::fkDate, data, false);
    Coluna(QStringLiteral("OBRA_DATA_FINAL"), QStringLiteral("DATA FINAL"), obra, 110, TFieldKind::fkDate, data, false);

    const int endereco = AdicionarBanda(QStringLiteral("ENDEREÇO DA OBRA"));
    Coluna(QStringLiteral("LOGRADOURO"), QStringLiteral("LOGRADOURO"), endereco, 220);
    Coluna(QStringLiteral("ENDERECO_NUMERO"), QStringLiteral("NÚMERO"), endereco, 80);
    Coluna(QStringLiteral("BAIRRO"), QStringLiteral("BAIRRO"), endereco, 150);
    Coluna(QStringLiteral("ID_LOGRADOURO"), QStringLiteral("CÓDIGO LOGRADOURO"), endereco, 140, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("ENDERECO_COMPLEMENTO"), QStringLiteral("COMPLEMENTO"), endereco, 150, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("ID_BAIRRO"), QStringLiteral("CÓDIGO BAIRRO"), endereco, 120, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("CEP"), QStringLiteral("CEP"), endereco, 90, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), endereco, 150, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("UF"), QStringLiteral("UF"), endereco, 50, TFieldKind::fkText, {}, false);

    const int responsavel = AdicionarBanda(QStringLiteral("RESPONSÁVEL TÉCNICO"));
    Coluna(QStringLiteral("RESPONSAVEL_TECNICO"), QStringLiteral("RESPONSÁVEL TÉCNICO"), responsavel, 220);
    Coluna(QStringLiteral("CREA_NUM"), QStringLiteral("NÚMERO CREA"), responsavel, 110);
    Coluna(QStringLiteral("CREA_UF"), QStringLiteral("UF CREA"), responsavel, 80);

    // Newest first; many records can share an issue date, so the id fixes their order within the
    // day.
    AddOrder(QStringLiteral("DATA_EMISSAO"), odDescending);
    AddOrder(QStringLiteral("ID_HABITE"), odDescending);
    // The starting filter works on the issue date, so a Habite-se from an earlier month is not
    // listed until the filter is changed.
    FiltrarMesAtual(QStringLiteral("DATA_EMISSAO"));

    // Counting goes by the stored status letter and not by the description, which is why the
    // counters below are given the StatusDocumento constants.
    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbHabitesEmitidos"), QStringLiteral("Habite-se Emitidos = %1"), QColor(0, 128, 0),
                             StatusDocumentoEmitido);
    AdicionarContadorDeValor(QStringLiteral("lbHabitesLancados"), QStringLiteral("Habite-se Lançados = %1"), QColor(0, 128, 192),
                             StatusDocumentoLancado);
    AdicionarContadorDeValor(QStringLiteral("lbHabitesCancelados"), QStringLiteral("Habite-se Cancelados = %1"), QColor(255, 0, 0),
                             StatusDocumentoCancelado);

    // Only filled in here; the callbacks run later, when the user acts on the list. They capture
    // nothing and get the form or the id as arguments, so they do not depend on this constructor's
    // locals.
    TDocumentoLista documento;
    documento.Formulario = FormularioHabite;
    documento.CampoId = QStringLiteral("ID_HABITE");
    documento.Permissoes = TDocumentoLista::PermissoesDe(QStringLiteral("LAN_HABITE"));
    // The titles are told apart by position: editing, viewing a cancelled record, viewing an
    // issued one.
    documento.Titulos = {QStringLiteral("Edição de Habite-se"), QStringLiteral("Visualização de Habite-se   [HABITE-SE CANCELADO]"),
                         QStringLiteral("Visualização de Habite-se   [HABITE-SE JÁ EMITIDO]")};
    // The member pointer tells the shared check which field of TParametro holds the revenue for
    // this kind of document.
    documento.AntesDeNovo = [] { VerificarReceitaDoParametro(&TParametro::IdReceitaHabite, QStringLiteral("Habite-se")); };
    // Passes only the id of the source record; the copying itself is left to the entry form. A
    // form of another class gives a null cast and is left untouched.
    documento.Copiar = [](QWidget *AForm, int32_t AId) {
        if (auto *form = dynamic_cast<TFCadHabite *>(AForm))
            form->id_habite_para_duplicar = AId;
    };
    documento.Emitir = [](int32_t AId) { EmitirHabiteComDialogo(*habites(), AId, true); };
    // CancelarHabitePelaTela returns nothing, so true is reported whenever it comes back; a
    // failure can reach the list only as an exception.
    documento.Cancelar = [](int32_t AId) {
        CancelarHabitePelaTela(*habites(), AId);
        return true;
    };
    documento.Cancelado = QStringLiteral("Habite-se Cancelado!");
    documento.TituloExportacao = QStringLiteral("HABITE");
    documento.Botoes = {{TAcaoDocumento::Novo, QStringLiteral("&Novo Habite-se")},
                        {TAcaoDocumento::Editar, QStringLiteral("&Editar Habite-se")},
                        {TAcaoDocumento::Emitir, QStringLiteral("Em&itir Habite-se")},
                        {TAcaoDocumento::Cancelar, QStringLiteral("&Cancelar Habite-se")},
                        {TAcaoDocumento::Duplicar, QStringLiteral("&Duplicar Habite-se")},
                        {TAcaoDocumento::Filtrar, QStringLiteral("&Filtrar Habite-se")},
                        {TAcaoDocumento::Exportar, QStringLiteral("Exportar"), true}};
    // The menu has its own order and object names, and no entry for exporting, which is offered as
    // a button only.
    documento.Itens = {{TAcaoDocumento::Novo, QStringLiteral("Novo Habite-se"), QStringLiteral("MenuInserirHabite")},
                       {TAcaoDocumento::Duplicar, QStringLiteral("Duplicar Habite-se"), QStringLiteral("MenuDuplicarHabite")},
                       {TAcaoDocumento::Editar, QStringLiteral("Editar Habite-se"), QStringLiteral("MenuEditarHabite")},
                       {TAcaoDocumento::Cancelar, QStringLiteral("Cancelar Habite-se"), QStringLiteral("MenuCancelarHabite")},
                       {TAcaoDocumento::Emitir, QStringLiteral("Emitir Habite-se"), QStringLiteral("MenuImprimirHabite")},
                       {TAcaoDocumento::Filtrar, QStringLiteral("Filtrar Habite-se"), QStringLiteral("FiltrarHabites1")}};
    // Comes last because the description is moved away: a field set on documento after this would
    // not reach the list. The two member pointers tell the base where THabite keeps its id and its
    // status.
    DefinirDocumento(&THabite::IdHabite, &THabite::Status, std::move(documento));
}

void TFHabites::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    // STATUS_DESCRICAO already holds the words themselves, so the values and the texts shown are
    // the same list.
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"),
                                   {QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")},
                                   {QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")});
    // The first list holds the stored values and the second the texts shown, paired by position: P
    // goes with "P - Parcial". Both must keep the same order and length.
    ADialogo.AdicionarItemCombobox(QStringLiteral("Tipo"), QStringLiteral("TIPO"), {QStringLiteral("P"), QStringLiteral("T")},
                                   {QStringLiteral("P - Parcial"), QStringLiteral("T - Total")});
    ADialogo.AdicionarItemInteiro(QStringLiteral("Número do Habite-se"), QStringLiteral("ID_HABITE"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_EMISSAO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Contribuinte"), QStringLiteral("C_NOME"));
}

void CancelarHabitePelaTela(IHabiteService &AHabites, int32_t AId)
{
    // The reason is asked for while the arguments are evaluated, so the service is called only
    // after PedirMotivoCancelamento has returned. If that call throws, the service is not reached
    // and the record stays as it was.
    AHabites.CancelarHabite(
        AId, PedirMotivoCancelamento(QStringLiteral("Cancelamento de Habite-se"), QStringLiteral("Informe o motivo do cancelamento: ")));
}
