/*
 * Turns a launch description into a prepared report and shows it. The Imprimir methods fill a
 * TLancamentoRelatorio with a report name, bound parameters, report variables and, for invoice
 * lists, replacement SQL; Lancar passes it to Preparar and opens the preview on the result. The
 * invoice list, its tax lines and its totals are built from the same condition, so that the three
 * agree. Values reach the SQL as named parameters, and a comparison operator, which cannot be
 * bound, must first pass OperadorComparacao.
 */
#include "UFuncoes.Relatorios.h"

#include "UDMDocumentos.Campos.h"
#include "UDMDocumentos.Tela.h"
#include "UDMDocumentos.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Report.Engine.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.ReportPreview.h"
#include "Tarvik.Utils.Format.h"

#include <array>
#include <mutex>

using namespace Tarvik;

namespace {

// Keys under which the invoice lists store their SQL in Consultas; Preparar uses them as the names
// of the report queries to replace.
const QString DadosNotas = QStringLiteral("frxNotasEmitidas");
const QString DadosReceitas = QStringLiteral("frxNotasEmitidasReceitas");
const QString DadosTotalReceitas = QStringLiteral("frxNotasEmitidasTotalReceitas");

// A column of the invoice's tax line in slot s.slot: 1 ISS, 2 INSS, 3 IR, 4 the fee.
QString colunaReceitaNota(const char *ACampo)
{
    // One arg() fills the four places: "valor" gives n.iss_valor, n.inss_valor, n.ir_valor and
    // n.taxa_valor. The text depends on the aliases n and s, which origemReceitasNotas defines.
    return QStringLiteral("case s.slot when 1 then n.iss_%1 when 2 then n.inss_%1 when 3 then n.ir_%1 else n.taxa_%1 end")
        .arg(QLatin1String(ACampo));
}

// The tax lines of the invoices with status "E" launched between :data1 and :data2 (and
// ACondicao), read in one pass: each invoice meets the four slots in order and keeps those whose
// revenue is set. The outer join keeps the invoices the first stream, read through their date.
QString origemReceitasNotas(const QString &ACondicao)
{
    // Each select on rdb$database, Firebird's one-row table, supplies one slot number. An invoice
    // with only iss_id and ir_id set yields two rows, for slots 1 and 3, because the test on
    // r.id_receita removes the unmatched ones. ACondicao is glued to the end of the WHERE clause,
    // so it must be empty or start with " and ".
    return QStringLiteral("from tb_nota_fiscal n cross join (select 1 as slot from rdb$database union all select 2 from rdb$database "
                          "union all select 3 from rdb$database union all select 4 from rdb$database) s "
                          "left join tb_receita r on (r.id_receita = %1) "
                          "where n.status = 'E' and n.data_lancamento between :data1 and :data2 and r.id_receita is not null%2")
        .arg(colunaReceitaNota("id"), ACondicao);
}

} // namespace

QString TFuncoesRelatorios::SqlNotasEmitidas(const QString &ACondicao, const QString &AOrdem)
{
    // One row per issued invoice. The provider is required by an inner join, while an invoice
    // without service or taker stays in the list with those columns null. ACondicao follows the
    // same rule as in origemReceitasNotas; AOrdem is a column list without "order by" and must not
    // be empty.
    return QStringLiteral(
               "select n.id_nota_fiscal, n.codigo_automatico, n.data_lancamento, n.data_vencimento, n.valor_total, "
               "t.tipo as tomador_tipo, t.cpf_cnpj as tomador_cpf_cnpj, t.nome as tomador_nome, "
               "c.tipo as prestador_tipo, c.cpf_cnpj as prestador_cpf_cnpj, c.nome as prestador_nome, "
               "c.nit_pis as prestador_nit_pis, c.data_abertura as prestador_data_abertura, "
               "c.outro_documento as prestador_outro_documento, s.descricao as servico "
               "from tb_nota_fiscal n join tb_contribuinte c on (c.id_contribuinte = n.id_prestador) "
               "left join tb_servico s on (s.id_servico = n.id_servico) "
               "left join tb_tomador t on (t.id_tomador = n.id_tomador) "
               "where n.status = 'E' and n.data_lancamento between :data1 and :data2%1 order by %2")
        .arg(ACondicao, AOrdem);
}

