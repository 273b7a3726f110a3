#pragma once
// The cancellation reason every service that cancels asks for (documents, IPTU batches and launches).

#include <QString>

// Refusal of a cancellation reason shorter than 15 characters.
inline constexpr char16_t MotivoCurtoMsg[] = u"O motivo deve conter, no mínimo, 15 caracteres!";
// Raises EBusinessException with MotivoCurtoMsg when the reason, trimmed, has fewer than 15
// characters.
void ValidarMotivo(const QString &AMotivo);
