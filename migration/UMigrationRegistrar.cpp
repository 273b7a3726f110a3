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
#include "UMigration_10.h"
#include "UMigration_11.h"
#include "UMigration_12.h"
#include "UMigration_13.h"
#include "UMigration_14.h"
#include "UMigration_15.h"
#include "UMigration_16.h"
#include "UMigration_17.h"
#include "UMigration_18.h"
#include "UMigration_19.h"
#include "UMigration_20.h"
#include "UMigration_21.h"
#include "UMigration_22.h"
#include "UMigration_23.h"
#include "UMigration_24.h"
#include "UMigration_25.h"
#include "UMigration_26.h"
#include "UMigration_27.h"
#include "UMigration_28.h"
#include "UMigration_29.h"
#include "UMigration_30.h"
#include "UMigration_31.h"
#include "UMigration_32.h"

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
    ARegistry.RegisterMigration<TMigration_10>(QStringLiteral("UMigration_10.TMigration_10"));
    ARegistry.RegisterMigration<TMigration_11>(QStringLiteral("UMigration_11.TMigration_11"));
    ARegistry.RegisterMigration<TMigration_12>(QStringLiteral("UMigration_12.TMigration_12"));
    ARegistry.RegisterMigration<TMigration_13>(QStringLiteral("UMigration_13.TMigration_13"));
    ARegistry.RegisterMigration<TMigration_14>(QStringLiteral("UMigration_14.TMigration_14"));
    ARegistry.RegisterMigration<TMigration_15>(QStringLiteral("UMigration_15.TMigration_15"));
    ARegistry.RegisterMigration<TMigration_16>(QStringLiteral("UMigration_16.TMigration_16"));
    ARegistry.RegisterMigration<TMigration_17>(QStringLiteral("UMigration_17.TMigration_17"));
    ARegistry.RegisterMigration<TMigration_18>(QStringLiteral("UMigration_18.TMigration_18"));
    ARegistry.RegisterMigration<TMigration_19>(QStringLiteral("UMigration_19.TMigration_19"));
    ARegistry.RegisterMigration<TMigration_20>(QStringLiteral("UMigration_20.TMigration_20"));
    ARegistry.RegisterMigration<TMigration_21>(QStringLiteral("UMigration_21.TMigration_21"));
    ARegistry.RegisterMigration<TMigration_22>(QStringLiteral("UMigration_22.TMigration_22"));
    ARegistry.RegisterMigration<TMigration_23>(QStringLiteral("UMigration_23.TMigration_23"));
    ARegistry.RegisterMigration<TMigration_24>(QStringLiteral("UMigration_24.TMigration_24"));
    ARegistry.RegisterMigration<TMigration_25>(QStringLiteral("UMigration_25.TMigration_25"));
    ARegistry.RegisterMigration<TMigration_26>(QStringLiteral("UMigration_26.TMigration_26"));
    ARegistry.RegisterMigration<TMigration_27>(QStringLiteral("UMigration_27.TMigration_27"));
    ARegistry.RegisterMigration<TMigration_28>(QStringLiteral("UMigration_28.TMigration_28"));
    ARegistry.RegisterMigration<TMigration_29>(QStringLiteral("UMigration_29.TMigration_29"));
    ARegistry.RegisterMigration<TMigration_30>(QStringLiteral("UMigration_30.TMigration_30"));
    ARegistry.RegisterMigration<TMigration_31>(QStringLiteral("UMigration_31.TMigration_31"));
    ARegistry.RegisterMigration<TMigration_32>(QStringLiteral("UMigration_32.TMigration_32"));
}