QString TFuncoesRelatorios::SqlNotasEmitidasReceitas(const QString &ACondicao)
{
    // The four value columns pick the group that matches the row's slot, and %5 brings the whole
    // FROM and WHERE. The invoice id comes along so that lines can be matched to the rows of
    // SqlNotasEmitidas.
    return QStringLiteral("select n.id_nota_fiscal, r.codigo, r.descricao, %1 as base_calculo, %2 as tipo_valor, %3 as referencia, "
                          "%4 as valor %5")
        .arg(colunaReceitaNota("base_calculo"), colunaReceitaNota("tipo_valor"), colunaReceitaNota("referencia"),
             colunaReceitaNota("valor"), origemReceitasNotas(ACondicao));
}

namespace {

// The launch of an invoice list: the statement, the period and the total per revenue of the
// same invoices. ACondicao's parameters are the caller's to bind.
TLancamentoRelatorio lancamentoNotas(const QString &ARelatorio, const QDate &AD1, const QDate &AD2, const QString &ACondicao,
                                     const QString &AOrdem)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio;
    lancamento.Data1 = AD1;
    lancamento.Data2 = AD2;
    // The dates are given twice for two uses: Data1 and Data2 become report variables in Preparar,
    // while these entries bind :data1 and :data2 in the queries.
    lancamento.Parametros.insert(QStringLiteral("data1"), AD1);
    lancamento.Parametros.insert(QStringLiteral("data2"), AD2);
    // The same condition goes into the list, the tax lines and the totals. Passing a different one
    // to any of them would make the totals disagree with the invoices shown.
    lancamento.Consultas.insert(DadosNotas, TFuncoesRelatorios::SqlNotasEmitidas(ACondicao, AOrdem));
    lancamento.Consultas.insert(DadosReceitas, TFuncoesRelatorios::SqlNotasEmitidasReceitas(ACondicao));
    TFuncoesRelatorios::AbrirTotalReceitas(lancamento, ACondicao);
    return lancamento;
}

// For reports that keep the template's own queries: it supplies the period as variables and as
// parameters, and no SQL.
TLancamentoRelatorio lancamentoPeriodo(const QString &ARelatorio, const QDate &AD1, const QDate &AD2)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio;
    lancamento.Data1 = AD1;
    lancamento.Data2 = AD2;
    lancamento.Parametros.insert(QStringLiteral("data1"), AD1);
    lancamento.Parametros.insert(QStringLiteral("data2"), AD2);
    return lancamento;
}

TLancamentoRelatorio lancamentoDirf(const QString &ARelatorio, int AAno, bool ASomenteComIr)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio;
    lancamento.Permissao = QStringLiteral("REL_DIRF");
    lancamento.Parametros.insert(QStringLiteral("ano"), AAno);
    // The flag goes to the SQL as 1 or 0 and to the report variable as a boolean, so a change to
    // it has to be made in both places.
    lancamento.Parametros.insert(QStringLiteral("somente_com_ir"), ASomenteComIr ? 1 : 0);
    lancamento.Variaveis.insert(QStringLiteral("ano"), AAno);
    lancamento.Variaveis.insert(QStringLiteral("somente_com_ir"), ASomenteComIr);
    return lancamento;
}

} // namespace

// Gives the two-digit number and the name, so 3 becomes "03-Março". Numbers outside 1 to 12 give a
// null string and never index the array.
QString TFuncoesRelatorios::DescricaoMes(int AMes)
{
    static const std::array<const char *, 12> nomes = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho",
                                                       "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
    if (AMes < 1 || AMes > 12)
        return QString();
    return QStringLiteral("%1-%2").arg(AMes, 2, 10, QLatin1Char('0')).arg(QString::fromUtf8(nomes[size_t(AMes - 1)]));
}

