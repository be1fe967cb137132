// A new group record from a stored line.
#include "qlib_err.h"
#include "qorv_group.h"

PQORVGROUP QORVGroupAllocFromLine(const char *szLine)
{
    if (!szLine) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    PQORVGROUP pGroup = nullptr;
    if (QORVGroupDBUnpack(szLine, &pGroup) != 0) {
        QORVGroupFree(pGroup);
        return nullptr;
    }
    return pGroup;
}
