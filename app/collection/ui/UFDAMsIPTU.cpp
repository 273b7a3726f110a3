/*
 * Lists the IPTU DAMs in a grid, one row per DAM joined to its launch, lot, property and owner,
 * and starts actions on the selected row. TDAMsIPTULogica holds the SQL and the rules as functions
 * that touch no widget; TFDAMsIPTU builds the columns from that SQL and asks those rules what the
 * row allows. Abrir checks the parameters, then passes a filter to the window before it shows.
 * Buttons and menu take their state from BotoesAtuais, and the actions on a row ask it again
 * before doing anything. Viewing, payment, due-date change and bank return end by reloading the
 * list, so the grid shows what the database holds.
 */
#include "UFDAMsIPTU.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "Entidades.Klv.h"
#include "UDialogUtils.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFBaixarDAM.h"
#include "UFCadDAM.h"
#include "UFFiltroSimples.h"
#include "UFRetornosBancario.h"
#include "UFuncoes.h"
#include "UFuncoesImovel.h"
#include "UOpcoesPagamentoIPTU.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

using namespace Tarvik;

// ---- Rules ----

const QString TDAMsIPTULogica::MsgVencimentoAposLancamento =
    QStringLiteral("A data de vencimento deve ser maior que a data de lançamento do DAM!");
const QString TDAMsIPTULogica::MsgVencimentoAposAtual =
    QStringLiteral("A data de vencimento deve ser maior que a data de vencimento atual!");
// Today itself is accepted here, while the other two limits refuse an equal date.
const QString TDAMsIPTULogica::MsgVencimentoHoje =
    QStringLiteral("A data de vencimento deve ser maior ou igual que a data atual!");

