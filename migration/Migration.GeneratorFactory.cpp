/*
 * Builds the generator that fits the connected server and returns it with its settings already
 * attached. For either Firebird setting the engine's own version text decides the class, so a
 * configured 2.5 on a version 3 server still gets the Firebird 3 generator. Other settings raise
 * an exception before anything is built.
 */
#include "Migration.GeneratorFactory.h"

#include "Migration.Firebird3Generator.h"
#include "Migration.FirebirdGenerator.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"

#include <QRegularExpression>

TDefine::Databases TGeneratorFactory::FirebirdKindOf(const QString &AEngineVersion)
{
    static const QRegularExpression version(QStringLiteral("^Firebird (\\d+)\\."));
    const QRegularExpressionMatch match = version.match(AEngineVersion);
    // "Firebird 2.5" captures 2 and selects the older dialect; "Firebird 3.0", or text the pattern
    // does not match, falls through to Firebird 3.
    if (match.hasMatch() && match.captured(1).toInt() < 3)
        return TDefine::dbFirebird_2_5;
    return TDefine::dbFirebird_3;
}

IGeneratorPtr TGeneratorFactory::GetGenerator(const TConfigurePtr &AConfigure,
                                              const Tarvik::IDBConnectionPtr &AConnection)
{
    // Null settings give Unknow, which ends in the default branch's exception.
    const TDefine::Databases driver = AConfigure ? AConfigure->Driver() : TDefine::Unknow;
    IGeneratorPtr generator;
    switch (driver) {
    case TDefine::dbFirebird_2_5:
    case TDefine::dbFirebird_3: {
        const QString engine =
            Tarvik::TPersistenceUtils::getVersaoBanco(Tarvik::TFireDacQuery::New(AConnection));
        if (FirebirdKindOf(engine) == TDefine::dbFirebird_2_5)
            generator = std::make_shared<TFirebirdGenerator>(AConnection);
        else
            generator = std::make_shared<TFirebird3Generator>(AConnection);
        break;
    }
    case TDefine::dbPostgreSQL_8:
        throw Tarvik::Exception(QStringLiteral("Database Generator for \"dbPostgreSQL_8\" not implemented"));
    case TDefine::dbPostgreSQL_9:
        throw Tarvik::Exception(QStringLiteral("Database Generator for \"dbPostgreSQL_9\" not implemented"));
    default:
        throw Tarvik::Exception(QStringLiteral("Unknow database type on TConfigure!"));
    }
    generator->SetConfigure(AConfigure);
    return generator;
}
