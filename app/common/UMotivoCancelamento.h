#pragma once
// The one rule of a cancellation's reason (or of its undo) and the one refusal of a document
// whose DAM is paid, for every service that cancels: service invoices, business and occupancy
// permits, ITBI records, stand-alone DAMs, IPTU batches and launches. Each caller keeps the kind
// of box its refusals are shown in.

#include "UMensagemUsuario.h"

#include <QString>

#include <cstdint>

class IDamService;

// The width of the CANCELAMENTO_MOTIVO and STATUS_MOTIVO columns: a longer reason cannot be stored.
inline constexpr int TamanhoMaximoMotivo = 255;

// The reason without the blanks and control characters around it.
QString MotivoAparado(const QString &AMotivo);

// Refuses (ERecusa of kind ATipo) a reason with fewer than 15 characters once trimmed
// (MotivoAparado) or longer, as it is stored, than AMaximo (what the column holds after the
// caller's own prefix). The reason itself is stored as typed.
void ValidarMotivoCancelamento(const QString &AMotivo, TTipoMensagem ATipo, int AMaximo = TamanhoMaximoMotivo);

// Refuses with ARecusa when a DAM of type ATipoDam of the document is paid.
void RecusarDamPago(IDamService &ADams, int32_t AIdDocumento, int32_t ATipoDam, const TMensagem &ARecusa);
