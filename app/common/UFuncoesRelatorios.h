#pragma once
// Names and Portuguese prepositions of the 27 federation units, for the report headers'
// "ESTADO DO PIAUÍ". Its own namespace keeps it apart from the report launchers of the same
// class name in UFuncoes.

#include <QString>

namespace UFuncoesRelatorios {

class TFuncoesRelatorios {
public:
    // "PI" or "pi" -> "PIAUÍ"; a text that is no state gives the empty text.
    static QString getNomeEstado(const QString &UF);
    // "PI" -> "DO", "BA" -> "DA", "SP" -> "DE"; empty for a text that is no state.
    static QString getPreposicaoEstado(const QString &UF);
};

} // namespace UFuncoesRelatorios
