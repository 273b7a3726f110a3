#pragma once
// The engine's refusals that a user's own action can cause (a delete of a record others use, a
// reference to a record that is gone, a key value taken, a text too long for its column, a record
// another user is changing, an exception of the schema's own triggers and procedures, whose text
// is the system's own), as Portuguese messages that name what blocks. One table, keyed by the
// engine's error code (Firebird's SQLCODE, as the driver reports it) and, where one code covers
// more than one fault, by the fault's own line in the engine's text. The engine's text itself is
// for the event log, never for the user.

#include "Tarvik.Persistence.Exceptions.h"

#include <QString>

#include <vector>

namespace Tarvik {

struct RRecusaBanco {
    QString Codigo;   // the engine's error code
    QString Contem;   // a line the engine's text must hold; empty: any
    // %1: the kind of record of the table the engine names; %2: the value or sizes it names.
    QString Mensagem;
};

const std::vector<RRecusaBanco> &RecusasBanco();

// The kind of record a table holds, in the plural ("notas fiscais"); for a table not in the list,
// "registros da tabela <name>".
QString TipoRegistroTabela(const QString &ATabela);

// The Portuguese text of a refusal the user can cause; empty when the error is none of them.
QString MensagemRecusaBanco(const ESqlError &AErro);
// The same for any error: empty unless it is such an ESqlError.
QString MensagemRecusaBanco(const std::exception &AErro);

} // namespace Tarvik
