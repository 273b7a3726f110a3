#pragma once
// The values of the documents' calculated fields, apart from the report engine (whose expression
// class shares its name with the persistence criteria's, so the two never meet in one unit).

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace UDMDocumentosCampos {

// The value as text; empty for a null of any type (a null number gives no "0").
QString Texto(const QVariant &AValor);

// Preposition and state name, "DE SÃO PAULO" for "SP"; empty for a code that is no federal unit.
QString DescricaoEstado(const QVariant &AUF);
// "( " + the amount in words in capitals + " )".
QString ValorPorExtensoEntreParenteses(double AValor);
// The number laid out as a CPF for person type "F", as a CNPJ otherwise.
QString CpfCnpjDescricao(const QString &ATipo, const QString &ANumero);
// Days from the issue to the validity, plus one, as "#,0" followed by the number in words in
// parentheses: "1(um)".
QString ValidadeComplemento(const QDateTime &AEmissao, const QDateTime &AValidade);

// The parts of what a DAM collects, printed beside its total when the total is more than the
// instalment: "Parcela: 240,00   Multa: 7,00   Juros: 0,00", then "Multa aplicada" and
// "Desconto" when there are any; empty for a DAM that collects its instalment as it is.
QString PartesDoDam(double AParcela, double AMulta, double AJuros, double AMultaAplicada, double ADesconto, double ATotal);

} // namespace UDMDocumentosCampos