// Builds the list query from a fixed select, the generated columns and joins of the five receipts,
// and the type 3 condition that closes it. The field names it returns are the ones the
// constructor's columns, DefinirFiltro and AdicionarItensLocalizar refer to as plain text, so
// renaming an alias here means renaming it there.
QString TDAMsIPTULogica::Sql()
{
    // The occupation factor may be empty on a property: joined so that its DAMs still show.
    QString receitas, juncoes;
    // Each DAM row carries its receipts side by side as REC1_ to REC5_. The constructor repeats
    // this 1 to 5 range for its bands; the two loops must cover the same numbers.
    for (int n = 1; n <= 5; ++n) {
        const QString r = QStringLiteral("r%1").arg(n);
        const QString rec = QStringLiteral("d.REC%1_").arg(n);
        // The two-string arg fills %1 and %2 in one pass, and the arg(n) after it fills the %3
        // left over. For n = 2 the text starts with ", d.REC2_ID, r2.CODIGO as REC2_CODIGO".
        receitas += QStringLiteral(", %1ID, %2.CODIGO as REC%3_CODIGO, %2.DESCRICAO as REC%3_DESCRICAO, %1TIPO_VALOR, "
                                   "%1BASE_CALCULO, %1REFERENCIA, %1VALOR")
                        .arg(rec, r)
                        .arg(n);
        // A left join, because a DAM that uses fewer than five receipts has empty ids in the rest;
        // an inner join would drop it from the list.
        juncoes += QStringLiteral("\n  left join tb_receita %1 on (%1.id_receita = d.rec%2_id)").arg(r).arg(n);
    }
    // A launch paid by one option: the other option's open DAMs say so, and a payment of the other
    // option after it is a payment in duplicate, to be refunded.
    const QString pagoOutraOpcao = UOpcoesPagamentoIPTU::SqlDamPagoOutraOpcao(QStringLiteral("d"), true);
    // One arg fills both %1 markers of PAGAMENTO_LANCAMENTO, and it runs before the receipts and
    // joins are appended, so only the parenthesised text is scanned for markers. A cancelled DAM
    // matches neither branch of that case and shows null. The longer text with a ten-digit id
    // takes 36 characters of its 40. The four TSU parts are coalesced one by one, since a single
    // null would make the whole sum null: 10, null, 5 and null give 15. The document number is cut
    // at fixed positions, so 12345678901 of type F becomes 123.456.789-01; a blank one gives null.
    return (QStringLiteral(
               "select d.ID_DAM, d.STATUS, "
               "cast(case d.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'P' then 'PAGO' end "
               "as varchar(10)) as STATUS_DESCRICAO, "
               "cast(case d.status when 'P' then 'PAGO EM DUPLICIDADE (DAM ' || %1 || ')' "
               "when 'L' then 'LANÇAMENTO JÁ PAGO (DAM ' || %1 || ')' end as varchar(40)) as PAGAMENTO_LANCAMENTO, "
               "d.DATA_LANCAMENTO, d.DATA_VENCIMENTO, d.DATA_VENCIMENTO_ORIGINAL, d.DATA_PAGAMENTO, d.PARCELA_NUM, "
               "cast(case d.parcela_num when 0 then 'ÚNICA' when 1 then '1a COTA' when 2 then '2a COTA' "
               "when 3 then '3a COTA' end as varchar(10)) as PARCELA_DESCRICAO, "
               "d.PARCELA_QTD, d.BASE_CALCULO_VALOR, d.BASE_CALCULO_ALIQUOTA, d.VALOR_PARCELA, d.DESCONTO, d.JUROS, "
               "d.MULTA, d.MULTA_APLICADA, d.VALOR_TOTAL, d.VALOR_PAGO, d.TIPO_BAIXA, d.CODIGO_BARRAS, "
               "d.LINHA_DIGITAVEL, d.QTD_IMPRESSAO, d.CANCELAMENTO_DATA, d.CANCELAMENTO_MOTIVO, d.RETORNO_ID, "
               "d.RETORNO_SEQUENCIAL_REGISTRO, d.ID_DOCUMENTO, d.CODIGO_IMOVEL, d.ID_TIPO_DAM, d.ID_CONTRIBUINTE, "
               "d.ID_CONVENIO, d.PIX, d.PIX_REFERENCIA, d.OBSERVACAO, "
               "lo.DATA_EXERCICIO as LOTE_EXERCICIO, lan.ID_LOTE, lan.ID_LANCAMENTO, lan.ID_IMOVEL, "
               "lan.SEQUENCIAL_PROCESSAMENTO, lan.QTD_PARCELAS, lan.ISENTO_IPTU, lan.ISENTO_TSU, lan.VVT_VALOR, "
               "lan.VVE_VALOR, lan.VVI_VALOR, lan.IPTU_VALOR, lan.IPTU_VALOR_ORIGINAL, lan.IPTU_VALOR_TOTAL, "
               "lan.TCL_VALOR, lan.TCC_VALOR, lan.TIP_VALOR, lan.TLP_VALOR, "
               "coalesce(lan.tcl_valor, 0) + coalesce(lan.tcc_valor, 0) + coalesce(lan.tip_valor, 0) + "
               "coalesce(lan.tlp_valor, 0) as TSU_VALOR, ") +
           TFuncoes::SqlLocalizacaoCartografica(QStringLiteral("i")) +
           QStringLiteral(" as LOCALIZACAO_CARTOGRAFICA, "
               "i.CODIGO as IMOVEL_CODIGO, i.INSCRICAO_DISTRITO, i.INSCRICAO_SETOR, i.INSCRICAO_QUADRA, "
               "i.INSCRICAO_LOTE, i.INSCRICAO_UNIDADE, fl.DESCRICAO as FATOR_LOCALIZACAO, "
               "ocu.DESCRICAO as FATOR_OCUPACAO, "
               "i.PROPRIETARIO_TIPO, "
               "case when trim(coalesce(i.proprietario_cpf_cnpj, '')) = '' then null "
               "when i.proprietario_tipo = 'F' then substring(i.proprietario_cpf_cnpj from 1 for 3) || '.' || "
               "substring(i.proprietario_cpf_cnpj from 4 for 3) || '.' || substring(i.proprietario_cpf_cnpj from 7 for 3) "
               "|| '-' || substring(i.proprietario_cpf_cnpj from 10 for 2) "
               "when i.proprietario_tipo = 'J' then substring(i.proprietario_cpf_cnpj from 1 for 2) || '.' || "
               "substring(i.proprietario_cpf_cnpj from 3 for 3) || '.' || substring(i.proprietario_cpf_cnpj from 6 for 3) "
               "|| '/' || substring(i.proprietario_cpf_cnpj from 9 for 4) || '-' || "
               "substring(i.proprietario_cpf_cnpj from 13 for 2) "
               "else null end as PROPRIETARIO_CPF_CNPJ, i.PROPRIETARIO_NOME, "
               "lt.descricao || ' ' || l.descricao as LOGRADOURO, i.LOGRADOURO_NUMERO, i.LOGRADOURO_COMPLEMENTO, "
               "i.LOGRADOURO_CEP, b.DESCRICAO as BAIRRO, c.DESCRICAO as CIDADE, c.UF"))
               .arg(pagoOutraOpcao) +
           receitas +
           QStringLiteral("\nfrom tb_dam d\n"
                          "  inner join tb_iptu_lancamentos lan on (lan.id_lancamento = d.id_documento)\n"
                          "  inner join tb_iptu_lotes lo on (lo.id_lote = lan.id_lote)\n"
                          "  inner join tb_imovel i on (i.id = lan.id_imovel)\n"
                          "  inner join tb_fator_localizacao fl on (fl.id_fator_localizacao = i.id_fator_localizacao)\n"
                          "  left join ti_fator_itens ocu on (ocu.id_item = i.fator_ocupacao)\n"
                          "  inner join tb_logradouro l on (l.id_logradouro = i.logradouro_id)\n"
                          "  inner join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo)\n"
                          "  inner join tc_cidade c on (c.id_cidade = l.id_cidade)\n"
                          "  inner join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro)") +
           juncoes + QStringLiteral("\nwhere d.id_tipo_dam = 3");
}

