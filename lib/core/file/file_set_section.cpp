// Replaces every section of a name by one holding the given pairs, under
// the same or a new name.
#include "qlib_err.h"
#include "qlib_file.h"

int QLIBCFileSetSection(const char *szFile, const char *szSection, const char *szNewName, PQLIBSZHASH psh,
                        const char *szFormat)
{
    if (!psh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return QLIBCFileModifySection(szFile, szSection, szNewName, psh, QLIB_SECTION_REPLACE, szFormat);
}
