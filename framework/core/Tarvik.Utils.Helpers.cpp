#include "Tarvik.Utils.Helpers.h"

#include <QCoreApplication>

#include <malloc.h>

namespace Tarvik {

void TMemoryUtils::Clean()
{
    malloc_trim(0);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QString TUtilsHelper::GuidToString(const QUuid &AGUID)
{
    return AGUID.toString(QUuid::WithoutBraces).toLower();
}

QString TUtilsHelper::NewStringGuid36()
{
    return GuidToString(QUuid::createUuid());
}

} // namespace Tarvik