// Lot, location, street, district and their lookups are keys held by foreign keys: the DAMs with
// their launch and property are as many rows.
QString TDAMsIPTULogica::SqlContagem()
{
    // Must keep the joins that drop rows and the type condition in step with Sql(), or the totals
    // would not match the list. Besides d.*, which brings STATUS, it returns the lot, property
    // version and property code that DefinirFiltro can filter by.
    return QStringLiteral("select d.*, lan.ID_LOTE, lan.ID_LANCAMENTO, lan.ID_IMOVEL, i.CODIGO as IMOVEL_CODIGO from tb_dam d "
                          "inner join tb_iptu_lancamentos lan on (lan.id_lancamento = d.id_documento) "
                          "inner join tb_imovel i on (i.id = lan.id_imovel) where d.id_tipo_dam = 3");
}

// Decides from the status letter alone what the selected DAM allows. L gives four trues, P gives
// true, true, false, false, and C leaves only the first. The braces fill TBotoesDAMsIPTU by
// position, so the order of its members matters here.
TBotoesDAMsIPTU TDAMsIPTULogica::Botoes(bool APossuiRegistros, const QString &AStatus)
{
    // Without a row the status means nothing: an empty text is not C and would pass the test for
    // the second flag.
    if (!APossuiRegistros)
        return {};
    const bool lancado = AStatus == QLatin1String("L");
    return {true, AStatus != QLatin1String("C"), lancado, lancado};
}

// Puts the DAM's situation in the title of the view window. A status other than C, P or L, an
// empty one included, gives an empty title.
QString TDAMsIPTULogica::TituloVisualizacao(const QString &AStatus)
{
    if (AStatus == QLatin1String("C"))
        return QStringLiteral("Visualização de DAM   [DAM CANCELADO]");
    if (AStatus == QLatin1String("P"))
        return QStringLiteral("Visualização de DAM   [DAM JÁ PAGO]");
    if (AStatus == QLatin1String("L"))
        return QStringLiteral("Visualização de DAM   [DAM JÁ EMITIDO]");
    return {};
}

// Chooses the amount the due-date dialog starts from. Parcel 0, described as ÚNICA in Sql(), uses
// the calculation base and the quotas use the DAM's total: with a total of 90 and a base of 100,
// parcel 0 gives 100 and parcel 2 gives 90.
double TDAMsIPTULogica::ValorParcelaVencimento(int32_t AParcelaNum, double AValorTotal, double ABaseCalculo)
{
    return AParcelaNum == 0 ? ABaseCalculo : AValorTotal;
}

// Returns the message of the first rule broken, or an empty string when the date is accepted. With
// a launch on 01/03, a current due date of 31/03 and today at 10/04, 31/03 fails the second rule,
// 05/04 passes the first two and fails the third, and 10/04 is accepted.
QString TDAMsIPTULogica::ValidarNovoVencimento(const QDate &ANovo, const QDate &ALancamento,
                                              const QDate &AVencimentoAtual, const QDate &AHoje)
{
    // A launch or current due date that is missing from the row skips its own rule instead of
    // blocking the change. An invalid new date sorts before every valid one, so it is refused like
    // a date too early.
    if (ALancamento.isValid() && ANovo <= ALancamento)
        return MsgVencimentoAposLancamento;
    if (AVencimentoAtual.isValid() && ANovo <= AVencimentoAtual)
        return MsgVencimentoAposAtual;
    if (ANovo < AHoje)
        return MsgVencimentoHoje;
    return {};
}

// ---- Screen ----

namespace {

// Holds one replacement for running the due-date dialog, shared by all windows of this class. The
// local static is built at the first call, so it can be set at any moment, and the reference
// returned lets DefinirExecucaoVencimento assign to it.
TFDAMsIPTU::TExecutarVencimento &execucaoVencimento()
{
    static TFDAMsIPTU::TExecutarVencimento instancia;
    return instancia;
}

QString estiloSituacao(const QVariant &AValor)
{
    const QString situacao = AValor.toString();
    if (situacao == QLatin1String("PAGO"))
        return QStringLiteral("stDocumentoEmitido");
    if (situacao == QLatin1String("LANÇADO"))
        return QStringLiteral("stDocumentoLancado");
    if (situacao == QLatin1String("CANCELADO"))
        return QStringLiteral("stDocumentoCancelado");
    // A text that matches none of the above, such as that of a null value, gets an empty style
    // name.
    return {};
}

} // namespace

// What is set here stays in force for later due-date changes until it is replaced; setting an
// empty one brings back the dialog's own exec().
void TFDAMsIPTU::DefinirExecucaoVencimento(TExecutarVencimento AExecutar) { execucaoVencimento() = std::move(AExecutar); }

