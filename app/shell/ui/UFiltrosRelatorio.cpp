/*
 * Checks report filters held as plain texts, answering nullopt on acceptance or else the first
 * refusal found. TPeriodoFiltro does the date work for the filters with a period; its Verificar
 * also changes state, since it swaps reversed dates. The IPTU and invoice value filters run it
 * first and then test their own fields in turn, so one OK yields one message. Results are to be
 * read after an accepted check.
 */
#include "UFiltrosRelatorio.h"

#include "Tarvik.Utils.Format.h"

using Tarvik::mtError;
using Tarvik::mtInformation;
using Tarvik::mtWarning;

namespace {

const QString edData1 = QStringLiteral("ed_data1");

// An unreadable text gives a null QDate, so callers test isValid and need no separate flag.
QDate lerData(const QString &ATexto)
{
    QDate data;
    return Tarvik::TryStrToDate(ATexto.trimmed(), data) ? data : QDate();
}

TRecusaFiltro aviso(const QString &ATexto, const QString &AFoco) { return {mtWarning, ATexto, AFoco}; }

} // namespace

bool TPeriodoFiltro::Vazio(const QString &ATexto)
{
    // The masked edit keeps its separators when nothing is typed.
    for (const QChar c : ATexto)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

TVerificacaoFiltro TPeriodoFiltro::ValidarData(const QString &ATexto, const QString &AEdit)
{
    // An empty date passes here; Verificar refuses it afterwards with a different message.
    if (Vazio(ATexto) || lerData(ATexto).isValid())
        return std::nullopt;
    return TRecusaFiltro{mtError, QStringLiteral("Data Inválida!"), AEdit};
}

TVerificacaoFiltro TPeriodoFiltro::Verificar(bool AFaltaOutroCampo)
{
    if (auto recusa = ValidarData(TextoData1, edData1))
        return recusa;
    if (auto recusa = ValidarData(TextoData2, QStringLiteral("ed_data2")))
        return recusa;
    // From here on both texts are filled and read as dates, so the comparison below works on valid
    // values.
    if (Vazio(TextoData1) || Vazio(TextoData2) || AFaltaOutroCampo)
        return aviso(QStringLiteral("Preencha os campos!"), edData1);
    // The texts are swapped, not copies of the dates, so Data1 and Data2 follow: 10 March to 1
    // March becomes 1 March to 10 March. Equal dates stay as they are.
    if (Data2() < Data1())
        std::swap(TextoData1, TextoData2);
    return std::nullopt;
}

QDate TPeriodoFiltro::Data1() const { return lerData(TextoData1); }
QDate TPeriodoFiltro::Data2() const { return lerData(TextoData2); }

// A blank Situacao is reported with the period's own message and focus on ed_data1. Contribuinte
// may stay empty.
TVerificacaoFiltro TFiltroStatusContribuinte::Verificar() { return Periodo.Verificar(Situacao.trimmed().isEmpty()); }

TVerificacaoFiltro TFiltroPeriodoIPTU::Verificar()
{
    if (auto recusa = Periodo.Verificar())
        return recusa;
    if (Situacao.trimmed().isEmpty())
        return aviso(QStringLiteral("Preencha o campo situação!"), QStringLiteral("cb_situacao"));
    // The option decides which code is required; with opNenhuma neither is asked for.
    if (Opcao == opImovel && Imovel.trimmed().isEmpty())
        return aviso(QStringLiteral("Escolha um Imóvel!"), QStringLiteral("ed_cod_imovel"));
    if (Opcao == opContribuinte && Contribuinte.trimmed().isEmpty())
        return aviso(QStringLiteral("Escolha um Contribuinte!"), QStringLiteral("ed_cod_contribuinte"));
    return std::nullopt;
}

TVerificacaoFiltro TFiltroValorNotas::Verificar()
{
    if (auto recusa = Periodo.Verificar())
        return recusa;
    if (Operador.trimmed().isEmpty())
        return aviso(QStringLiteral("Preencha o campo de operador!"), QStringLiteral("cb_operador"));
    // A text that is no amount is treated as no amount: the report needs a number to compare with.
    double valor = 0;
    if (TextoValor.trimmed().isEmpty() || !Tarvik::TryStrToFloat(TextoValor.trimmed(), valor))
        return aviso(QStringLiteral("Preencha o campo de valor!"), QStringLiteral("ed_valor"));
    // Stored only once all checks have passed, so a refusal leaves the former Valor in place.
    Valor = valor;
    return std::nullopt;
}

const QStringList &TFiltroReceita::TiposDam()
{
    static const QStringList tipos{QStringLiteral("NOTA FISCAL"), QStringLiteral("ALVARÁ"),    QStringLiteral("ITBI"),
                                   QStringLiteral("DAM/TAXAS"),   QStringLiteral("HABITE-SE"), QStringLiteral("IPTU")};
    return tipos;
}

QStringList TFiltroReceita::ListaReceita() const
{
    // Walks the fixed list and not Marcados, so the result has the list's order and no repeats:
    // IPTU and ITBI ticked in that order come out as ITBI, IPTU.
    QStringList lista;
    for (const QString &tipo : TiposDam())
        if (Marcados.contains(tipo))
            lista << tipo;
    return lista;
}

TVerificacaoFiltro TFiltroDIRF::Verificar() const
{
    // Both ends are accepted: 2000 and 2100 pass, 1999 and the initial 0 do not.
    if (Ano < 2000 || Ano > 2100)
        return TRecusaFiltro{mtInformation, QStringLiteral("Digite um ano válido!"), QStringLiteral("ed_ano")};
    return std::nullopt;
}

TVerificacaoFiltro VerificarCampoObrigatorio(const QString &ATexto, const QString &AControle)
{
    if (ATexto.trimmed().isEmpty())
        return aviso(QStringLiteral("Preencha o(s) campo(s)!"), AControle);
    return std::nullopt;
}

QString CodigoDoItem(const QString &AItem)
{
    // The first separator counts, so a description that contains another one does no harm; an item
    // without any is its own code.
    const qsizetype fim = AItem.indexOf(QStringLiteral(" - "));
    return fim < 0 ? AItem : AItem.left(fim);
}
