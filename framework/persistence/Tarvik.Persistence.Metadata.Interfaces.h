#pragma once

#include <QList>
#include <QString>
#include <cstdint>

namespace Tarvik {

struct RTableColumn {
    QString Table;
    QString Column;
};

struct RNumberOfDependenteRecords {
    RTableColumn DetailTable;
    int32_t RecordCount = 0;
};

} // namespace Tarvik
