#pragma once
// Enumerations of the common registry and the codes their columns hold.

#include <QStringList>

namespace Comum {

enum class TEnumTipoPessoa { Fisica, Juridica };
enum class TEnumTipoEndereco { Residencial, Comercial };
enum class TEnumTipoDataVigencia { dtInicio, dtFim };
enum class TEnumTipoComissao { Permanente, Especial };

// Stored codes, in the order of the values.
inline QStringList CodigosTipoPessoa() { return {QStringLiteral("F"), QStringLiteral("J")}; }
inline QStringList CodigosTipoEndereco() { return {QStringLiteral("R"), QStringLiteral("C")}; }
inline QStringList CodigosTipoDataVigencia() { return {QStringLiteral("I"), QStringLiteral("F")}; }
inline QStringList CodigosTipoComissao() { return {QStringLiteral("P"), QStringLiteral("E")}; }

} // namespace Comum
