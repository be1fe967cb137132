// Names the rsync daemon keeps for itself.
#include <strings.h>

#include <initializer_list>

#include "qorv_netbkp.h"

int QORVNetBkpIsReservedName(const char *szName)
{
    if (!szName) {
        return 0;
    }
    for (const char *szReserved : {"root", "admin", "rsync"}) {
        if (strcasecmp(szName, szReserved) == 0) {
            return 1;
        }
    }
    return 0;
}