// Sets up the queries first, then bands and columns, sort order, counters, buttons and menu. The
// field names are matched to the aliases of Sql() only at run time, so a misspelled one does not
// stop the build.
TFDAMsIPTU::TFDAMsIPTU(QWidget *AParent)
    : TFTarvikUIBaseLista(QStringLiteral("DAMs de IPTU"), QStringLiteral("FDAMsIPTU"), AParent)
{
    SetSQLQuery(TDAMsIPTULogica::Sql());
    SetSQLCountQuery(TDAMsIPTULogica::SqlContagem());
    DefinirCampoId(QStringLiteral("ID_DAM"));
    const QString dinheiro = QStringLiteral("#,0.00");
    const QString data = QStringLiteral("dd/mm/yyyy");
    // Shortcut for the money columns, all with the same width and format. It captures the format
    // by reference, which holds because it is used only inside this constructor.
    const auto valor = [&](const QString &AField, const QString &ACaption, int ABanda, bool AVisivel = true) {
        return Coluna(AField, ACaption, ABanda, 110, TFieldKind::fkNumeric, dinheiro, AVisivel);
    };
    using K = TFieldKind;

    const int dam = AdicionarBanda(QStringLiteral("DAM IPTU"));
    Coluna(QStringLiteral("ID_DAM"), QStringLiteral("CÓDIGO DAM"), dam, 110, K::fkInteger);
    Coluna(QStringLiteral("STATUS_DESCRICAO"), QStringLiteral("SITUAÇÃO"), dam, 95, estiloSituacao);
    // The raw letter stays hidden, but it is this field, not the text beside it, that BotoesAtuais
    // and the counters work from.
    Coluna(QStringLiteral("STATUS"), QStringLiteral("SITUAÇÃO (CÓDIGO)"), dam, 60, K::fkText, {}, false);
    Coluna(QStringLiteral("PAGAMENTO_LANCAMENTO"), QStringLiteral("PAGAMENTO DO LANÇAMENTO"), dam, 230);
    Coluna(QStringLiteral("LOTE_EXERCICIO"), QStringLiteral("EXERCÍCIO"), dam, 80, K::fkDate, data, false);
    Coluna(QStringLiteral("ID_LOTE"), QStringLiteral("LOTE"), dam, 65, K::fkInteger);
    Coluna(QStringLiteral("ID_LANCAMENTO"), QStringLiteral("LANÇAMENTO"), dam, 115, K::fkInteger);
    Coluna(QStringLiteral("SEQUENCIAL_PROCESSAMENTO"), QStringLiteral("SEQ. PROCESSAMENTO"), dam, 80, K::fkInteger, {}, false);
    Coluna(QStringLiteral("PARCELA_DESCRICAO"), QStringLiteral("PARCELA"), dam, 90);
    Coluna(QStringLiteral("PARCELA_NUM"), QStringLiteral("PARCELA (NÚMERO)"), dam, 60, K::fkInteger, {}, false);
    Coluna(QStringLiteral("PARCELA_QTD"), QStringLiteral("QTD. PARCELAS DAM"), dam, 60, K::fkInteger, {}, false);
    Coluna(QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("EMISSÃO"), dam, 110, K::fkDate, data);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), dam, 110, K::fkDate, data);
    Coluna(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"), QStringLiteral("VENCIMENTO ORIGINAL"), dam, 85, K::fkDate, data, false);
    valor(QStringLiteral("BASE_CALCULO_VALOR"), QStringLiteral("VALOR BASE"), dam, false);
    valor(QStringLiteral("VALOR_PARCELA"), QStringLiteral("VALOR PARCELA"), dam, false);
    valor(QStringLiteral("DESCONTO"), QStringLiteral("DESCONTO"), dam, false);
    valor(QStringLiteral("MULTA"), QStringLiteral("MULTA"), dam, false);
    valor(QStringLiteral("JUROS"), QStringLiteral("JUROS"), dam, false);
    valor(QStringLiteral("VALOR_TOTAL"), QStringLiteral("VALOR TOTAL"), dam);
    Coluna(QStringLiteral("DATA_PAGAMENTO"), QStringLiteral("PAGAMENTO"), dam, 105, K::fkDate, data);
    valor(QStringLiteral("VALOR_PAGO"), QStringLiteral("VALOR PAGO"), dam);
    Coluna(QStringLiteral("TIPO_BAIXA"), QStringLiteral("TIPO BAIXA"), dam, 60, K::fkText, {}, false);
    Coluna(QStringLiteral("QTD_IMPRESSAO"), QStringLiteral("IMPRESSÕES"), dam, 70, K::fkInteger, {}, false);
    Coluna(QStringLiteral("LINHA_DIGITAVEL"), QStringLiteral("LINHA DIGITÁVEL"), dam, 330, K::fkText, {}, false);
    Coluna(QStringLiteral("CODIGO_BARRAS"), QStringLiteral("CÓDIGO DE BARRAS"), dam, 300, K::fkText, {}, false);
    Coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA CANCELAMENTO"), dam, 85, K::fkDate, data, false);
    Coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO CANCELAMENTO"), dam, 250, K::fkText, {}, false);
    Coluna(QStringLiteral("RETORNO_ID"), QStringLiteral("RETORNO"), dam, 60, K::fkInteger, {}, false);
    Coluna(QStringLiteral("ID_CONVENIO"), QStringLiteral("CONVÊNIO"), dam, 60, K::fkInteger, {}, false);
    Coluna(QStringLiteral("PIX"), QStringLiteral("PIX"), dam, 40, K::fkText, {}, false);

    const int localizacao = AdicionarBanda(QStringLiteral("LOCALIZAÇÃO CARTOGRÁFICA"));
    Coluna(QStringLiteral("LOCALIZACAO_CARTOGRAFICA"), QStringLiteral("LOCALIZAÇÃO"), localizacao, 215);
    Coluna(QStringLiteral("IMOVEL_CODIGO"), QStringLiteral("CÓD. IMÓVEL"), localizacao, 75, K::fkInteger, {}, false);
    // The property has two keys: ID_IMOVEL, captioned as its version, is the one the launch points
    // to, while IMOVEL_CODIGO is the property's code. Abrir accepts either as a filter, and they
    // are not interchangeable.
    Coluna(QStringLiteral("ID_IMOVEL"), QStringLiteral("VERSÃO DO IMÓVEL"), localizacao, 75, K::fkInteger, {}, false);
    Coluna(QStringLiteral("FATOR_LOCALIZACAO"), QStringLiteral("FATOR LOCALIZAÇÃO"), localizacao, 150, K::fkText, {}, false);
    Coluna(QStringLiteral("FATOR_OCUPACAO"), QStringLiteral("OCUPAÇÃO"), localizacao, 150, K::fkText, {}, false);

    const int proprietario = AdicionarBanda(QStringLiteral("PROPRIETÁRIO"));
    Coluna(QStringLiteral("PROPRIETARIO_TIPO"), QStringLiteral("TIPO"), proprietario, 45, K::fkText, {}, false);
    Coluna(QStringLiteral("PROPRIETARIO_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), proprietario, 140);
    Coluna(QStringLiteral("PROPRIETARIO_NOME"), QStringLiteral("NOME"), proprietario, 260);

    const int calculo = AdicionarBanda(QStringLiteral("CÁLCULO DO IPTU"));
    Coluna(QStringLiteral("QTD_PARCELAS"), QStringLiteral("PARCELAS"), calculo, 65, K::fkInteger, {}, false);
    Coluna(QStringLiteral("ISENTO_IPTU"), QStringLiteral("ISENTO IPTU"), calculo, 65, K::fkText, {}, false);
    Coluna(QStringLiteral("ISENTO_TSU"), QStringLiteral("ISENTO TSU"), calculo, 65, K::fkText, {}, false);
    valor(QStringLiteral("VVT_VALOR"), QStringLiteral("VVT"), calculo, false);
    valor(QStringLiteral("VVE_VALOR"), QStringLiteral("VVE"), calculo, false);
    valor(QStringLiteral("VVI_VALOR"), QStringLiteral("VVI"), calculo, false);
    valor(QStringLiteral("IPTU_VALOR_ORIGINAL"), QStringLiteral("IPTU ORIGINAL"), calculo, false);
    valor(QStringLiteral("IPTU_VALOR"), QStringLiteral("IPTU"), calculo);
    valor(QStringLiteral("TCL_VALOR"), QStringLiteral("TCL"), calculo, false);
    valor(QStringLiteral("TCC_VALOR"), QStringLiteral("TCC"), calculo, false);
    valor(QStringLiteral("TIP_VALOR"), QStringLiteral("TIP"), calculo, false);
    valor(QStringLiteral("TLP_VALOR"), QStringLiteral("TLP"), calculo, false);
    // Not a stored value: Sql() adds up TCL, TCC, TIP and TLP, whose own columns start hidden.
    valor(QStringLiteral("TSU_VALOR"), QStringLiteral("TSU"), calculo);
    valor(QStringLiteral("IPTU_VALOR_TOTAL"), QStringLiteral("TOTAL IPTU"), calculo);

    const int endereco = AdicionarBanda(QStringLiteral("ENDEREÇO DO IMÓVEL"));
    Coluna(QStringLiteral("LOGRADOURO"), QStringLiteral("LOGRADOURO"), endereco, 220);
    Coluna(QStringLiteral("LOGRADOURO_NUMERO"), QStringLiteral("NÚMERO"), endereco, 60);
    Coluna(QStringLiteral("LOGRADOURO_COMPLEMENTO"), QStringLiteral("COMPLEMENTO"), endereco, 120, K::fkText, {}, false);
    Coluna(QStringLiteral("BAIRRO"), QStringLiteral("BAIRRO"), endereco, 150);
    Coluna(QStringLiteral("LOGRADOURO_CEP"), QStringLiteral("CEP"), endereco, 75, K::fkText, {}, false);
    Coluna(QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), endereco, 150, K::fkText, {}, false);
    Coluna(QStringLiteral("UF"), QStringLiteral("UF"), endereco, 35, K::fkText, {}, false);

    // One band per receipt, with the field names built as in Sql(): n = 3 reads REC3_ID,
    // REC3_CODIGO and so on. Only the description and value of the first receipt start visible.
    for (int n = 1; n <= 5; ++n) {
        const int banda = AdicionarBanda(QStringLiteral("RECEITA %1").arg(n));
        const QString rec = QStringLiteral("REC%1_").arg(n);
        Coluna(rec + QStringLiteral("ID"), QStringLiteral("ID"), banda, 45, K::fkInteger, {}, false);
        Coluna(rec + QStringLiteral("CODIGO"), QStringLiteral("CÓDIGO"), banda, 70, K::fkText, {}, false);
        Coluna(rec + QStringLiteral("DESCRICAO"), QStringLiteral("RECEITA"), banda, 160, K::fkText, {}, n == 1);
        Coluna(rec + QStringLiteral("TIPO_VALOR"), QStringLiteral("TIPO"), banda, 45, K::fkText, {}, false);
        valor(rec + QStringLiteral("BASE_CALCULO"), QStringLiteral("BASE"), banda, false);
        // Shows at least two decimals and up to four, so a reference of 0.1234 is not rounded to
        // 0.12 as the money format would do.
        Coluna(rec + QStringLiteral("REFERENCIA"), QStringLiteral("REFERÊNCIA"), banda, 80, K::fkNumeric,
               QStringLiteral("#,0.00##"), false);
        valor(rec + QStringLiteral("VALOR"), QStringLiteral("VALOR"), banda, n == 1);
    }

    AddOrder(QStringLiteral("DATA_LANCAMENTO"), odDescending);
    AddOrder(QStringLiteral("ID_LANCAMENTO"), odDescending);
    AddOrder(QStringLiteral("ID_DAM"), odDescending);
    AddOrder(QStringLiteral("PARCELA_NUM"), odDescending);

    // Counts by the letter and not by the description: STATUS is returned by both queries,
    // STATUS_DESCRICAO only by Sql().
    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbDAMsPagos"), QStringLiteral("DAMs Pagos = %1"), QColor(0, 128, 0),
                             TDam::StatusPago);
    AdicionarContadorDeValor(QStringLiteral("lbDAMsLancados"), QStringLiteral("DAMs Lançados = %1"), QColor(0, 128, 192),
                             TDam::StatusLancado);
    AdicionarContadorDeValor(QStringLiteral("lbDAMsCancelados"), QStringLiteral("DAMs Cancelados = %1"), QColor(255, 0, 0),
                             TDam::StatusCancelado);

    bt_visualizar = AdicionarBotao(QStringLiteral("bt_visualizar"), QStringLiteral("&Visualizar DAM"), [this] { VisualizarDAM(); });
    bt_filtrar = AdicionarBotao(QStringLiteral("bt_filtrar"), QStringLiteral("&Filtrar DAMs"), [this] { AbrirFiltro(); });
    bt_baixar = AdicionarBotao(QStringLiteral("bt_baixar"), QStringLiteral("&Baixar DAM"), [this] { BaixarDAM(); });
    bt_retorno = AdicionarBotao(QStringLiteral("bt_retorno"), QStringLiteral("&Arquivo Retorno"), [this] { ArquivoRetorno(); });
    bt_carne = AdicionarBotao(QStringLiteral("bt_carne"), QStringLiteral("&Carnê de IPTU"), [this] { ImprimirCarne(); }, true);
    bt_vencimento = AdicionarBotao(QStringLiteral("bt_vencimento"), QStringLiteral("Alterar &Vencimento"),
                                   [this] { AlterarVencimento(); }, true);
    bt_exportar = AdicionarBotao(QStringLiteral("bt_exportar"), QStringLiteral("&Exportar"), [this] { Exportar(); }, true);

    // The menu items call the same methods as the buttons, so the checks inside those methods
    // cover both ways in.
    MenuVisualizar = AdicionarItemMenu(QStringLiteral("MenuVisualizar"), QStringLiteral("Visualizar DAM"), [this] { VisualizarDAM(); });
    MenuBaixar = AdicionarItemMenu(QStringLiteral("MenuBaixar"), QStringLiteral("Baixar DAM"), [this] { BaixarDAM(); });
    MenuCarne = AdicionarItemMenu(QStringLiteral("MenuCarne"), QStringLiteral("Carnê de IPTU"), [this] { ImprimirCarne(); });
    MenuVencimento = AdicionarItemMenu(QStringLiteral("MenuVencimento"), QStringLiteral("Alterar Vencimento"),
                                       [this] { AlterarVencimento(); });
    // Has to come after the buttons are created, because HabilitarBotoes uses their pointers
    // without testing them.
    HabilitarBotoes();
}

