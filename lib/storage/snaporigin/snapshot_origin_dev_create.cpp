// Gives a space its origin once: an origin already recorded is kept, so a
// second creation runs nothing.
#include "qorv_snaporigin.h"

int SnapshotOriginDevCreate(SPACE_INFO *pSpace, const char *szUnder)
{
    if (!pSpace) {
        return -1;
    }
    if (pSpace->szSnapOrigin[0] != '\0') {
        return 0;
    }
    char szOrigin[SPACE_PATH_SIZE] = {};
    if (SnapshotOriginDmCreate(szUnder, pSpace->szReference, szOrigin, sizeof(szOrigin)) != 0) {
        return -1;
    }
    (void)snprintf(pSpace->szSnapOrigin, sizeof(pSpace->szSnapOrigin), "%s", szOrigin);
    return 0;
}
