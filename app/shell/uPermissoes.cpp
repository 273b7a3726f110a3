/*
 * Loads the permission catalogue from a JSON resource into a tree of nodes and answers key lookups
 * by walking it. The default constructor takes the root from Catalogo, which parses the resource
 * and lets fromJson build the nodes recursively. The queries start at root(), the first entry, so
 * entries added after it are counted but not searched.
 */
#include "uPermissoes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Tarvik::RPermissionAttributes;

namespace {

const QString catalogoRecurso = QStringLiteral(":/security/permissoes.json");

// The first node with that name, in pre-order; null when none has it.
const RPermissionAttributes *findNode(const RPermissionAttributes &ANode, const QString &AKey)
{
    if (ANode.Name == AKey)
        return &ANode;
    for (const RPermissionAttributes &child : ANode.Permissions)
        if (const RPermissionAttributes *found = findNode(child, AKey))
            return found;
    return nullptr;
}

void appendNames(const RPermissionAttributes &ANode, QStringList &ANames)
{
    ANames << ANode.Name;
    for (const RPermissionAttributes &child : ANode.Permissions)
        appendNames(child, ANames);
}

RPermissionAttributes fromJson(const QJsonObject &AObject)
{
    const QString name = AObject.value(QLatin1String("Name")).toString();
    // A missing or non-text "Name" reads as empty, and a child that is not an object is read as an
    // empty one. Both end here, so one bad node rejects the whole catalogue.
    if (name.isEmpty())
        throw Tarvik::ETarvikCoreException(
            QStringLiteral("O catálogo de permissões tem um item sem nome: não pode ser carregado."));
    // The children are built first because Create takes them complete; a node without
    // "Permissions" yields an empty array, which ends the recursion.
    std::vector<RPermissionAttributes> children;
    for (const QJsonValue &child : AObject.value(QLatin1String("Permissions")).toArray())
        children.push_back(fromJson(child.toObject()));
    return RPermissionAttributes::Create(name, AObject.value(QLatin1String("Description")).toString(), children);
}

} // namespace

TPermissionTree::TPermissionTree() { Add(QStringLiteral("KLV"), Catalogo()); }

TPermissionTree::TPermissionTree(TEntries AEntries)
    : FEntries(std::move(AEntries))
{
}

void TPermissionTree::Add(const QString &AKey, const RPermissionAttributes &AValue) { FEntries.emplace_back(AKey, AValue); }

std::pair<QString, RPermissionAttributes> TPermissionTree::First() const
{
    root(); // raises for an empty tree
    return FEntries.front();
}

const RPermissionAttributes &TPermissionTree::root() const
{
    if (FEntries.empty())
        throw Tarvik::EInvalidOpException(QStringLiteral("A árvore de permissões está vazia."));
    return FEntries.front().second;
}

bool TPermissionTree::ContainsPermission(const QString &AKey) const { return findNode(root(), AKey) != nullptr; }

QString TPermissionTree::GetPermissionDescription(const QString &AKey) const
{
    // An unknown key gives an empty string, as does a node with an empty description;
    // ContainsPermission tells the two apart.
    const RPermissionAttributes *node = findNode(root(), AKey);
    return node ? node->Description : QString();
}

QStringList TPermissionTree::GetPermissionNames() const
{
    // Pre-order: a parent's name comes before its children's, and a repeated name stays repeated.
    QStringList names;
    appendNames(root(), names);
    return names;
}

RPermissionAttributes TPermissionTree::Catalogo()
{
    QFile file(catalogoRecurso);
    if (!file.open(QIODevice::ReadOnly))
        throw Tarvik::ETarvikCoreException(QStringLiteral("O catálogo de permissões não foi encontrado."));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Refuses both text that fails to parse, which gives a null document, and valid JSON whose top
    // level is an array.
    if (!document.isObject())
        throw Tarvik::ETarvikCoreException(
            QStringLiteral("O catálogo de permissões não pode ser lido: %1.").arg(error.errorString()));
    return fromJson(document.object());
}