void TFuncoesRelatorios::RegistrarFuncoesRelatorios()
{
    static std::once_flag feito;
    // Preparar calls this on each launch, but the body completes only once; a concurrent caller
    // waits until it has finished. If it throws, the flag stays unset and the next launch tries
    // again.
    std::call_once(feito, [] {
        // The documents' hooks (the state's description of the header) come with them.
        RegistrarCamposCalculadosDocumentos();
        // Takes the person type and then the number. Type "F", in either case and with surrounding
        // spaces ignored, selects the CPF mask; other types get the CNPJ mask. A blank number
        // returns early, so no mask punctuation is printed around nothing.
        TReportFunctions::Register(QStringLiteral("CPFCNPJ"), 2, 2, [](const QVariantList &AArgs) {
            const QString numero = UDMDocumentosCampos::Texto(AArgs[1]).trimmed();
            if (numero.isEmpty())
                return QVariant(QString());
            const bool pessoaFisica = UDMDocumentosCampos::Texto(AArgs[0]).trimmed().compare(QLatin1String("F"), Qt::CaseInsensitive) == 0;
            return QVariant(FormatMaskText(pessoaFisica ? QStringLiteral("999.999.999-99;0") : QStringLiteral("99.999.999/9999-99;0"),
                                           numero));
        });
        // The type decides how the number reads: "I" appends a percent sign, "U" appends " U", and
        // for other types the number is ignored and dashes are printed.
        TReportFunctions::Register(QStringLiteral("REFERENCIA"), 2, 2, [](const QVariantList &AArgs) {
            const QString tipo = UDMDocumentosCampos::Texto(AArgs[0]).trimmed().toUpper();
            if (tipo == QLatin1String("I"))
                return QVariant(FormatFloat(QStringLiteral("#,0.00"), ReportValueToNumber(AArgs[1])) + QStringLiteral(" %"));
            if (tipo == QLatin1String("U"))
                return QVariant(FormatFloat(QStringLiteral("#,0.00"), ReportValueToNumber(AArgs[1])) + QStringLiteral(" U"));
            return QVariant(QStringLiteral("----"));
        });
        // Computed from the row's MES column. The null test is needed because toInt() would turn
        // null into 0; with it, null gives an empty text directly.
        TReportCalculatedFields::Register(QStringLiteral("DirfMesDescricao"), [](const TReportRowReader &ALinha) {
            const QVariant mes = ALinha(QStringLiteral("MES"));
            return QVariant(mes.isNull() ? QString() : DescricaoMes(mes.toInt()));
        });
    });
}

// The operator becomes part of the SQL text, so only six fixed spellings pass, after trimming: "
// >= " is found at index 5 and returned as ">=". The result is the list's own entry, not the
// caller's string.
QString TFuncoesRelatorios::OperadorComparacao(const QString &AOperador)
{
    static const QStringList operadores = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                           QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">=")};
    const int indice = operadores.indexOf(AOperador.trimmed());
    // Indexing with -1 below would be invalid, so this relies on Erro not returning.
    if (indice < 0)
        ERecusa::Erro(QStringLiteral("Operador de comparação inválido: \"%1\".").arg(AOperador));
    return operadores[indice];
}

// Despite the name nothing is opened: it only stores the SQL of the totals in the launch. The
// caller must still bind :data1, :data2 and the parameters named in ACondicao. Null values count
// as zero, so 10 and null total 10, and the sort puts the largest total (column 3) first, with
// equal totals ordered by code.
void TFuncoesRelatorios::AbrirTotalReceitas(TLancamentoRelatorio &ALancamento, const QString &ACondicao)
{
    ALancamento.Consultas.insert(DadosTotalReceitas,
                                 QStringLiteral("select r.codigo, r.descricao, sum(coalesce(%1, 0)) as total %2 "
                                                "group by r.codigo, r.descricao order by 3 desc, 1")
                                     .arg(colunaReceitaNota("valor"), origemReceitasNotas(ACondicao)));
}

