// The last entry of a name wins, as the newest one a writer appended.
#include <cstring>

#include "qlib_err.h"
#include "qorv_ea.h"

int QORVEASSearch(PQORVEAS pEas, const char *szName)
{
    if (!pEas || !szName || pEas->fd < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = pEas->hdr.nAttr - 1; i >= 0; --i) {
        if (pEas->pEntries[i].szName && strcmp(pEas->pEntries[i].szName, szName) == 0) {
            return i;
        }
    }
    QLIB_ERR_SET(ERR_NOT_FOUND);
    return -1;
}
