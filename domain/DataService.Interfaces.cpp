#include "DataService.Interfaces.Motivo.h"

#include "Tarvik.Exceptions.h"

void ValidarMotivo(const QString &AMotivo)
{
    // Blanks around the reason do not count; the reason is stored as typed.
    if (AMotivo.trimmed().length() < 15)
        throw Tarvik::EBusinessException(QString::fromUtf16(MotivoCurtoMsg));
}