// Opens the window, filtered by the field named in tipo, whose case and outer spaces are ignored:
// " id_lote " with 12 filters lot 12. An unknown name leaves all three ids at 0, and the list
// opens unfiltered.
TFDAMsIPTU *TFDAMsIPTU::Abrir(const QString &tipo, int32_t id)
{
    // Runs before the window is created, so if it throws, no window opens.
    GlobalContainer().Resolve<IDamService>()->VerificarParametrosDAMsIPTU();
    const QString campo = tipo.trimmed().toUpper();
    const int32_t lote = campo == QLatin1String("ID_LOTE") ? id : 0;
    const int32_t imovel = campo == QLatin1String("ID_IMOVEL") ? id : 0;
    const int32_t codigo = campo == QLatin1String("IMOVEL_CODIGO") ? id : 0;
    // The ids are captured by value and applied in the before-show callback, so the filter is in
    // place when the window appears.
    return TFormManager::GetInstance()->ShowMDIChild<TFDAMsIPTU>([lote, imovel, codigo](const TBeforeShowArgs &AArgs) {
        if (auto *form = qobject_cast<TFDAMsIPTU *>(AArgs.Form))
            form->DefinirFiltro(lote, imovel, codigo);
    });
}

// Applies a single filter even if several ids come in: the lot wins over the property version, and
// that over the property code. Zero or a negative id means not given.
void TFDAMsIPTU::DefinirFiltro(int32_t AIdLote, int32_t AIdImovel, int32_t ACodigoImovel)
{
    FIdLote = AIdLote;
    FIdImovel = AIdImovel;
    if (FIdLote > 0)
        FiltrarAoAbrir(QStringLiteral("ID_LOTE"), FIdLote);
    else if (FIdImovel > 0)
        FiltrarAoAbrir(QStringLiteral("ID_IMOVEL"), FIdImovel);
    else if (ACodigoImovel > 0)
        FiltrarAoAbrir(QStringLiteral("IMOVEL_CODIGO"), ACodigoImovel);
}

