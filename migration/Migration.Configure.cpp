/*
 * Holds the names under which the version is stored, starting from defaults.
 */
#include "Migration.Configure.h"

TConfigure::TConfigure(TDefine::Databases ADriver)
    : FDriver(ADriver), FVersionTable(QStringLiteral("VERSION")), FVersionField(QStringLiteral("CURRENT_VERSION")),
      FUpdatingField(QStringLiteral("IS_UPDATING"))
{
}

void TConfigure::setVersionInformation(const QString &_VersionTable, const QString &_VersionField,
                                       const QString &_UpdatingField)
{
    // All three names are replaced together; an empty one is stored as given.
    FVersionTable = _VersionTable;
    FVersionField = _VersionField;
    FUpdatingField = _UpdatingField;
}
