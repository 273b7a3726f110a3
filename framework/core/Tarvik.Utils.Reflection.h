#pragma once
// Finds the classes of the program that implement an interface, through the class registry, and
// checks that an interface has exactly one, so that it can be bound to it in the container.

#include "Tarvik.Core.ClassRegistry.h"

#include <QStringList>

#include <stdexcept>

namespace Tarvik {

class TReflectionUtils {
public:
    // Every registered class that implements the interface (or interface family) with that
    // identity, its own or inherited, in registration order.
    static std::vector<const TClassInfo *> GetListImplementationsType(std::type_index AInterfaceGUID);
    // The first of them, or nullptr.
    static const TClassInfo *GetImplementationType(std::type_index AInterfaceGUID);

    template <class T> static constexpr bool IsInterface() { return Internal::IsInterfaceType<T>::value; }
    template <class T> static constexpr bool IsClass() { return std::is_class_v<T> && !IsInterface<T>(); }

    template <class T> static void CheckIsInterface()
    {
        if (!IsInterface<T>())
            throw ETarvikCoreException(QStringLiteral("O tipo %1 não é uma interface.").arg(QualifiedTypeName<T>()));
    }
    template <class T> static void CheckIsClass()
    {
        if (!IsClass<T>())
            throw ETarvikCoreException(QStringLiteral("O tipo %1 não é uma classe.").arg(QualifiedTypeName<T>()));
    }
    template <class T> static void CheckIsClassOrInterface()
    {
        if (IsInterface<T>())
            return;
        if (!IsClass<T>())
            throw ETarvikCoreException(QStringLiteral("Generic Type T não é uma classe/interface!"));
        CheckIsClass<T>();
    }

    template <class T> static std::type_index GetInterfaceType()
    {
        CheckIsInterface<T>();
        return typeid(T);
    }
    template <class T> static std::type_index GetClassType()
    {
        CheckIsClass<T>();
        return typeid(T);
    }
    template <class T> static std::type_index GetRttiType()
    {
        CheckIsClassOrInterface<T>();
        return typeid(T);
    }
    // The qualified name: an interface's declared name, a registered class's registered name.
    template <class T> static QString GetTypeName()
    {
        CheckIsClassOrInterface<T>();
        return QualifiedTypeName<T>();
    }
    template <class T> static std::type_index GetInterfaceGUID() { return GetInterfaceType<T>(); }

    template <class I> static std::vector<const TClassInfo *> GetListImplementationsType()
    {
        return GetListImplementationsType(GetInterfaceGUID<I>());
    }
    template <class I> static QStringList GetListImplementationsName()
    {
        QStringList names;
        for (const TClassInfo *info : GetListImplementationsType<I>())
            names << info->Name;
        return names;
    }
    // The first implementation; std::out_of_range when there is none.
    template <class I> static const TClassInfo &GetImplementationType()
    {
        const auto list = GetListImplementationsType<I>();
        if (list.empty())
            throw std::out_of_range("Argument out of range");
        return *list.front();
    }
    // Raises ETarvikCoreException unless exactly one class implements I.
    template <class I> static void CheckSingleImplementation()
    {
        CheckSingleImplementation(GetInterfaceGUID<I>(), QualifiedTypeName<I>());
    }
    static void CheckSingleImplementation(std::type_index AInterfaceGUID, const QString &interfaceName);

};

} // namespace Tarvik