// The order matters: functions and calculated fields are registered before a template can call
// them, the permission is checked before the report is touched, and the query texts are replaced
// before the module prepares the document.
std::shared_ptr<const TPreparedReport> TFuncoesRelatorios::Preparar(const TLancamentoRelatorio &ALancamento)
{
    RegistrarFuncoesRelatorios();
    if (!ALancamento.Permissao.isEmpty())
        GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(ALancamento.Permissao);

    TdmDocumentos &modulo = dmDocumentos();
    // This is a reference to the report held by the module. TDocumentoImpressao carries only the
    // report's name and no SQL, so the replacement texts have to be placed on that object before
    // modulo.Preparar is called.
    TReport &relatorio = modulo.Relatorio(ALancamento.Relatorio);
    for (auto it = ALancamento.Consultas.begin(); it != ALancamento.Consultas.end(); ++it)
        relatorio.SetQueryText(it.key(), it.value());

    TDocumentoImpressao documento;
    documento.Relatorio = ALancamento.Relatorio;
    documento.Parametros = ALancamento.Parametros;
    // A launch without dates, such as the DIRF ones, leaves data1 and data2 out of the variables
    // instead of passing invalid dates.
    if (ALancamento.Data1.isValid())
        documento.Variaveis.insert(QStringLiteral("data1"), ALancamento.Data1);
    if (ALancamento.Data2.isValid())
        documento.Variaveis.insert(QStringLiteral("data2"), ALancamento.Data2);
    for (auto it = ALancamento.Variaveis.begin(); it != ALancamento.Variaveis.end(); ++it)
        documento.Variaveis.insert(it.key(), it.value());
    for (auto it = ALancamento.Visiveis.begin(); it != ALancamento.Visiveis.end(); ++it)
        documento.Visiveis.insert(it.key(), it.value());
    if (ALancamento.UsuarioEDataHora) {
        // A value, never spliced into an expression: a quote in the login prints as typed.
        documento.Variaveis.insert(QStringLiteral("usuario"), TUsuarioLogado::Login());
        documento.Variaveis.insert(QStringLiteral("data_hora_atual"), TFuncoes::getDataHoraCliente());
    }
    // The print recipe reads the parameters row and the logos anew on every run.
    return modulo.Preparar(documento);
}

// If Preparar throws, for instance on a refused permission, MostrarDocumento is not reached and no
// preview opens.
TReportPreview *TFuncoesRelatorios::Lancar(const TLancamentoRelatorio &ALancamento)
{
    return MostrarDocumento(Preparar(ALancamento));
}

void TFuncoesRelatorios::ImprimirReceitasApuradas(const QDate &_D1, const QDate &_D2)
{
    TLancamentoRelatorio lancamento = lancamentoPeriodo(QStringLiteral("receitas_apuradas"), _D1, _D2);
    // Launches and payments over the same period.
    lancamento.Parametros.insert(QStringLiteral("data3"), _D1);
    // For January, data1 and data3 are both the 1st and data2 and data4 both the 31st. The second
    // pair exists only as query parameters; the report variables remain data1 and data2.
    lancamento.Parametros.insert(QStringLiteral("data4"), _D2);
    Lancar(lancamento);
}

void TFuncoesRelatorios::ImprimirINSS(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoPeriodo(QStringLiteral("inss"), _D1, _D2));
}

void TFuncoesRelatorios::ImprimirIRRF(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoPeriodo(QStringLiteral("irrf"), _D1, _D2));
}

void TFuncoesRelatorios::ImprimirDIRF(int _Ano, bool _ImprimirSomenteContribuintesComIRRF)
{
    Lancar(lancamentoDirf(QStringLiteral("dirf"), _Ano, _ImprimirSomenteContribuintesComIRRF));
}

// Adds the taker to the ordinary DIRF launch, under the same permission. The id is a query
// parameter only, so the template gets no variable for it.
void TFuncoesRelatorios::ImprimirDIRFPorTomador(int _Ano, int ATomadorId, bool _ImprimirSomenteContribuintesComIRRF)
{
    TLancamentoRelatorio lancamento = lancamentoDirf(QStringLiteral("dirf_por_tomador"), _Ano, _ImprimirSomenteContribuintesComIRRF);
    lancamento.Parametros.insert(QStringLiteral("id_tomador"), ATomadorId);
    Lancar(lancamento);
}

