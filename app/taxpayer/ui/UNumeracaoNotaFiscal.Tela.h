#pragma once
// The invoice form's check of a typed code (mode "N"): the numbering's refusals in their boxes, then
// the question when the code is out of order by issue date.

#include <QDate>
#include <QString>

class TNumeracaoNotaFiscal;

// True when the code is accepted: not refused and in order, or out of order and the user said Yes.
bool ValidarCodigoDigitado(TNumeracaoNotaFiscal &ANumeracao, const QString &ACodigo, const QDate &ADataEmissao);
