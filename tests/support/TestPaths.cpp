#include "TestPaths.h"

#include <cstring>
#include <stdexcept>
#include <string>

QString TestPath(const char *name)
{
    for (const TTestPathEntry *entry = TestPathEntries; entry->Name; ++entry)
        if (std::strcmp(entry->Name, name) == 0)
            return QString::fromUtf8(entry->Value);
    throw std::logic_error(std::string("no test path named ") + name);
}
