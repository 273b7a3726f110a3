#pragma once
// Access control of the desktop (model "Security"): users, groups and the permission keys granted
// to groups; TUsuarioProxyLogin is the login's narrow view of the users table and belongs to no
// model. Every row carries in HASH the integrity digest that its writer computes.

#include "Tarvik.Persistence.Mapping.h"
#include "Tarvik.Security.Interfaces.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TUsuario : public Tarvik::TEntity, public Tarvik::IUser {
    QString Usuario; // login name
    QString Email; // e-mail address
    QString Fone; // telephone number
    QString Nome; // full name
    QString Senha; // stored digest of the password (Tarvik::TPasswordDigest)
    QString Grupos; // the user's access-group codes separated by "|"
    QString Situacao; // "A" active, "I" inactive
    QString ProximoAcesso; // "S" when the user must change the password at the next login, else "N"
    QString AlterarSenha; // "S" when the user may change the own password, else "N"
    QString Perfil; // profile text of the user; the desktop neither reads nor writes it
    QString Hash; // integrity digest of the row (32 characters)

    // The group codes of a GRUPOS text: split at each "|", blanks skipped ("ADMIN" and "ADMIN|"
    // name the same single group).
    static QStringList CodigosGrupos(const QString &grupos);
    QStringList CodigosGrupos() const { return CodigosGrupos(Grupos); }

    QString getUsuario() const override { return Usuario; }
    QString getEmail() const override { return Email; }
    QString getFone() const override { return Fone; }
    QString getSenha() const override { return Senha; }
    QString getNome() const override { return Nome; }
    QString getHash() const override { return Hash; }
    QString getGrupos() const override { return Grupos; }
    QString getSituacao() const override { return Situacao; }
    QString getProximoAcesso() const override { return ProximoAcesso; }
    QString getAlterarSenha() const override { return AlterarSenha; }
    void setUsuario(const QString &Value) override { Usuario = Value; }
    void setEmail(const QString &Value) override { Email = Value; }
    void setFone(const QString &Value) override { Fone = Value; }
    void setSenha(const QString &Value) override { Senha = Value; }
    void setNome(const QString &Value) override { Nome = Value; }
    void setHash(const QString &Value) override { Hash = Value; }
    void setGrupos(const QString &Value) override { Grupos = Value; }
    void setSituacao(const QString &Value) override { Situacao = Value; }
    void setProximoAcesso(const QString &Value) override { ProximoAcesso = Value; }
    void setAlterarSenha(const QString &Value) override { AlterarSenha = Value; }

    static void Map(Tarvik::TEntityMap<TUsuario> &m);
};

struct TUsuarioProxyLogin : public Tarvik::TEntity, public Tarvik::IUserLogin {
    QString Usuario; // login name
    QString Senha; // digest of the password
    QString Nome; // full name
    QString Hash; // integrity digest of the row

    QString getUsuario() const override { return Usuario; }
    QString getSenha() const override { return Senha; }
    QString getNome() const override { return Nome; }
    QString getHash() const override { return Hash; }
    void setUsuario(const QString &Value) override { Usuario = Value; }
    void setSenha(const QString &Value) override { Senha = Value; }
    void setNome(const QString &Value) override { Nome = Value; }
    void setHash(const QString &Value) override { Hash = Value; }

    static void Map(Tarvik::TEntityMap<TUsuarioProxyLogin> &m);
};

struct TGrupo : public Tarvik::TEntity {
    QString Grupo; // group code
    QString Nome; // group name
    QString Administrativo; // "S" for an administrative group, else "N"
    QString Hash; // integrity digest of the row (32 characters)

    static void Map(Tarvik::TEntityMap<TGrupo> &m);
};

struct TPermissao : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    QString Item; // permission key granted to the group (for instance "TAB_REC_INS")
    QString Grupo; // group code (TB_ACESSO_GRUPOS.GRUPO)
    QString Hash; // integrity digest of the row (32 characters)

    static void Map(Tarvik::TEntityMap<TPermissao> &m);
};

// Registers TUsuario, TGrupo and TPermissao (model "Security") and TUsuarioProxyLogin.
void RegisterSecurityEntities();
