#pragma once
// The one place where generators are made.

#include "Migration.Generator.h"

#include "Tarvik.Persistence.Connection.h"

class TGeneratorFactory {
public:
    // The generator for the configured database kind, working on that connection, with the
    // configuration set. For a Firebird kind the engine's version chooses the dialect: the
    // Firebird 3 generator from engine 3 on, the Firebird 2.5 one below it. PostgreSQL kinds and
    // an unknown kind are refused before anything is made.
    static IGeneratorPtr GetGenerator(const TConfigurePtr &AConfigure, const Tarvik::IDBConnectionPtr &AConnection);

    // The Firebird kind for an engine version text as TPersistenceUtils::getVersaoBanco gives it
    // ("Firebird 3.0.11"); anything unreadable counts as Firebird 3, the engine this system ships.
    static TDefine::Databases FirebirdKindOf(const QString &AEngineVersion);
};
