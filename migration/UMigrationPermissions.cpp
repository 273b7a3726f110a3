/*
 * Writes the rows of the access tables during migrations and keeps the stored hash of each row in
 * step with its contents. Permission rows come in two layouts, one keyed by group, type and item,
 * the other by ID; AdjustKeys asks the catalogue which one stands and picks the matching way to
 * grant or delete. The rebuild and the direct grants use the older layout only. Group and user
 * rehashing likewise adapts to columns that are not there yet. Bulk work reads its groups or users
 * first and then writes inside a transaction, reporting progress through the message callback.
 */
#include "UMigrationPermissions.h"

#include "UMigrationSupport.h"

#include "Tarvik.Security.Hash.h"
#include "Tarvik.Utils.Encryption.h"

#include <utility>

namespace {


bool HasColumn(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &AColumn)
{
    return QueryScalar(AConnection,
                       QStringLiteral("SELECT FIRST 1 1 FROM RDB$RELATION_FIELDS "
                                      "WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :CAMPO"),
                       {{QStringLiteral("TABELA"), ATable}, {QStringLiteral("CAMPO"), AColumn}})
        .isValid();
}

// The column in a select list, or an empty text where the table has no such column yet.
QString ColumnOrEmpty(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &AColumn)
{
    // An absent column becomes the literal '' so that the select list keeps its length and later
    // fields their positions; NULL is read as '' too.
    return HasColumn(AConnection, ATable, AColumn) ? QStringLiteral("COALESCE(%1, '')").arg(AColumn)
                                                   : QStringLiteral("''");
}

} // namespace

// AGroupMessage is a prefix: the group's name is appended to it for each progress message.
TPermissionRows::TPermissionRows(Tarvik::IDBConnectionPtr AConnection, TMessage AMessage, QString AGroupMessage)
    : FConnection(std::move(AConnection)), FMessage(std::move(AMessage)), FGroupMessage(std::move(AGroupMessage))
{
}

// The hash covers the four texts joined in this order, so a change to any of them calls for a new
// hash; Grant writes both in one statement.
QString TPermissionRows::HashPermissao(const QString &AGrupo, const QString &ATipo, const QString &AItem,
                                       const QString &APermissoes)
{
    return Tarvik::TEncryptionUtils::Md5_CHAVE_PRIVADA(AGrupo + ATipo + AItem + APermissoes);
}

bool TPermissionRows::GroupExists(const QString &AGrupo)
{
    return QueryScalar(FConnection, QStringLiteral("SELECT 1 FROM TB_ACESSO_GRUPOS WHERE GRUPO = :GRUPO"),
                       {{QStringLiteral("GRUPO"), AGrupo}})
        .isValid();
}

QStringList TPermissionRows::Groups()
{
    QStringList groups;
    for (const QVariantList &row : QueryRows(FConnection, QStringLiteral("SELECT GRUPO FROM TB_ACESSO_GRUPOS ORDER BY GRUPO")))
        groups << row[0].toString();
    return groups;
}

// Inserts or updates, so granting the same key twice leaves one row with the latest permissions.
// It opens no transaction itself; its callers here do. It needs the layout that has TIPO and
// PERMISSOES.
void TPermissionRows::Grant(const QString &AGrupo, const QString &ATipo, const QString &AItem, const QString &APermissoes)
{
    const TSqlParams key{{QStringLiteral("GRUPO"), AGrupo}, {QStringLiteral("TIPO"), ATipo}, {QStringLiteral("ITEM"), AItem}};
    TSqlParams values = key;
    values.emplace_back(QStringLiteral("PERMISSOES"), APermissoes);
    values.emplace_back(QStringLiteral("HASH"), HashPermissao(AGrupo, ATipo, AItem, APermissoes));
    const bool exists =
        QueryScalar(FConnection,
                    QStringLiteral("SELECT 1 FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :GRUPO AND TIPO = :TIPO AND ITEM = :ITEM"),
                    key)
            .isValid();
    // Both statements name the same five parameters, so one list serves either.
    ExecuteSql(FConnection,
               exists ? QStringLiteral("UPDATE TB_ACESSO_PERMISSOES SET PERMISSOES = :PERMISSOES, HASH = :HASH "
                                       "WHERE GRUPO = :GRUPO AND TIPO = :TIPO AND ITEM = :ITEM")
                      : QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (GRUPO, TIPO, ITEM, PERMISSOES, HASH) "
                                       "VALUES (:GRUPO, :TIPO, :ITEM, :PERMISSOES, :HASH)"),
               values);
}

