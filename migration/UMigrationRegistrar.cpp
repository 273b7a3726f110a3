/*
 * Hands the classes TMigration_01 to TMigration_55 to a migration registry, each with a text that
 * names its unit and class. The one function only passes types on; the registry itself is the only
 * state it touches. A single lookup of migration 1 decides whether the whole list is added or none
 * of it. A further migration takes two edits here, the include of its header and a registration
 * line, because each class is named by hand as a template argument and nothing finds it from the
 * headers.
 */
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
#include "UMigration_33.h"
#include "UMigration_34.h"
#include "UMigration_35.h"
#include "UMigration_36.h"
#include "UMigration_37.h"
#include "UMigration_38.h"
#include "UMigration_39.h"
#include "UMigration_40.h"
#include "UMigration_41.h"
#include "UMigration_42.h"
#include "UMigration_43.h"
#include "UMigration_44.h"
#include "UMigration_45.h"
#include "UMigration_46.h"
#include "UMigration_47.h"
#include "UMigration_48.h"
#include "UMigration_49.h"
#include "UMigration_50.h"
#include "UMigration_51.h"
#include "UMigration_52.h"
#include "UMigration_53.h"
#include "UMigration_54.h"
#include "UMigration_55.h"

// Without an argument the call works on TReflection::Global(), the default given in the header; a
// test can pass a registry of its own. The registry is changed in place and nothing is returned,
// so a caller is not told whether this call filled it or found it filled. The lines run from 1 to
// 55 in ascending order without a gap.
void RegisterKlvMigrations(TReflection &ARegistry)
{
    // Migration 1 stands for the whole list: it is registered first and the others follow in the
    // same call. On an empty registry the lookup finds nothing and 55 registrations follow; a
    // second call finds number 1 and makes none. Without this check each call would hand over all
    // the classes again. A registry that got migration 1 in some other way receives none of the
    // rest from here.
    if (ARegistry.getMigrationObject(1))
        return;
    // The text is the header's base name, a dot and the class name. The compiler checks the
    // template argument but not the text, so a line copied for a new migration needs its number
    // changed in three places: once in the type and twice in the text. Numbers below ten keep
    // their leading zero, as the headers and classes do.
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
    ARegistry.RegisterMigration<TMigration_33>(QStringLiteral("UMigration_33.TMigration_33"));
    ARegistry.RegisterMigration<TMigration_34>(QStringLiteral("UMigration_34.TMigration_34"));
    ARegistry.RegisterMigration<TMigration_35>(QStringLiteral("UMigration_35.TMigration_35"));
    ARegistry.RegisterMigration<TMigration_36>(QStringLiteral("UMigration_36.TMigration_36"));
    ARegistry.RegisterMigration<TMigration_37>(QStringLiteral("UMigration_37.TMigration_37"));
    ARegistry.RegisterMigration<TMigration_38>(QStringLiteral("UMigration_38.TMigration_38"));
    ARegistry.RegisterMigration<TMigration_39>(QStringLiteral("UMigration_39.TMigration_39"));
    ARegistry.RegisterMigration<TMigration_40>(QStringLiteral("UMigration_40.TMigration_40"));
    ARegistry.RegisterMigration<TMigration_41>(QStringLiteral("UMigration_41.TMigration_41"));
    ARegistry.RegisterMigration<TMigration_42>(QStringLiteral("UMigration_42.TMigration_42"));
    ARegistry.RegisterMigration<TMigration_43>(QStringLiteral("UMigration_43.TMigration_43"));
    ARegistry.RegisterMigration<TMigration_44>(QStringLiteral("UMigration_44.TMigration_44"));
    ARegistry.RegisterMigration<TMigration_45>(QStringLiteral("UMigration_45.TMigration_45"));
    ARegistry.RegisterMigration<TMigration_46>(QStringLiteral("UMigration_46.TMigration_46"));
    ARegistry.RegisterMigration<TMigration_47>(QStringLiteral("UMigration_47.TMigration_47"));
    ARegistry.RegisterMigration<TMigration_48>(QStringLiteral("UMigration_48.TMigration_48"));
    ARegistry.RegisterMigration<TMigration_49>(QStringLiteral("UMigration_49.TMigration_49"));
    ARegistry.RegisterMigration<TMigration_50>(QStringLiteral("UMigration_50.TMigration_50"));
    ARegistry.RegisterMigration<TMigration_51>(QStringLiteral("UMigration_51.TMigration_51"));
    ARegistry.RegisterMigration<TMigration_52>(QStringLiteral("UMigration_52.TMigration_52"));
    ARegistry.RegisterMigration<TMigration_53>(QStringLiteral("UMigration_53.TMigration_53"));
    ARegistry.RegisterMigration<TMigration_54>(QStringLiteral("UMigration_54.TMigration_54"));
    // The end of the list. A migration 56 would go below this line, and the guard at the top would
    // stay as it is, since it asks only for number 1.
    ARegistry.RegisterMigration<TMigration_55>(QStringLiteral("UMigration_55.TMigration_55"));
}
