/*
 * Builds the set of entity descriptors that an explorer works with, and keeps the process-wide
 * explorers. A constructor gathers descriptors, from declared model lists, from a sweep of
 * TEntityCatalog and from single classes, and Build adds the bases, removes duplicates and checks
 * that every reference stays inside the set. The lookups then read what Build left in FDescriptors
 * and FByType. The default explorer and those built per model live in one registry, whose two
 * mutexes must not be taken in the reverse of the order ForModel uses.
 */
#include "Tarvik.Persistence.Explorer.h"

#include "Tarvik.Persistence.Exceptions.h"

#include <QHash>

namespace Tarvik {

namespace {

struct TExplorerRegistry {
    std::mutex Mutex;
    std::shared_ptr<TMappingExplorer> Default;
    QHash<QString, std::shared_ptr<TMappingExplorer>> ByModel;
    // Models whose classes are declared by list (RegisterModelClasses), by upper-case name;
    // guarded apart, since ForModel builds explorers while holding Mutex.
    std::mutex ModelClassesMutex;
    QHash<QString, std::vector<const TEntityDescriptor *>> ModelClasses;
};

TExplorerRegistry &explorerRegistry()
{
    // Created on first use, so registration from another static initializer finds it ready.
    static TExplorerRegistry data;
    return data;
}

} // namespace

// Without a name the explorer is called after its models: {"A", "B"} gives "A,B", which then shows
// in the error texts.
TMappingExplorer::TMappingExplorer(const QStringList &models, const std::vector<const TEntityDescriptor *> &classes,
                                   const QString &name)
    : FName(name.isEmpty() ? models.join(QLatin1Char(',')) : name)
{
    std::vector<const TEntityDescriptor *> all;
    QStringList swept;
    {
        TExplorerRegistry &data = explorerRegistry();
        std::lock_guard lock(data.ModelClassesMutex);
        for (const QString &model : models) {
            const auto declared = data.ModelClasses.constFind(model.toUpper());
            // A declared list replaces the catalog sweep for its model; only models without one
            // are swept.
            if (declared == data.ModelClasses.constEnd())
                swept << model;
            else
                all.insert(all.end(), declared->begin(), declared->end());
        }
    }
    for (const TEntityDescriptor *descriptor : TEntityCatalog::All())
        for (const QString &model : swept)
            if (descriptor->InModel(model)) {
                all.push_back(descriptor);
                // One matching model is enough; a class that belongs to two swept models is taken
                // once.
                break;
            }
    all.insert(all.end(), classes.begin(), classes.end());
    Build(all);
}

TMappingExplorer::TMappingExplorer(const std::vector<const TEntityDescriptor *> &classes, const QString &name)
    : FName(name)
{
    Build(classes);
}

void TMappingExplorer::Build(const std::vector<const TEntityDescriptor *> &classes)
{
    // A derived class brings its bases along: its rows are partly theirs.
    for (const TEntityDescriptor *descriptor : classes)
        for (const TEntityDescriptor *base = descriptor->Base; base; base = base->Base)
            if (FByType.emplace(base->Type, base).second)
                FDescriptors.push_back(base);
    // The bases went in first, so emplace skips a listed class that is already there. With C
    // derived from B derived from A, the list {C} gives the order B, A, C.
    for (const TEntityDescriptor *descriptor : classes)
        if (FByType.emplace(descriptor->Type, descriptor).second)
            FDescriptors.push_back(descriptor);
    // Checked only now that FByType is complete, so the order in which classes were listed does
    // not matter.
    for (const TEntityDescriptor *descriptor : FDescriptors) {
        TEntityCatalog::Resolve(*descriptor);
        auto require = [&](std::type_index type, const QString &member) {
            if (Find(type))
                return;
            // The whole catalog is asked only to name the missing class in the message; finding it
            // there does not satisfy the check.
            const TEntityDescriptor *target = TEntityCatalog::Find(type);
            throw ETarvikPersistenceException(
                QStringLiteral("Mapeamento de %1: a classe %2, referida por \"%3\", não está no explorer %4.")
                    .arg(descriptor->QualifiedClassName(),
                         target ? target->QualifiedClassName() : QString::fromUtf8(type.name()), member, FName));
        };
        for (const TAssociationInfo &association : descriptor->Associations)
            require(association.TargetType, association.Member);
        for (const TListInfo &list : descriptor->Lists)
            require(list.ItemType, list.Member);
    }
}

std::shared_ptr<TMappingExplorer> TMappingExplorer::Default()
{
    TExplorerRegistry &data = explorerRegistry();
    std::lock_guard lock(data.Mutex);
    if (!data.Default)
        throw ETarvikPersistenceException(QStringLiteral("Nenhum mapeamento padrão foi definido."));
    return data.Default;
}

void TMappingExplorer::SetDefault(std::shared_ptr<TMappingExplorer> explorer)
{
    TExplorerRegistry &data = explorerRegistry();
    std::lock_guard lock(data.Mutex);
    data.Default = std::move(explorer);
}

std::shared_ptr<TMappingExplorer> TMappingExplorer::ForModel(const QString &model)
{
    // Answered before the lock is taken, because Default() locks the same non-recursive mutex.
    if (model.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0)
        return Default();
    TExplorerRegistry &data = explorerRegistry();
    std::lock_guard lock(data.Mutex);
    // Creates an empty entry when there is none. If the constructor throws, the entry stays null
    // and the next request tries again.
    std::shared_ptr<TMappingExplorer> &explorer = data.ByModel[model.toUpper()];
    if (!explorer)
        explorer = std::make_shared<TMappingExplorer>(QStringList{model});
    return explorer;
}

void TMappingExplorer::RegisterModelClasses(const QString &model, std::vector<const TEntityDescriptor *> classes)
{
    TExplorerRegistry &data = explorerRegistry();
    {
        std::lock_guard lock(data.ModelClassesMutex);
        data.ModelClasses.insert(model.toUpper(), std::move(classes));
    }
    // The first lock is already released here. Holding both would reverse the order of ForModel
    // and could deadlock.
    std::lock_guard lock(data.Mutex);
    // The next ForModel builds a new explorer with no event subscribers; holders of the old one
    // keep it as it was.
    data.ByModel.remove(model.toUpper());
}

const TEntityDescriptor *TMappingExplorer::Find(std::type_index type) const
{
    // Matches the exact type only: a subclass that is not in the set is not resolved to its base.
    auto it = FByType.find(type);
    return it == FByType.end() ? nullptr : it->second;
}

const TEntityDescriptor &TMappingExplorer::Descriptor(std::type_index type) const
{
    if (const TEntityDescriptor *descriptor = Find(type))
        return *descriptor;
    const TEntityDescriptor *known = TEntityCatalog::Find(type);
    const QString className = known ? known->ClassName : QString::fromUtf8(type.name());
    throw ETarvikPersistenceException(QStringLiteral("Classe %1 não mapeada no explorer %2").arg(className, FName));
}

const TEntityDescriptor *TMappingExplorer::FindByClassName(const QString &className) const
{
    // The first match in FDescriptors order wins when two classes share a name.
    for (const TEntityDescriptor *descriptor : FDescriptors)
        if (descriptor->ClassName.compare(className, Qt::CaseInsensitive) == 0)
            return descriptor;
    return nullptr;
}

std::vector<const TEntityDescriptor *> TMappingExplorer::FindByTable(const QString &table) const
{
    // Several classes may map to one table, so all matches are returned, whether the caller gave
    // the plain or the qualified name.
    std::vector<const TEntityDescriptor *> found;
    for (const TEntityDescriptor *descriptor : FDescriptors)
        if (descriptor->Table.compare(table, Qt::CaseInsensitive) == 0 ||
            descriptor->QualifiedTable().compare(table, Qt::CaseInsensitive) == 0)
            found.push_back(descriptor);
    return found;
}

} // namespace Tarvik
