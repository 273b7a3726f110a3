/*
 * Tests the class registry, the reflection lookups over it and the container that builds objects
 * from it. A small family of shapes, counters and boxes is registered once per process, and the
 * tests then look classes up by interface or resolve instances through a container. Most tests use
 * a container of their own, but those that go through TContainerManager act on the global one,
 * whose registrations outlive the test. The expected lists follow the order in which the classes
 * are registered.
 */
#include "TestHelpers.h"

#include "Tarvik.Core.ContainerManager.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tarvik;

namespace {

class IShape {
    // The macro receives the interface, its parent interface (void when there is none) and the
    // name under which it appears in lookups and error messages.
    TARVIK_INTERFACE(IShape, void, QStringLiteral("Test.Shapes.IShape"))
public:
    virtual ~IShape() = default;
    virtual QString Name() const = 0;
};

// The parent named in the macro lets a class registered for IPolygon be found and resolved as
// IShape too. Inheritance is virtual so that an implementing class has a single IShape base.
class IPolygon : public virtual IShape {
    TARVIK_INTERFACE(IPolygon, IShape, QStringLiteral("Test.Shapes.IPolygon"))
public:
    virtual int Sides() const = 0;
};

class ICounter {
    TARVIK_INTERFACE(ICounter, void, QStringLiteral("Test.Shapes.ICounter"))
public:
    virtual ~ICounter() = default;
};

// Implemented by TSquare and, through inheritance, by TColouredSquare.
class IDoubled {
    TARVIK_INTERFACE(IDoubled, void, QStringLiteral("Test.Shapes.IDoubled"))
public:
    virtual ~IDoubled() = default;
};

// Implemented by no class.
class IOrphan {
    TARVIK_INTERFACE(IOrphan, void, QStringLiteral("Test.Shapes.IOrphan"))
public:
    virtual ~IOrphan() = default;
};

// A generic interface whose instantiations share one family identity.
struct TBoxFamily {};
template <class T> class IBox {
    TARVIK_INTERFACE(IBox, void, QStringLiteral("Test.Shapes.IBox<T>"))
public:
    virtual ~IBox() = default;
};

} // namespace

// The specialisation belongs to a template in Tarvik, so it cannot stand inside the unnamed
// namespace, which is closed for it and reopened after. It must also come before the first use
// that would instantiate the general template for an IBox.
template <class T> struct Tarvik::TInterfaceFamily<IBox<T>> {
    using Type = TBoxFamily;
};

namespace {

class TSquare : public virtual IPolygon, public IDoubled, public IBox<int> {
public:
    QString Name() const override { return QStringLiteral("quadrado"); }
    int Sides() const override { return 4; }
};

class TColouredSquare : public TSquare {
public:
    // The default argument lets the class be built with no arguments as well, giving "quadrado
    // azul".
    explicit TColouredSquare(QString colour = QStringLiteral("azul")) : Colour(std::move(colour)) {}
    QString Name() const override { return QStringLiteral("quadrado ") + Colour; }
    QString Colour;
};

class TCounter : public ICounter {
public:
    TCounter() { ++Made; }
    // Counts constructions, so a test can tell whether a call built a new object. It is atomic
    // because some tests resolve counters on other threads.
    static inline std::atomic<int> Made{0};
};

class TTextBox : public IBox<QString> {};

void registerShapes()
{
    // SetUp runs before every test, but the registry is shared by the whole process, so the
    // registration must happen only once.
    static std::once_flag once;
    std::call_once(once, [] {
        TClassRegistry::Register<TSquare>(QStringLiteral("Test.Shapes.TSquare")).Implements<IPolygon>().Implements<IDoubled>().Implements<IBox<int>>();
        // The coloured square names only its base class and gets IPolygon, IDoubled and IBox<int>
        // through it. Constructor<QString> declares the signature that resolving with a colour
        // needs.
        TClassRegistry::Register<TColouredSquare>(QStringLiteral("Test.Shapes.TColouredSquare"))
            .Inherits<TSquare>()
            .Constructor<QString>();
        TClassRegistry::Register<TCounter>(QStringLiteral("Test.Shapes.TCounter")).Implements<ICounter>();
        TClassRegistry::Register<TTextBox>(QStringLiteral("Test.Shapes.TTextBox")).Implements<IBox<QString>>();
    });
}

class Container : public ::testing::Test {
protected:
    void SetUp() override { registerShapes(); }
};

} // namespace

