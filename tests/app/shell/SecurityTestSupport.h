#pragma once
// The desktop database with the access control registered: a fresh user manager per test, the
// login's screens recorded, and helpers that write users, groups and permission rows the way the
// program does (with their row hashes).

#include "ShellTestSupport.h"

#include "Tarvik.Security.Interfaces.h"

#include <utility>
#include <vector>

class SecurityDatabaseTest : public ShellDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<Tarvik::IAccessControl> AccessControl();
    std::shared_ptr<Tarvik::IUserManager> UserManager();

    // A group row with its hash.
    void InsertGrupo(const QString &grupo, const QString &administrativo = QStringLiteral("N"));
    // A user row: the password's stored form (or the given SENHA text when legacy is true), the
    // other columns as given, and its hash.
    void InsertUsuario(const QString &usuario, const QString &senha, const QString &grupos,
                       const QString &situacao = QStringLiteral("A"), const QString &proximoAcesso = QStringLiteral("N"),
                       bool legacy = false);
    // A permission row with its hash; answers its id.
    int InsertPermissao(const QString &grupo, const QString &item);
    // Sets the schema version and the updating flag of the VERSION table.
    void SetVersion(int version, bool updating = false);
    int CountLog(const QString &tipo, const QString &subtipo);

    // What the login opened: the wizard's versions, update forms, change-password dialogs.
    std::vector<std::pair<int, int>> Wizards;
    int UpdateForms = 0;
    int PasswordDialogs = 0;
    bool PasswordDialogResult = false;
};
