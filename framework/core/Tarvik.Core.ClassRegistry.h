#pragma once
// The program's catalogue of service classes and the interfaces they implement.
//
// C++ has no run-time list of classes, so each module's registrar enters its classes here once at
// start-up, in a fixed order:
//
//     TClassRegistry::Register<TCidadeService>("DataService.Cidade.TCidadeService")
//         .Implements<ICidadeService>();
//     TClassRegistry::Register<TCidadeServiceEx>("X.TCidadeServiceEx").Inherits<TCidadeService>();
//
// A class implements the interfaces it declares, their parent interfaces, and everything its
// registered parent class implements. An interface is a class that names itself with
// TARVIK_INTERFACE. Lookups come in registration order, so they are the same from run to run.

#include "Tarvik.Exceptions.h"

#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

// In the public part of an interface class: its qualified name and the interface it extends
// (void for none).
//     class ICidadeService : public virtual IDataService<TCidade> {
//         TARVIK_INTERFACE(ICidadeService, IDataService<TCidade>, "DataService.Interfaces.ICidadeService")
#define TARVIK_INTERFACE(Self, Parent, QualifiedName)                                                           \
public:                                                                                                         \
    using InterfaceSelf = Self;                                                                                 \
    using InterfaceParent = Parent;                                                                             \
    static QString InterfaceName() { return QualifiedName; }

namespace Tarvik {

// An identity shared by a whole family of interfaces (every instantiation of a generic
// interface), so that their implementations can be listed without naming the type arguments.
// Specialise for the family's members: using Type = <a tag type of the family>.
template <class I> struct TInterfaceFamily {
    using Type = void;
};

namespace Internal {

template <class T, class = void> struct IsInterfaceType : std::false_type {};
template <class T>
struct IsInterfaceType<T, std::void_t<typename T::InterfaceSelf>> : std::is_same<typename T::InterfaceSelf, T> {};

// "Tarvik::TFoo" for Tarvik::TFoo, from the compiler's signature of this function.
template <class T> QString CompilerTypeName()
{
    const QString signature = QString::fromUtf8(__PRETTY_FUNCTION__);
    const qsizetype start = signature.indexOf(QLatin1String("T = ")) + 4;
    qsizetype end = signature.indexOf(QLatin1Char(';'), start);
    if (end < 0)
        end = signature.lastIndexOf(QLatin1Char(']'));
    return signature.mid(start, end - start);
}

} // namespace Internal

// Converts an object, held as a shared_ptr<void> to one type, to a shared_ptr<void> to another.
using TPointerCast = std::function<std::shared_ptr<void>(const std::shared_ptr<void> &)>;

class TClassInfo {
public:
    QString Name; // qualified name
    std::type_index Type = typeid(void);
    const TClassInfo *Parent = nullptr;
    bool Abstract = false;

    // True when this class or one of its registered ancestors implements the interface (or the
    // interface family) with that identity.
    bool Implements(std::type_index id) const;
    // Every interface identity the class provides (own and inherited), in declaration order,
    // families left out.
    std::vector<std::type_index> ProvidedInterfaces() const;
    // An object of this class (held as a pointer to the class) as a pointer to the class itself,
    // one of its registered ancestors or one of its interfaces; null when it provides none of them.
    std::shared_ptr<void> Cast(const std::shared_ptr<void> &object, std::type_index target) const;

    // A new object of this class from arguments of exactly these types; null when the class has no
    // constructor for them (an abstract class has none).
    template <class... Args> std::shared_ptr<void> Create(Args &&...args) const
    {
        using Constructor = std::function<std::shared_ptr<void>(std::decay_t<Args>...)>;
        const std::any *constructor = FindConstructor(typeid(std::tuple<std::decay_t<Args>...>));
        if (!constructor)
            return nullptr;
        return std::any_cast<const Constructor &>(*constructor)(std::forward<Args>(args)...);
    }

private:
    template <class> friend class TClassRegistration;
    friend class TClassRegistry;

    struct TInterfaceEntry {
        std::type_index Id;
        TPointerCast Cast; // empty for a family identity
    };
    struct TConstructorEntry {
        std::type_index Signature;
        std::any Make;
    };