TEST_F(Container, ImplementationsAreFoundOwnAndInheritedInRegistrationOrder)
{
    EXPECT_EQ(TReflectionUtils::GetListImplementationsName<IShape>(),
              QStringList({"Test.Shapes.TSquare", "Test.Shapes.TColouredSquare"}));
    EXPECT_EQ(TReflectionUtils::GetImplementationType<IPolygon>().Name, "Test.Shapes.TSquare");
    // Every instantiation of the generic interface answers to the family identity.
    QStringList boxes;
    // The lookup by TBoxFamily finds implementers of both IBox<int> and IBox<QString>, the
    // coloured square through its base.
    for (const TClassInfo *info : TReflectionUtils::GetListImplementationsType(typeid(TBoxFamily)))
        boxes << info->Name;
    EXPECT_EQ(boxes, QStringList({"Test.Shapes.TSquare", "Test.Shapes.TColouredSquare", "Test.Shapes.TTextBox"}));

    // With no implementation, the lookup by type_info returns null while the template form throws.
    EXPECT_EQ(TReflectionUtils::GetImplementationType(typeid(IOrphan)), nullptr);
    EXPECT_THROW(TReflectionUtils::GetImplementationType<IOrphan>(), std::out_of_range);
}

TEST_F(Container, SingleImplementationCheckAndTypeChecks)
{
    // The message lists the implementers in registration order, each after a carriage return, not
    // a line feed.
    EXPECT_EQ(messageOf<ETarvikCoreException>([] { TReflectionUtils::CheckSingleImplementation<IDoubled>(); }),
              "Foram encontradas 2 classes que implementam a interface Test.Shapes.IDoubled: \r"
              "- Test.Shapes.TSquare\r- Test.Shapes.TColouredSquare");
    EXPECT_EQ(messageOf<ETarvikCoreException>([] { TReflectionUtils::CheckSingleImplementation<IOrphan>(); }),
              "Não foi encontrada uma classe que implemente a interface Test.Shapes.IOrphan.");
    EXPECT_NO_THROW(TReflectionUtils::CheckSingleImplementation<ICounter>());

    EXPECT_EQ(messageOf<ETarvikCoreException>([] { TReflectionUtils::CheckIsInterface<TSquare>(); }),
              "O tipo Test.Shapes.TSquare não é uma interface.");
    EXPECT_EQ(messageOf<ETarvikCoreException>([] { TReflectionUtils::CheckIsClass<IShape>(); }),
              "O tipo Test.Shapes.IShape não é uma classe.");
    EXPECT_EQ(messageOf<ETarvikCoreException>([] { TReflectionUtils::CheckIsClassOrInterface<int>(); }),
              "Generic Type T não é uma classe/interface!");
    EXPECT_EQ(TReflectionUtils::GetTypeName<IPolygon>(), "Test.Shapes.IPolygon");
    EXPECT_EQ(TReflectionUtils::GetTypeName<TColouredSquare>(), "Test.Shapes.TColouredSquare");

    // A failed check registers nothing.
    EXPECT_THROW(TContainerManager::RegisterType<IDoubled>(TRegistrationLifetimeType::rmDefault), ETarvikCoreException);
    // The check runs before the registration, so the global container must still know nothing of
    // IDoubled.
    EXPECT_FALSE(GlobalContainer().HasRegistration<IDoubled>());
}

TEST_F(Container, LifetimesOfRegisteredClasses)
{
    TContainer container;
    container.RegisterClass(*TClassRegistry::Find(typeid(TCounter)), TLifetime::Transient);
    // Both results are alive during the comparison, so a transient lifetime must show two
    // different addresses.
    EXPECT_NE(container.Resolve<ICounter>(), container.Resolve<ICounter>());

    // Registering the same class again replaces its earlier plain registration, which lets one
    // container go through the three lifetimes in turn.
    container.RegisterClass(*TClassRegistry::Find(typeid(TCounter)), TLifetime::Singleton);
    const auto single = container.Resolve<ICounter>();
    std::shared_ptr<ICounter> fromThread;
    std::thread([&] { fromThread = container.Resolve<ICounter>(); }).join();
    EXPECT_EQ(single, fromThread);
    EXPECT_EQ(single, container.Resolve<TCounter>()); // also by its class

    container.RegisterClass(*TClassRegistry::Find(typeid(TCounter)), TLifetime::PerThread);
    const auto mine = container.Resolve<ICounter>();
    EXPECT_EQ(mine, container.Resolve<ICounter>());
    // A weak pointer is needed here: a shared one would keep the other thread's instance alive and
    // hide whether the container let it go.
    std::weak_ptr<ICounter> other;
    std::thread([&] {
        auto instance = container.Resolve<ICounter>();
        EXPECT_EQ(instance, container.Resolve<ICounter>());
        EXPECT_NE(instance, mine);
        other = instance;
    }).join();
    // join() returns only after the thread's own storage has been destroyed, so the check cannot
    // run too early.
    EXPECT_TRUE(other.expired()); // released with its thread
}

