// Finds a partition's entry in the FIS directory by name, without regard
// to case (the directory's own spelling may differ from the tables').
#include <strings.h>
#include <syslog.h>

#include <cstring>

#include "patch_plan.h"

int GetIdxByName(const char *szName, const FISDirectoryEntry *pEntries, int nEntries)
{
    if (!szName || !pEntries) {
        syslog(LOG_ERR, "%s(%d): parameter error", __FILE_NAME__, __LINE__);
        return -1;
    }
    size_t cbName = strlen(szName);
    for (int i = 0; i < nEntries; ++i) {
        // A name of 16 characters fills its field without a terminator.
        const char *szEntry = pEntries[i].name;
        if (strnlen(szEntry, sizeof(pEntries[i].name)) == cbName && strncasecmp(szEntry, szName, cbName) == 0) {
            return i;
        }
    }
    syslog(LOG_ERR, "%s(%d): unknown partition name [%s]", __FILE_NAME__, __LINE__, szName);
    return -1;
}