// Worked out afresh from the current row at each call and never stored, so an action tests the row
// as it is when it starts, not as it was when the button was enabled.
TBotoesDAMsIPTU TFDAMsIPTU::BotoesAtuais() const
{
    return TDAMsIPTULogica::Botoes(PossuiRegistros(), ValorAtual(QStringLiteral("STATUS")).toString());
}

// Gives 0 when there is no current value, so the actions call it only after BotoesAtuais has
// confirmed a row.
int32_t TFDAMsIPTU::IdDamAtual() const { return ValorAtual(QStringLiteral("ID_DAM")).toInt(); }

// Filter, bank return and export are left alone, since they do not depend on the selected DAM.
void TFDAMsIPTU::HabilitarBotoes()
{
    const TBotoesDAMsIPTU botoes = BotoesAtuais();
    bt_visualizar->setEnabled(botoes.Visualizar);
    bt_carne->setEnabled(botoes.Carne);
    bt_vencimento->setEnabled(botoes.AlterarVencimento);
    bt_baixar->setEnabled(botoes.Baixar);
}

// Uses the same flags as HabilitarBotoes; an action added to one belongs in the other too.
void TFDAMsIPTU::HabilitarMenu()
{
    const TBotoesDAMsIPTU botoes = BotoesAtuais();
    MenuVisualizar->setEnabled(botoes.Visualizar);
    MenuCarne->setEnabled(botoes.Carne);
    MenuVencimento->setEnabled(botoes.AlterarVencimento);
    MenuBaixar->setEnabled(botoes.Baixar);
}

