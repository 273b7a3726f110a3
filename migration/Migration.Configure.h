#pragma once
// Settings of a migration stack: the database kind and the names of the version table.

#include "Migration.Define.h"

#include <QString>

#include <memory>

class TConfigure {
public:
    explicit TConfigure(TDefine::Databases ADriver);

    // Replaces the three names (the system keeps the defaults).
    void setVersionInformation(const QString &_VersionTable, const QString &_VersionField,
                               const QString &_UpdatingField);

    TDefine::Databases Driver() const { return FDriver; }
    const QString &VersionTable() const { return FVersionTable; }
    const QString &VersionField() const { return FVersionField; }
    const QString &UpdatingField() const { return FUpdatingField; }

private:
    TDefine::Databases FDriver;
    QString FVersionTable;
    QString FVersionField;
    QString FUpdatingField;
};

using TConfigurePtr = std::shared_ptr<TConfigure>;
