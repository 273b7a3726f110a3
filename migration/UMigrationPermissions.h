#pragma once
// The permission rows that migrations write, in the layout the permission table has until the
// rows get their own id: (GRUPO, TIPO, ITEM, PERMISSOES, HASH), keyed by group, kind and item.
// Everything runs as plain SQL on the executor's connection, which is never closed here; the
// rows need no "#MIGRATE" login because no ORM event sees them.

#include "Tarvik.Persistence.Connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A key of a migration's list: granted to every group, or (false) to administrative ones only.
struct RPermissionKey {
    QString Key;
    bool AllGroups;
};

// One row granted to a single group.
struct RPermissionRow {
    QString Tipo;
    QString Item;
    QString Permissoes;
};

class TPermissionRows {
public:
    using TMessage = std::function<void(const QString &)>;

    // AGroupMessage: the text that opens a group's pass, followed directly by the group name.
    TPermissionRows(Tarvik::IDBConnectionPtr AConnection, TMessage AMessage,
                    QString AGroupMessage = QStringLiteral("Ajustando permissões do grupo "));

    // The salted MD5 of group, kind, item and permission text joined without separator.
    static QString HashPermissao(const QString &AGrupo, const QString &ATipo, const QString &AItem,
                                 const QString &APermissoes);

    bool GroupExists(const QString &AGrupo);

    // The grant of one row, inside the caller's transaction: the row is inserted when missing,
    // and gets the permission text and a fresh hash.
    void Grant(const QString &AGrupo, const QString &ATipo, const QString &AItem, const QString &APermissoes);

    // Rows for one group, each in a transaction of its own; nothing when the group is absent.
    void GrantToGroup(const QString &AGrupo, const std::vector<RPermissionRow> &ARows);

    // Every group gets every key ("T", "A") and nothing else: one transaction, rolled back and
    // raised again on failure. AKeys is asked only when there are groups.
    void RebuildForAllGroups(const std::function<QStringList()> &AKeys);

    // The grant of one row in the layout keyed by ID, inside the caller's transaction: the row is
    // inserted with the next ID when missing, and gets the hash over its ID, group and key.
    void GrantById(const QString &AGrupo, const QString &AItem);

    // Keys with their flags over every group: a group keeps an enabled row for a key when the
    // key is for all groups or the group is administrative (ADMINISTRATIVO other than "N"), and
    // has no row for it otherwise. Without the administrative column every group gets every key.
    // Works on either row layout (with or without ID). One transaction, rolled back and raised
    // again on failure.
    void AdjustKeys(const std::vector<RPermissionKey> &AKeys);

    // New hashes for every group and every user over the columns they have now.
    void RehashGroups();
    void RehashUsers();

private:
    QStringList Groups();

    Tarvik::IDBConnectionPtr FConnection;
    TMessage FMessage;
    QString FGroupMessage;
};
