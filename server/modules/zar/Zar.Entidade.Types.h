/*
 * Pairs the enumerations with what their columns store. A Codigos function lists the texts by
 * position, so Mes14, at position 2 of TEncerramento, is stored as "14"; a new value needs its
 * code at the same position. TAtributoContaCorrente has no texts and stores its number, so
 * reordering it would change the meaning of saved rows.
 */
#pragma once
// Enumerations of the chart of accounts and the codes their columns hold.

#include <QStringList>

namespace Zar {

enum class TNaturezaSaldo { Debito, Credito, Mista };
enum class TAtributoSuperavitFinanceiro { Permanente, Financeiro, Misto };
enum class TEscrituracao { Sintetica, Analitica };
enum class TEncerramento { NaoEncerra, Mes13, Mes14 };
// Stored as the ordinal.
enum class TAtributoContaCorrente {
    ContaGenerica,
    DisponibilidadeFinanceira,
    DomicilioBancario,
    CredorFornecedor,
    IdentificadorReceitas,
    ReceitaArrecadar,
    ProvisaoReceitaOrcamentaria,
    DotacaoOrcamentaria,
    AlteracaoDotacaoOrcamentaria,
    EmissaoEmpenho,
    AnulacaoEmpenho,
    LiquidacaoEmpenho,
    PagamentoEmpenho,
    InscricaoRP,
    CancelamentoRP,
    LiquidacaoRP,
    PagamentoRP,
    CreditosAPagar,
    UnidOrcamentariaRecebedor,
    UnidOrcamentariaConcesso,
    Competencia
};
// Competencia is number 20, so the count is 21; a value added after it must replace it here.
constexpr int AtributoContaCorrenteCount = int(TAtributoContaCorrente::Competencia) + 1;

// Stored codes, in the order of the values.
inline QStringList CodigosNaturezaSaldo() { return {QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("X")}; }
inline QStringList CodigosAtributoSuperavitFinanceiro() { return {QStringLiteral("P"), QStringLiteral("F"), QStringLiteral("X")}; }
inline QStringList CodigosEscrituracao() { return {QStringLiteral("S"), QStringLiteral("A")}; }
inline QStringList CodigosEncerramento() { return {QStringLiteral("NE"), QStringLiteral("13"), QStringLiteral("14")}; }

} // namespace Zar
