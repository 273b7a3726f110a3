#include "DataService.Interfaces.h"

#include "Tarvik.Exceptions.h"

void ValidarMotivo(const QString &AMotivo)
{
    if (AMotivo.length() < 15)
        throw Tarvik::EBusinessException(QString::fromUtf16(MotivoCurtoMsg));
}