void TPermissionRows::GrantToGroup(const QString &AGrupo, const std::vector<RPermissionRow> &ARows)
{
    // A group that is not in the database is skipped without an error.
    if (!GroupExists(AGrupo))
        return;
    // Each row has its own transaction, so a failure does not undo the rows granted before it.
    for (const RPermissionRow &row : ARows)
        RunInTransaction(FConnection, [&] { Grant(AGrupo, row.Tipo, row.Item, row.Permissoes); });
}

void TPermissionRows::RebuildForAllGroups(const std::function<QStringList()> &AKeys)
{
    FMessage(QStringLiteral("Ajustando permissões..."));
    const QStringList groups = Groups();
    // The key list is asked for only when some group will receive it, and before the transaction
    // opens.
    const QStringList keys = groups.isEmpty() ? QStringList() : AKeys();
    // The old rows go in the same transaction as the new ones, so a failure keeps them.
    RunInTransaction(FConnection, [&] {
        // Runs even when there are no groups, which leaves the table empty.
        ExecuteSql(FConnection, QStringLiteral("DELETE FROM TB_ACESSO_PERMISSOES"));
        for (const QString &group : groups) {
            FMessage(FGroupMessage + group);
            for (const QString &key : keys)
                Grant(group, QStringLiteral("T"), key, QStringLiteral("A"));
        }
    });
}

// Makes sure the row exists and then refreshes its hash, for an old row as well as a new one.
// Calling it again keeps the row's ID.
void TPermissionRows::GrantById(const QString &AGrupo, const QString &AItem)
{
    const TSqlParams key{{QStringLiteral("GRUPO"), AGrupo}, {QStringLiteral("ITEM"), AItem}};
    QVariant id = QueryScalar(FConnection, QStringLiteral("SELECT ID FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :GRUPO AND ITEM = :ITEM"), key);
    if (!id.isValid()) {
        // The ID is drawn before the insert because the hash is computed from it; the generator
        // moves on by one only when a row is missing.
        id = QueryScalar(FConnection, QStringLiteral("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE"));
        // The empty hash stands only until the update just below.
        ExecuteSql(FConnection, QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (:ID, :GRUPO, :ITEM, '')"),
                   {{QStringLiteral("ID"), id}, key[0], key[1]});
    }
    ExecuteSql(FConnection, QStringLiteral("UPDATE TB_ACESSO_PERMISSOES SET HASH = :HASH WHERE ID = :ID"),
               {{QStringLiteral("HASH"), Tarvik::TSecurityHash::CalcularHashPermissao(id.toInt(), AGrupo, AItem)},
                {QStringLiteral("ID"), id}});
}

// Brings the given keys, and no others, to their proper state in every group. An administrative
// group gets each key; any other group gets those marked AllGroups and loses the rest. For
// example, with ADMINISTRATIVO = 'N', a key without AllGroups has its row deleted, while one with
// it is granted.
void TPermissionRows::AdjustKeys(const std::vector<RPermissionKey> &AKeys)
{
    FMessage(QStringLiteral("Ajustando permissões..."));
    // From the layout keyed by ID on, a row is (ID, GRUPO, ITEM, HASH) and its hash covers the ID.
    const bool byId = HasColumn(FConnection, QStringLiteral("TB_ACESSO_PERMISSOES"), QStringLiteral("ID"));
    const bool withAdministrative = HasColumn(FConnection, QStringLiteral("TB_ACESSO_GRUPOS"), QStringLiteral("ADMINISTRATIVO"));
    // Without the ADMINISTRATIVO column the query supplies 'S', so every group is treated as
    // administrative.
    const std::vector<QVariantList> groups =
        QueryRows(FConnection, withAdministrative
                                   ? QStringLiteral("SELECT GRUPO, ADMINISTRATIVO FROM TB_ACESSO_GRUPOS ORDER BY GRUPO")
                                   : QStringLiteral("SELECT GRUPO, 'S' FROM TB_ACESSO_GRUPOS ORDER BY GRUPO"));
    // One transaction spans all groups and keys, unlike the row by row grants of GrantToGroup.
    RunInTransaction(FConnection, [&] {
        for (const QVariantList &group : groups) {
            const QString name = group[0].toString();
            // Anything but 'N' counts as administrative, NULL included, since it reads as an empty
            // text.
            const bool administrative = group[1].toString() != QStringLiteral("N");
            FMessage(FGroupMessage + name);
            for (const RPermissionKey &key : AKeys) {
                if ((administrative || key.AllGroups) && byId)
                    GrantById(name, key.Key);
                else if (administrative || key.AllGroups)
                    Grant(name, QStringLiteral("T"), key.Key, QStringLiteral("A"));
                else
                    ExecuteSql(FConnection,
                               byId ? QStringLiteral("DELETE FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :GRUPO AND ITEM = :ITEM")
                                    : QStringLiteral("DELETE FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :GRUPO AND TIPO = 'T' AND ITEM = :ITEM"),
                               {{QStringLiteral("GRUPO"), name}, {QStringLiteral("ITEM"), key.Key}});
            }
        }
    });
}