TEST_F(Container, ResolvesThroughParentInterfacesAndWithArguments)
{
    TContainer container;
    // Only the class is registered, yet it resolves through IPolygon and that interface's parent
    // IShape.
    container.RegisterClass(*TClassRegistry::Find(typeid(TColouredSquare)), TLifetime::Transient);
    EXPECT_EQ(container.Resolve<IShape>()->Name(), "quadrado azul");
    EXPECT_EQ(container.Resolve<IPolygon>(QStringLiteral("verde"))->Name(), "quadrado verde");
    // An int does not match the declared QString constructor, so the request is refused with a
    // message naming the interface asked for.
    EXPECT_EQ(messageOf<ETarvikCoreException>([&] { container.Resolve<IPolygon>(42); }),
              "O tipo Test.Shapes.IPolygon não pode ser construído com os argumentos informados.");
    EXPECT_EQ(messageOf<ETarvikCoreException>([&] { container.Resolve<IOrphan>(); }),
              "O tipo Test.Shapes.IOrphan não está registrado no contêiner.");

    // The factory is never called, so its null result does not matter; the point is that an
    // interface without any implementing class can still be registered.
    container.RegisterFactory<IOrphan, int>([](int) { return std::shared_ptr<IOrphan>(); }, TLifetime::Transient);
    EXPECT_TRUE(container.HasRegistration<IOrphan>());
}

TEST_F(Container, DefaultRegistrationIsKeptAgainstLaterPlainOnes)
{
    TContainer container;
    // The last argument marks the registration as the default one. The plain TSquare that follows
    // does not displace it, so IShape still gives "quadrado azul"; only the second default
    // registration changes the answer to "quadrado".
    container.RegisterClass(*TClassRegistry::Find(typeid(TColouredSquare)), TLifetime::Transient, true);
    container.RegisterClass(*TClassRegistry::Find(typeid(TSquare)), TLifetime::Transient);
    EXPECT_EQ(container.Resolve<IShape>()->Name(), "quadrado azul");
    container.RegisterClass(*TClassRegistry::Find(typeid(TSquare)), TLifetime::Transient, true);
    EXPECT_EQ(container.Resolve<IShape>()->Name(), "quadrado");
    // A plain registration replaces a plain one.
    container.RegisterFactory<ICounter>([] { return std::make_shared<TCounter>(); }, TLifetime::Transient);
    container.RegisterClass(*TClassRegistry::Find(typeid(TCounter)), TLifetime::Singleton);
    // Two equal pointers show that the singleton registration took over, since the transient
    // factory would have built a new counter for each call.
    EXPECT_EQ(container.Resolve<ICounter>(), container.Resolve<ICounter>());
}

TEST_F(Container, RegisterTypeTwiceChecksAgainAndChangesNothing)
{
    TContainerManager::RegisterType<ICounter>(TRegistrationLifetimeType::rmSingleton);
    const auto first = GlobalContainer().Resolve<ICounter>();
    // Read after the first Resolve, so that the singleton's own construction is already part of
    // the baseline.
    const int made = TCounter::Made;
    TContainerManager::RegisterType<ICounter>(TRegistrationLifetimeType::rmDefault);
    // Asking for another lifetime the second time neither replaces the singleton nor builds
    // another counter.
    EXPECT_EQ(GlobalContainer().Resolve<ICounter>(), first);
    EXPECT_EQ(TCounter::Made, made);
    EXPECT_EQ(messageOf<ETarvikCoreException>(
                  [] { TContainerManager::RegisterType<TCounter>(TRegistrationLifetimeType::rmDefault); }),
              "O tipo Test.Shapes.TCounter não é uma interface.");
}
