/*
 * Declares an exception hierarchy whose classes describe themselves through virtual methods, so a
 * handler can catch EBaseException and decide on logging without knowing the concrete class. Some
 * classes are written out and others come from a macro that overrides all four methods at once.
 * Classes that leave LoggingLevel undefined serve only as bases.
 */
#pragma once
// The shell's exceptions. Each says whether the exception handler logs it (information or
// error event) and under which type and subtype.

#include "Tarvik.Exceptions.h"

enum class TLoggingLevel { logNone, logInfo, logError };

class EBaseException : public Tarvik::EBusinessException {
public:
    using Tarvik::EBusinessException::EBusinessException;
    // Each class repeats this override with its own name; without it the parent's name would be
    // reported.
    QString ClassName() const override { return QStringLiteral("EBaseException"); }
    // Pure virtual, so a class cannot be thrown until it or a parent has chosen a level.
    virtual TLoggingLevel LoggingLevel() const = 0;
    // Type and subtype stay empty unless a subclass fills them.
    virtual QString Tipo() const { return {}; }
    virtual QString Subtipo() const { return {}; }
};

// An exception class with its name, log level and, where it has them, type and subtype.
#define SHELL_EXCEPTION(Name, Base, Level, TipoText, SubtipoText)                          \
    class Name : public Base {                                                             \
    public:                                                                                \
        using Base::Base;                                                                  \
        QString ClassName() const override { return QStringLiteral(#Name); }               \
        TLoggingLevel LoggingLevel() const override { return TLoggingLevel::Level; }       \
        QString Tipo() const override { return QStringLiteral(TipoText); }                 \
        QString Subtipo() const override { return QStringLiteral(SubtipoText); }           \
    };

// The macro inherits the base's constructors, so these take the same arguments as their base. A
// base must be declared before the classes built on it.
SHELL_EXCEPTION(EConnection, EBaseException, logNone, "", "")
SHELL_EXCEPTION(EDatabaseException, EBaseException, logNone, "", "")
SHELL_EXCEPTION(EFirebirdServerNotFound, EDatabaseException, logNone, "", "")
SHELL_EXCEPTION(EFirebirdServerNotStarted, EDatabaseException, logNone, "", "")
SHELL_EXCEPTION(EDatabaseConfigFileNotExists, EDatabaseException, logNone, "", "")
SHELL_EXCEPTION(EMigrationException, EBaseException, logNone, "", "")
SHELL_EXCEPTION(EMigrationInProgress, EMigrationException, logNone, "", "")

class EAccesControlException : public EBaseException {
public:
    using EBaseException::EBaseException;
    // Still abstract, as it sets no level; EPermissionDenied supplies one.
    QString ClassName() const override { return QStringLiteral("EAccesControlException"); }
};

class EPermissionDenied : public EAccesControlException {
public:
    // "Você não tem permissão para executar essa ação!\rIdentificador: <Id>\rItem: <Item>"
    EPermissionDenied(const QString &Id, const QString &Item);
    QString ClassName() const override { return QStringLiteral("EPermissionDenied"); }
    TLoggingLevel LoggingLevel() const override { return TLoggingLevel::logInfo; }
    QString Tipo() const override { return QStringLiteral("PERMISSAO"); }
    QString Subtipo() const override { return QStringLiteral("NEGADA"); }
};

class ELoginException : public EBaseException {
public:
    // "Usuário: <AUsuario>. <Msg>"; the name is shown as typed.
    ELoginException(const QString &AUsuario, const QString &Msg);
    QString ClassName() const override { return QStringLiteral("ELoginException"); }
    // Shared by the login exceptions below; this class sets no level and cannot be thrown itself.
    QString Tipo() const override { return QStringLiteral("LOGIN"); }
};

class EInvalidUserOrPassword : public ELoginException {
public:
    // The login followed by "Usuário/senha inválido!".
    explicit EInvalidUserOrPassword(const QString &AUsuario);
    QString ClassName() const override { return QStringLiteral("EInvalidUserOrPassword"); }
    TLoggingLevel LoggingLevel() const override { return TLoggingLevel::logInfo; }
    // The type "LOGIN" comes from ELoginException, so only the subtype is given.
    QString Subtipo() const override { return QStringLiteral("USUARIO/SENHA"); }
};
// The macro always overrides Tipo, so "LOGIN" has to be repeated; an empty text would hide the
// inherited one. The constructor is ELoginException's: user name, then message.
SHELL_EXCEPTION(EInvalidUserHash, ELoginException, logError, "LOGIN", "HASH")
SHELL_EXCEPTION(EUserNotHaveGroup, ELoginException, logInfo, "LOGIN", "GRUPO")
SHELL_EXCEPTION(EInativeUser, ELoginException, logInfo, "LOGIN", "INATIVO")

#undef SHELL_EXCEPTION