// Recomputes each group's hash from its key, name and administrative mark as they stand now, so it
// has to run after the changes to those values that it should cover.
void TPermissionRows::RehashGroups()
{
    FMessage(QStringLiteral("Processando grupos de acesso..."));
    // Before the column exists the mark enters the hash as an empty text.
    const QString administrative = ColumnOrEmpty(FConnection, QStringLiteral("TB_ACESSO_GRUPOS"), QStringLiteral("ADMINISTRATIVO"));
    const std::vector<QVariantList> groups = QueryRows(
        FConnection, QStringLiteral("SELECT GRUPO, NOME, %1 FROM TB_ACESSO_GRUPOS ORDER BY GRUPO").arg(administrative));
    RunInTransaction(FConnection, [&] {
        for (const QVariantList &group : groups) {
            FMessage(QStringLiteral("Processando grupo ") + group[0].toString());
            ExecuteSql(FConnection, QStringLiteral("UPDATE TB_ACESSO_GRUPOS SET HASH = :HASH WHERE GRUPO = :GRUPO"),
                       {{QStringLiteral("HASH"), Tarvik::TSecurityHash::CalcularHashGrupo(group[0].toString(), group[1].toString(),
                                                                                         group[2].toString())},
                        {QStringLiteral("GRUPO"), group[0]}});
        }
    });
}

void TPermissionRows::RehashUsers()
{
    FMessage(QStringLiteral("Processando usuários..."));
    const QString table = QStringLiteral("TB_ACESSO_USUARIOS");
    // These two are selected by name without a fallback, so the table must have them; the six
    // below may be absent.
    QStringList columns{QStringLiteral("USUARIO"), QStringLiteral("SENHA")};
    for (const char *column : {"EMAIL", "FONE", "GRUPOS", "SITUACAO", "PROXIMO_ACESSO", "ALTERAR_SENHA"})
        columns << ColumnOrEmpty(FConnection, table, QString::fromLatin1(column));
    const std::vector<QVariantList> users = QueryRows(
        FConnection, QStringLiteral("SELECT %1 FROM TB_ACESSO_USUARIOS ORDER BY USUARIO").arg(columns.join(QStringLiteral(", "))));
    RunInTransaction(FConnection, [&] {
        for (const QVariantList &user : users) {
            FMessage(QStringLiteral("Processando usuário ") + user[0].toString());
            // The hash structure takes its fields in another order than the query: the password,
            // selected at index 1, goes fourth, after e-mail (2) and phone (3). A change to the
            // column list must be matched here. The password is passed on just as it is stored.
            Tarvik::RUsuarioHash values{user[0].toString(), user[2].toString(), user[3].toString(), user[1].toString(),
                                        user[4].toString(), user[5].toString(), user[6].toString(), user[7].toString()};
            ExecuteSql(FConnection, QStringLiteral("UPDATE TB_ACESSO_USUARIOS SET HASH = :HASH WHERE USUARIO = :USUARIO"),
                       {{QStringLiteral("HASH"), Tarvik::TSecurityHash::CalcularHashUsuario(values)},
                        {QStringLiteral("USUARIO"), user[0]}});
        }
    });
}