void TFuncoesRelatorios::ImprimirNotasEmitidas(const QDate &_D1, const QDate &_D2)
{
    TLancamentoRelatorio lancamento = lancamentoNotas(QStringLiteral("notas_emitidas"), _D1, _D2, QString(),
                                                      QStringLiteral("n.data_lancamento, n.codigo_automatico"));
    // ImprimirNotasEmitidasValor uses the same template and fills this variable with its filter;
    // here it is defined as empty, so both launches supply it.
    lancamento.Variaveis.insert(QStringLiteral("observacao"), QString());
    Lancar(lancamento);
}

void TFuncoesRelatorios::ImprimirNotasEmitidasValor(const QDate &_D1, const QDate &_D2, const QString &_Operador, double _Valor)
{
    // Validated before anything is built, because the operator goes into the SQL and into the
    // printed note. With ">=" the condition becomes " and n.valor_total >= :valor", while the
    // amount itself stays bound.
    const QString operador = OperadorComparacao(_Operador);
    TLancamentoRelatorio lancamento =
        lancamentoNotas(QStringLiteral("notas_emitidas"), _D1, _D2, QStringLiteral(" and n.valor_total %1 :valor").arg(operador),
                        QStringLiteral("n.data_lancamento, n.codigo_automatico"));
    // One entry serves the three queries, since the condition naming :valor is part of each of
    // them.
    lancamento.Parametros.insert(QStringLiteral("valor"), _Valor);
    lancamento.Variaveis.insert(QStringLiteral("observacao"), QStringLiteral("*Valor da Nota %1 %2 ")
                                                                  .arg(operador, FormatFloat(QStringLiteral("###,##0.00"), _Valor)));
    Lancar(lancamento);
}

// A provider id of zero or less means all providers. The condition and its parameter depend on the
// same test, so :id_contribuinte is bound exactly when the SQL contains it. Sorting by id after
// the name keeps two providers with the same name from being interleaved.
void TFuncoesRelatorios::ImprimirNotasPrestador(const QDate &_D1, const QDate &_D2, int _id_prestador)
{
    TLancamentoRelatorio lancamento = lancamentoNotas(
        QStringLiteral("notas_prestadores"), _D1, _D2,
        _id_prestador > 0 ? QStringLiteral(" and n.id_prestador = :id_contribuinte") : QString(),
        QStringLiteral("c.nome, c.id_contribuinte, n.data_lancamento, n.codigo_automatico"));
    if (_id_prestador > 0)
        lancamento.Parametros.insert(QStringLiteral("id_contribuinte"), _id_prestador);
    Lancar(lancamento);
}

// Follows the pattern of ImprimirNotasPrestador, with zero or less meaning all takers. In that
// case invoices without a taker are listed too, because SqlNotasEmitidas joins tb_tomador with a
// left join; with an id given they drop out.
void TFuncoesRelatorios::ImprimirNotasTomador(const QDate &_D1, const QDate &_D2, int _id_tomador)
{
    TLancamentoRelatorio lancamento =
        lancamentoNotas(QStringLiteral("notas_tomadores"), _D1, _D2,
                        _id_tomador > 0 ? QStringLiteral(" and n.id_tomador = :id_tomador") : QString(),
                        QStringLiteral("t.nome, t.id_tomador, n.data_lancamento, n.codigo_automatico"));
    if (_id_tomador > 0)
        lancamento.Parametros.insert(QStringLiteral("id_tomador"), _id_tomador);
    Lancar(lancamento);
}

// Only the period is supplied, so which invoices appear and how they are grouped is decided by the
// template's queries.
void TFuncoesRelatorios::ImprimirNotasServicos(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoPeriodo(QStringLiteral("notas_servicos"), _D1, _D2));
}

// SqlNotasEmitidas could not serve here, as it fixes status "E"; the template's own queries choose
// the invoices.
void TFuncoesRelatorios::ImprimirNotasCanceladas(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoPeriodo(QStringLiteral("notas_canceladas"), _D1, _D2));
}
