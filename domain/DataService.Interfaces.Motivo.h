#pragma once
// The refusal of a short cancellation reason, in every service that cancels (documents, DAMs, IPTU
// batches and launches; the rule itself: UMotivoCancelamento.h).

#include <QString>

// Refusal of a cancellation reason shorter than 15 characters.
inline constexpr char16_t MotivoCurtoMsg[] = u"O motivo deve conter, no mínimo, 15 caracteres!";
// Refusal to cancel the emission of an IPTU launch whose DAM is paid.
inline constexpr char16_t LancamentoComDamPagoMsg[] = u"Não é possível cancelar este lançamento, pois o DAM referente já foi pago!";
