// Removes every section of a name; comment lines of its body stay.
#include "qlib_file.h"

int QLIBCFileRemoveSection(const char *szFile, const char *szSection)
{
    return QLIBCFileModifySection(szFile, szSection, nullptr, nullptr, 0, nullptr);
}
