#include "UMigrationRegistrar.h"

#include "UMigration_01.h"
#include "UMigration_02.h"
#include "UMigration_03.h"
#include "UMigration_04.h"
#include "UMigration_05.h"
#include "UMigration_06.h"
#include "UMigration_07.h"
#include "UMigration_08.h"
#include "UMigration_09.h"

void RegisterKlvMigrations(TReflection &ARegistry)
{
    if (ARegistry.getMigrationObject(1))
        return;
    ARegistry.RegisterMigration<TMigration_01>(QStringLiteral("UMigration_01.TMigration_01"));
    ARegistry.RegisterMigration<TMigration_02>(QStringLiteral("UMigration_02.TMigration_02"));
    ARegistry.RegisterMigration<TMigration_03>(QStringLiteral("UMigration_03.TMigration_03"));
    ARegistry.RegisterMigration<TMigration_04>(QStringLiteral("UMigration_04.TMigration_04"));
    ARegistry.RegisterMigration<TMigration_05>(QStringLiteral("UMigration_05.TMigration_05"));
    ARegistry.RegisterMigration<TMigration_06>(QStringLiteral("UMigration_06.TMigration_06"));
    ARegistry.RegisterMigration<TMigration_07>(QStringLiteral("UMigration_07.TMigration_07"));
    ARegistry.RegisterMigration<TMigration_08>(QStringLiteral("UMigration_08.TMigration_08"));
    ARegistry.RegisterMigration<TMigration_09>(QStringLiteral("UMigration_09.TMigration_09"));
}
