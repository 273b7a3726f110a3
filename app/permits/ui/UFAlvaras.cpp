/*
 * Configures the list of business permits; the base form runs it. The constructor hands over the
 * query, the grid columns in bands, the sort order, the status counters and a TDocumentoLista
 * whose callbacks carry out new, duplicate, issue and cancel, the last two through IAlvaraService.
 * Columns, filters and counters find their data by the column names and aliases of SqlAlvaras, so
 * a name changed there must change here too.
 */
#include "UFAlvaras.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "UCicloDocumento.Tela.h"
#include "UFImprimirAlvara.h"
#include "UFCadAlvara.h"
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

// Names the form that the list opens for a permit; the Copiar callback below expects that form to
// be a TFCadAlvara.
const QString TFAlvaras::FormularioAlvara = QStringLiteral("TFCadAlvara");

namespace {

// Resolved at each use and not stored, so the service has to be registered by the time an action
// runs, not when the list is built.
std::shared_ptr<IAlvaraService> alvaras() { return GlobalContainer().Resolve<IAlvaraService>(); }

} // namespace

// Meant to give one row per permit. The condition on the main activity sits in the join and not in
// a where clause, so a permit without one is still listed, with null activity columns. The
// taxpayer is joined inner, so a permit lacking that row would drop out.
QString TFAlvaras::SqlAlvaras()
{
    // Builds thirty columns, six for each of the five revenue slots, from A.REC1_ID to
    // A.REC5_VALOR. Each one ends with a comma and a space, so the text before must end with a
    // comma and the text after must start with another column.
    QString linhas;
    for (int n = 1; n <= 5; ++n)
        for (const char *campo : {"ID", "TIPO_RECEITA", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            linhas += QStringLiteral("A.REC%1_%2, ").arg(n).arg(QLatin1String(campo));
    // A status letter other than C, L or E gives a null description. The taxpayer's number is
    // stored as bare digits and masked by type: for F, 12345678901 becomes 123.456.789-01; for J,
    // 12345678000199 becomes 12.345.678/0001-99. A blank number or another type gives null. The
    // positions assume 11 and 14 digits without punctuation.
    return QStringLiteral("select trim(case a.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'E' then "
                          "'EMITIDO' end) as status_descricao, A.ID_ALVARA, A.DATA_LANCAMENTO, A.DATA_VENCIMENTO, "
                          "A.DATA_INICIO, A.DATA_FIM, A.ID_TIPO_ALVARA, A.ID_CONTRIBUINTE, A.BASE_CALCULO, A.QTD_IMPRESSAO, "
                          "A.HORARIO_FUNCIONAMENTO_SEM, A.HORARIO_FUNCIONAMENTO_SAB, A.HORARIO_FUNCIONAMENTO_DOM, A.STATUS, "
                          "A.CANCELAMENTO_DATA, A.CANCELAMENTO_MOTIVO, ") +
           linhas +
           QStringLiteral("A.VALOR_TOTAL_RECEITAS, c.tipo as contribuinte_tipo, "
                          "case when trim(c.cpf_cnpj) = '' then null "
                          "when c.tipo = 'F' then substring(c.cpf_cnpj from 1 for 3) || '.' || substring(c.cpf_cnpj from 4 "
                          "for 3) || '.' || substring(c.cpf_cnpj from 7 for 3) || '-' || substring(c.cpf_cnpj from 10 for 2) "
                          "when c.tipo = 'J' then substring(c.cpf_cnpj from 1 for 2) || '.' || substring(c.cpf_cnpj from 3 "
                          "for 3) || '.' || substring(c.cpf_cnpj from 6 for 3) || '/' || substring(c.cpf_cnpj from 9 for 4) "
                          "|| '-' || substring(c.cpf_cnpj from 13 for 2) else null end as contribuinte_cpf_cnpj, "
                          "c.nome as contribuinte_nome, ta.descricao as tipo_alvara, ac.cnae as cnae_principal_codigo, "
                          "ac.descricao as cnae_principal_descricao "
                          "from tb_alvara a "
                          // The type is a required key, so a left join lists the same rows and keeps the
                          // permits the driving table: joined inner, the engine may read the few types
                          // first and then every permit of each through the type's index.
                          "left join tb_alvara_tipo ta on (ta.id_tipo_alvara = a.id_tipo_alvara) "
                          "left join tb_alvara_cnae ac on (ac.alvara_id = a.id_alvara and ac.principal = 'S') "
                          "inner join tb_contribuinte c on (c.id_contribuinte = a.id_contribuinte)");
}

TFAlvaras::TFAlvaras(QWidget *AParent) : TFTarvikUIBaseDocumentos(QStringLiteral("Alvarás"), QStringLiteral("FAlvaras"), AParent)
{
    // The count query below skips the joins, so a join added to this query that multiplies or
    // drops rows would make the count differ from the list.
    SetSQLQuery(SqlAlvaras());
    // Type and taxpayer are required keys and a permit has one main activity (the form keeps one):
    // the permits alone are as many rows.
    SetSQLCountQuery(QStringLiteral("select a.* from tb_alvara a"));
    DefinirCampoId(QStringLiteral("ID_ALVARA"));
    const QString data = QStringLiteral("dd/mm/yyyy");
    const QString dinheiro = QStringLiteral("#,0.00");
    // The number returned ties the columns to their band, so a band has to be added before its
    // columns.
    const int alvara = AdicionarBanda(QStringLiteral("ALVARÁ"));
    // The three words must be spelled as the case expression in SqlAlvaras writes them.
    ColunaSituacao(alvara, QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO"));
    Coluna(QStringLiteral("ID_ALVARA"), QStringLiteral("CÓDIGO"), alvara, 100, TFieldKind::fkInteger);
    Coluna(QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("LANÇAMENTO"), alvara, 130, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), alvara, 120, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("DATA_INICIO"), QStringLiteral("DATA INÍCIO"), alvara, 95, TFieldKind::fkDate, data, false);
    Coluna(QStringLiteral("DATA_FIM"), QStringLiteral("DATA FIM"), alvara, 95, TFieldKind::fkDate, data, false);
    Coluna(QStringLiteral("BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), alvara, 110, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), alvara, 50, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA DE CANCELAMENTO"), alvara, 130, TFieldKind::fkDate, data,
           false);
    Coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO DO CANCELAMENTO"), alvara, 220, TFieldKind::fkText, {},
           false);
    Coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("TOTAL RECEITAS"), alvara, 140, TFieldKind::fkNumeric, dinheiro);

    const int contribuinte = AdicionarBanda(QStringLiteral("CONTRIBUINTE"));
    // Three bands have a code column with the same caption; the field name is what tells them
    // apart.
    Coluna(QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("CÓDIGO"), contribuinte, 95, TFieldKind::fkInteger);
    Coluna(QStringLiteral("CONTRIBUINTE_TIPO"), QStringLiteral("TIPO"), contribuinte, 70);
    // This is the masked text built by the query, not the stored digits.
    Coluna(QStringLiteral("CONTRIBUINTE_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), contribuinte, 150);
    Coluna(QStringLiteral("CONTRIBUINTE_NOME"), QStringLiteral("NOME DO CONTRIBUINTE"), contribuinte, 240);
    const int tipo = AdicionarBanda(QStringLiteral("TIPO DE ALVARÁ"));
    Coluna(QStringLiteral("ID_TIPO_ALVARA"), QStringLiteral("CÓDIGO"), tipo, 95, TFieldKind::fkInteger);
    Coluna(QStringLiteral("TIPO_ALVARA"), QStringLiteral("TIPO DE ALVARÁ"), tipo, 200);
    const int cnae = AdicionarBanda(QStringLiteral("CNAE PRINCIPAL"));
    Coluna(QStringLiteral("CNAE_PRINCIPAL_CODIGO"), QStringLiteral("CÓDIGO"), cnae, 90);
    Coluna(QStringLiteral("CNAE_PRINCIPAL_DESCRICAO"), QStringLiteral("DESCRIÇÃO"), cnae, 260);

    // Newest first, with the id settling ties: of permits 41 and 42 entered on the same day, 42
    // comes first.
    AddOrder(QStringLiteral("DATA_LANCAMENTO"), odDescending);
    AddOrder(QStringLiteral("ID_ALVARA"), odDescending);
    FiltrarMesAtual(QStringLiteral("DATA_LANCAMENTO"));

    // Counting goes by the raw status column, compared with the StatusDocumento constants, and not
    // by the descriptive word shown in the grid.
    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbAlvarasEmitidos"), QStringLiteral("Alvarás Emitidos = %1"), QColor(0, 128, 0),
                             StatusDocumentoEmitido);
    AdicionarContadorDeValor(QStringLiteral("lbAlvarasLancados"), QStringLiteral("Alvarás Lançados = %1"), QColor(0, 128, 192),
                             StatusDocumentoLancado);
    AdicionarContadorDeValor(QStringLiteral("lbAlvarasCancelados"), QStringLiteral("Alvarás Cancelados = %1"), QColor(255, 0, 0),
                             StatusDocumentoCancelado);

    TDocumentoLista documento;
    documento.Formulario = FormularioAlvara;
    documento.CampoId = QStringLiteral("ID_ALVARA");
    documento.Permissoes = TDocumentoLista::PermissoesDe(QStringLiteral("LAN_ALV"));
    // The titles go by state: a permit open for editing, one viewed because it is cancelled and
    // one viewed because it has been issued.
    documento.Titulos = {QStringLiteral("Edição de Alvará"), QStringLiteral("Visualização de Alvará   [ALVARÁ CANCELADO]"),
                         QStringLiteral("Visualização de Alvará   [ALVARÁ JÁ EMITIDO]")};
    // Runs before a new permit is started. The member pointer says which parameter holds the
    // revenue to check, and the text names that revenue.
    documento.AntesDeNovo = [] { VerificarReceitaDoParametro(&TParametro::IdReceitaTll, QStringLiteral("TLL")); };
    // Duplicating opens the ordinary permit form and gives it the id to copy from. A form of
    // another class fails the cast and is left untouched.
    documento.Copiar = [](QWidget *AForm, int32_t AId) {
        if (auto *form = dynamic_cast<TFCadAlvara *>(AForm))
            form->id_alvara_para_duplicar = AId;
    };
    // The temporary shared pointer lives until the end of this statement, so the reference is
    // valid for the whole call but must not be kept after it.
    documento.Emitir = [](int32_t AId) { EmitirAlvaraComDialogo(*alvaras(), AId, true); };
    // The reason is an argument, so the user is asked for it before CancelarAlvara starts. An
    // exception from either call passes through, and true is then not returned.
    documento.Cancelar = [](int32_t AId) {
        alvaras()->CancelarAlvara(AId, PedirMotivoCancelamento(QStringLiteral("Cancelamento de Alvará"),
                                                               QStringLiteral("Informe o motivo do cancelamento: ")));
        return true;
    };
    documento.Cancelado = QStringLiteral("Alvará Cancelado!");
    documento.TituloExportacao = QStringLiteral("ALVARÁS");
    // The ampersand marks the shortcut letter. Emitir uses its i because Editar already has the E;
    // Filtrar and Exportar have none.
    documento.Botoes = {{TAcaoDocumento::Novo, QStringLiteral("&Novo Alvará")},
                        {TAcaoDocumento::Editar, QStringLiteral("&Editar Alvará")},
                        {TAcaoDocumento::Emitir, QStringLiteral("Em&itir Alvará")},
                        {TAcaoDocumento::Cancelar, QStringLiteral("&Cancelar Alvará")},
                        {TAcaoDocumento::Duplicar, QStringLiteral("&Duplicar Alvará")},
                        {TAcaoDocumento::Filtrar, QStringLiteral("Filtrar Alvarás")},
                        {TAcaoDocumento::Exportar, QStringLiteral("Exportar"), true}};
    // The menu entries start the same actions as the buttons, so Imprimir Alvará here and Emitir
    // Alvará there are one operation. Exportar has a button but no entry in this list.
    documento.Itens = {{TAcaoDocumento::Novo, QStringLiteral("Incluir Alvará"), QStringLiteral("MenuInserirNota")},
                       {TAcaoDocumento::Duplicar, QStringLiteral("Duplicar Alvará"), QStringLiteral("MenuDuplicarNota")},
                       {TAcaoDocumento::Editar, QStringLiteral("Editar Alvará"), QStringLiteral("MenuEditarNota")},
                       {TAcaoDocumento::Cancelar, QStringLiteral("Cancelar Alvará"), QStringLiteral("MenuCancelarNota")},
                       {TAcaoDocumento::Emitir, QStringLiteral("Imprimir Alvará"), QStringLiteral("MenuImprimirNota")},
                       {TAcaoDocumento::Filtrar, QStringLiteral("Filtrar Alvarás"), QStringLiteral("FiltrarNotas1")}};
    // Comes last because the description is moved away: a field set after this line would not
    // reach the list. The two member pointers say where TAlvara keeps its id and its status.
    DefinirDocumento(&TAlvara::IdAlvara, &TAlvara::Status, std::move(documento));
}

void TFAlvaras::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    // The first list holds what the user sees and the second what is searched for. They match
    // because the filter works on STATUS_DESCRICAO, which already contains the word and not the
    // letter.
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"),
                                   {QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")},
                                   {QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")});
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("ID_ALVARA"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_LANCAMENTO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    // CONTRIBUINTE_NOME, like STATUS_DESCRICAO, exists just as an alias in SqlAlvaras and not as a
    // table column, so renaming it there breaks this search.
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Contribuinte"), QStringLiteral("CONTRIBUINTE_NOME"));
}
