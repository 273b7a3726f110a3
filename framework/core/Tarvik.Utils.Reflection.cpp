/*
 * Answers which registered classes implement an interface by filtering the class registry. The
 * lookups without a template argument share one list function; the single lookup takes its first
 * entry, while the check demands a list of exactly one.
 */
#include "Tarvik.Utils.Reflection.h"

namespace Tarvik {

std::vector<const TClassInfo *> TReflectionUtils::GetListImplementationsType(std::type_index AInterfaceGUID)
{
    std::vector<const TClassInfo *> list;
    for (const TClassInfo *info : TClassRegistry::All())
        if (info->Implements(AInterfaceGUID))
            list.push_back(info);
    return list;
}

const TClassInfo *TReflectionUtils::GetImplementationType(std::type_index AInterfaceGUID)
{
    const auto list = GetListImplementationsType(AInterfaceGUID);
    // With several implementations the first one is returned without complaint; call
    // CheckSingleImplementation where that would be ambiguous.
    return list.empty() ? nullptr : list.front();
}

void TReflectionUtils::CheckSingleImplementation(std::type_index AInterfaceGUID, const QString &interfaceName)
{
    const auto list = GetListImplementationsType(AInterfaceGUID);
    if (list.empty())
        throw ETarvikCoreException(
            QStringLiteral("Não foi encontrada uma classe que implemente a interface %1.").arg(interfaceName));
    // The message names each class found, so the surplus registration can be identified.
    if (list.size() > 1) {
        QStringList lines;
        for (const TClassInfo *info : list)
            lines << QStringLiteral("- ") + info->Name;
        throw ETarvikCoreException(QStringLiteral("Foram encontradas %1 classes que implementam a interface %2: \r%3")
                                       .arg(list.size())
                                       .arg(interfaceName, lines.join(QLatin1Char('\r'))));
    }
}

} // namespace Tarvik