// Opens the selected DAM in TFCadDAM in view mode and reloads the list once that window closes.
// The window is an MDI child, so this method returns while it is still open.
void TFDAMsIPTU::VisualizarDAM()
{
    if (!BotoesAtuais().Visualizar)
        return;
    // No result is tested here, so a refused permission can stop the action only by throwing. The
    // same holds for the other actions that call it.
    VerificarPermissao(QStringLiteral("LAN_DAM_EDI"));
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
    // Reads the DAM again by its id, so the title follows the stored status even if the grid is
    // out of date. The cast gives null when nothing is found, and the action then ends without a
    // message.
    auto damAtual = std::dynamic_pointer_cast<TDam>(dao->Find(typeid(TDam), QVariant(IdDamAtual())));
    if (!damAtual)
        return;
    const QString titulo = TDAMsIPTULogica::TituloVisualizacao(damAtual->Status.value_or(QString()));
    const int32_t id = damAtual->IdDam;
    // The list may be closed before the DAM window. QPointer turns null when that happens, and the
    // callback then does nothing instead of using a destroyed window.
    QPointer<TFDAMsIPTU> self(this);
    TFormManager::GetInstance()->ShowMDIChild<TDam, TFCadDAM>(
        dao, damAtual, false,
        [self, id](const TAfterCloseArgs &) {
            if (!self)
                return;
            self->SetIdDocumento(id);
            self->AtualizarDados();
        },
        {}, QString(), TModo(modoVisualizacao | pnlCadastro), titulo);
}

