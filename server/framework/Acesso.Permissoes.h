#pragma once
// Permission catalogues: trees of permission keys with their descriptions. A key is a whole
// string held by its node. TAcessoPermissao is the access-control module's own catalogue (root
// "acesso"), TKlvPermissao this tax system's (root "klv"); both are built whole by their
// constructors from one outline each, entered once as data.

#include "Tarvik.XData.Json.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Tarvik::Acesso {

class TPermissao {
public:
    explicit TPermissao(bool AOwnsObjects);
    virtual ~TPermissao() = default;

    const QString &Permissao() const { return FPermissao; }
    void SetPermissao(const QString &AValue) { FPermissao = AValue; }
    const QString &Descricao() const { return FDescricao; }
    void SetDescricao(const QString &AValue) { FDescricao = AValue; }
    bool Selecionado() const { return FSelecionado; }
    void SetSelecionado(bool AValue) { FSelecionado = AValue; }
    // The children, in order. Nodes are shared: one lives while any holder keeps it.
    std::vector<std::shared_ptr<TPermissao>> &Permissoes() { return FPermissoes; }
    const std::vector<std::shared_ptr<TPermissao>> &Permissoes() const { return FPermissoes; }
    bool OwnsObjects() const { return FOwnsObjects; }

    // A new node, attached nowhere, with this node's OwnsObjects; the given children appended.
    std::shared_ptr<TPermissao> Add(const QString &APermissao, const QString &ADescricao,
                                    const std::vector<std::shared_ptr<TPermissao>> &APermissoes = {}) const;
    // Searches depth first, this node first; keys compare exactly.
    bool Exists(const QString &APermissao) const;
    TPermissao *GetPermission(const QString &APermissao);
    // Empty text for an absent key.
    QString Description(const QString &APermissao) const;
    // Marks the node with the key; an absent key changes nothing.
    void Selecionar(const QString &APermissao);
    // Every key of the subtree, this node's first (pre-order).
    QStringList getAllPermissions() const;

    // {"Permissao", "Descricao", "Selecionado", "Permissoes": [...], "OwnsObjects"}
    TJsonText ToJson() const;

protected:
    // Builds the tree below this node from an outline: one node per line, "key<TAB>description",
    // each leading blank one level deeper.
    void AddOutline(const QString &AOutline);

private:
    const TPermissao *Find(const QString &APermissao) const;

    QString FPermissao;
    QString FDescricao;
    bool FSelecionado = false;
    std::vector<std::shared_ptr<TPermissao>> FPermissoes;
    bool FOwnsObjects;
};

class TAcessoPermissao : public TPermissao {
public:
    explicit TAcessoPermissao(bool AOwnsObjects);
};

class TKlvPermissao : public TPermissao {
public:
    explicit TKlvPermissao(bool AOwnsObjects);
};

} // namespace Tarvik::Acesso