    void AddInterface(std::type_index id, TPointerCast cast);
    const std::any *FindConstructor(std::type_index signature) const;
    void AddConstructor(std::type_index signature, std::any make);

    std::vector<TInterfaceEntry> FInterfaces;
    TPointerCast FToParent;
    std::vector<TConstructorEntry> FConstructors;
};

// What a registrar says about one class; every call may be repeated without effect.
template <class T> class TClassRegistration {
public:
    explicit TClassRegistration(TClassInfo &info) : FInfo(info) {}

    template <class I> TClassRegistration &Implements()
    {
        static_assert(Internal::IsInterfaceType<I>::value, "Implements takes an interface (TARVIK_INTERFACE)");
        static_assert(std::is_base_of_v<I, T>, "the class does not derive from the interface");
        addInterfaceChain<I>();
        return *this;
    }

    // The registered parent class, whose interfaces this class inherits.
    template <class B> TClassRegistration &Inherits();

    // A constructor with these argument types (the default constructor is entered by itself).
    template <class... Args> TClassRegistration &Constructor()
    {
        static_assert(std::is_constructible_v<T, Args...>, "no such constructor");
        return Factory<Args...>([](Args... args) { return std::make_shared<T>(std::move(args)...); });
    }

    // How objects of the class are made from these argument types: make(args...) answers a
    // std::shared_ptr<T>.
    template <class... Args, class F> TClassRegistration &Factory(F make)
    {
        std::function<std::shared_ptr<void>(Args...)> erased = [make = std::move(make)](Args... args) {
            return std::shared_ptr<void>(std::shared_ptr<T>(make(std::move(args)...)));
        };
        FInfo.AddConstructor(typeid(std::tuple<Args...>), std::move(erased));
        return *this;
    }

private:
    template <class I> void addInterfaceChain()
    {
        FInfo.AddInterface(typeid(I), [](const std::shared_ptr<void> &object) -> std::shared_ptr<void> {
            return std::static_pointer_cast<I>(std::static_pointer_cast<T>(object));
        });
        using Family = typename TInterfaceFamily<I>::Type;
        if constexpr (!std::is_void_v<Family>)
            FInfo.AddInterface(typeid(Family), nullptr);
        using Parent = typename I::InterfaceParent;
        if constexpr (!std::is_void_v<Parent>)
            addInterfaceChain<Parent>();
    }

    TClassInfo &FInfo;
};

class TClassRegistry {
public:
    // Enters the class (once; a second call answers the same entry).
    template <class T> static TClassRegistration<T> Register(const QString &qualifiedName)
    {
        static_assert(std::is_class_v<T> && !Internal::IsInterfaceType<T>::value, "Register takes a class");
        bool added = false;
        TClassInfo &info = Add(typeid(T), qualifiedName, std::is_abstract_v<T>, added);
        TClassRegistration<T> registration(info);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            if (added)
                registration.template Constructor<>();
        }
        return registration;
    }

    static const TClassInfo *Find(std::type_index type);
    // Every registered class, in registration order.
    static std::vector<const TClassInfo *> All();

private:
    static TClassInfo &Add(std::type_index type, const QString &name, bool abstract, bool &added);
};

// The qualified name of a type: an interface's declared name, a registered class's registered
// name, else the compiler's name.
template <class T> QString QualifiedTypeName()
{
    if constexpr (Internal::IsInterfaceType<T>::value)
        return T::InterfaceName();
    else if (const TClassInfo *info = TClassRegistry::Find(typeid(T)))
        return info->Name;
    else
        return Internal::CompilerTypeName<T>();
}

template <class T> template <class B> TClassRegistration<T> &TClassRegistration<T>::Inherits()
{
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a parent class");
    const TClassInfo *parent = TClassRegistry::Find(typeid(B));
    if (!parent)
        throw ETarvikCoreException(QStringLiteral("A classe %1 não está registrada.").arg(Internal::CompilerTypeName<B>()));
    FInfo.Parent = parent;
    FInfo.FToParent = [](const std::shared_ptr<void> &object) -> std::shared_ptr<void> {
        return std::static_pointer_cast<B>(std::static_pointer_cast<T>(object));
    };
    return *this;
}

} // namespace Tarvik