// Hands the DAM to the payment dialog by id. The result of exec() is not looked at: the list is
// reloaded even after a cancel.
void TFDAMsIPTU::BaixarDAM()
{
    if (!BotoesAtuais().Baixar)
        return;
    VerificarPermissao(QStringLiteral("LAN_DAM_BAI"));
    // Taken before the dialog opens, so the same DAM is given to the dialog and to the list
    // afterwards.
    const int32_t id = IdDamAtual();
    {
        // The inner block destroys the dialog before the list is reloaded.
        TFBaixarDAM dialogo(this);
        dialogo.id_dam = id;
        dialogo.exec();
    }
    SetIdDocumento(id);
    AtualizarDados();
}

// Asks for a new due date until it is valid or the user gives up, then has the service make the
// change. The row's values are read once before the loop, so every attempt is checked against the
// same launch and due dates.
void TFDAMsIPTU::AlterarVencimento()
{
    if (!BotoesAtuais().AlterarVencimento)
        return;
    VerificarPermissao(QStringLiteral("LAN_DAM_VENC"));
    int32_t id = IdDamAtual();
    const QDate lancamento = ValorAtual(QStringLiteral("DATA_LANCAMENTO")).toDate();
    const QDate vencimento = ValorAtual(QStringLiteral("DATA_VENCIMENTO")).toDate();
    const double valorParcela = TDAMsIPTULogica::ValorParcelaVencimento(
        ValorAtual(QStringLiteral("PARCELA_NUM")).toInt(), ValorAtual(QStringLiteral("VALOR_TOTAL")).toDouble(),
        ValorAtual(QStringLiteral("BASE_CALCULO_VALOR")).toDouble());
    const IDBConnectionPtr conexao = GlobalContainer().Resolve<IDBConnection>();
    // Each refused date opens the dialog again from scratch.
    for (;;) {
        TFAlterarVencimentoDAM dialogo(this);
        dialogo.DataVencimento = vencimento;
        dialogo.ValorParcela = valorParcela;
        // Both ways of running fill in the same dialog object, and the code below reads the new
        // date, interest and fine from it.
        const bool ok = execucaoVencimento() ? execucaoVencimento()(dialogo) : dialogo.exec() == QDialog::Accepted;
        // Giving up leaves without calling the service or reloading, as nothing has changed.
        if (!ok)
            return;
        // Today's date is fetched through a query on the connection, again at each attempt, so a
        // dialog left open past midnight is judged by the new day.
        const QString problema = TDAMsIPTULogica::ValidarNovoVencimento(
            dialogo.NovoVencimento, lancamento, vencimento, TPersistenceUtils::getData(TFireDacQuery::New(conexao)));
        if (!problema.isEmpty()) {
            Tarvik::UserInteraction().ShowMessage(mtWarning, problema);
            continue;
        }
        // Reached only with a date that passed every rule. If the service throws, the success
        // message and the reload below are skipped.
        GlobalContainer().Resolve<IDamService>()->AlterarVencimentoGerandoNovoDAM(
            id, dialogo.NovoVencimento, dialogo.Juros, dialogo.Multa, dialogo.multaAplicada, dialogo.multaPorcentagem);
        Tarvik::UserInteraction().ShowMessage(mtInformation, QString::fromUtf16(VencimentoAlteradoMsg));
        SetIdDocumento(id);
        AtualizarDados();
        return;
    }
}

// Prints by lot and launch rather than by the single DAM, so the quotas of one launch lead to the
// same call. Nothing is reloaded afterwards.
void TFDAMsIPTU::ImprimirCarne()
{
    if (!BotoesAtuais().Carne)
        return;
    TFuncoesImovel::ImprimirCarne(ValorAtual(QStringLiteral("ID_LOTE")).toInt(),
                                  ValorAtual(QStringLiteral("ID_LANCAMENTO")).toInt());
}

// Needs no selected row, so it does not consult BotoesAtuais and works on an empty list too.
void TFDAMsIPTU::ArquivoRetorno()
{
    // Kept outside the try: a refusal here leaves at once, with no reload.
    VerificarPermissao(QStringLiteral("LAN_DAM_RET"));
    // Whatever the return screen did, the list shows the DAMs as they are now.
    try {
        TFRetornosBancario dialogo(this);
        dialogo.exec();
    } catch (...) {
        // Reloads before passing the error on, since DAMs may have been changed before the
        // failure. The bare throw keeps the original exception and its type.
        AtualizarDados();
        throw;
    }
    AtualizarDados();
}

// Offers the fields to search by; each name must be one that Sql() returns.
void TFDAMsIPTU::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    // Both lists hold the texts that Sql() builds for STATUS_DESCRICAO, not the letters of STATUS.
    // A text changed there has to change here as well, accents included, or the search finds
    // nothing.
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"),
                                   {QStringLiteral("PAGO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")},
                                   {QStringLiteral("PAGO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")});
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código do DAM"), QStringLiteral("ID_DAM"));
    ADialogo.AdicionarItemInteiro(QStringLiteral("Lote"), QStringLiteral("ID_LOTE"));
    ADialogo.AdicionarItemInteiro(QStringLiteral("Lançamento"), QStringLiteral("ID_LANCAMENTO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_LANCAMENTO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Proprietário"), QStringLiteral("PROPRIETARIO_NOME"));
}
