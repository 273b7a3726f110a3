#include "TestPaths.h"

#include <cstring>
#include <stdexcept>
#include <string>

// Weak: a program linked with the test support but built without the generated table (a
// benchmark) still links, and has no paths.
extern const TTestPathEntry TestPathEntries[] __attribute__((weak));

QString TestPath(const char *name)
{
    if (TestPathEntries)
        for (const TTestPathEntry *entry = TestPathEntries; entry->Name; ++entry)
            if (std::strcmp(entry->Name, name) == 0)
                return QString::fromUtf8(entry->Value);
    throw std::logic_error(std::string("no test path named ") + name);
}
