// The spaces of one space path (or of the space under a layer device).
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_space.h"

int QORVSpaceInfoGet(const char *szSpacePath, SPACE_INFO **ppList)
{
    if (!szSpacePath || !ppList || *ppList) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_FILTER filter{};
    filter.szSpacePath = szSpacePath;
    SPACE_INFO *pList = nullptr;
    int nCount = QORVSpaceInfoEnum(&filter, &pList);
    if (nCount < 0) {
        QLIB_LOG(LOG_DEBUG, "Failed to FILTER space info: %s", szSpacePath);
        return -1;
    }
    if (nCount == 0) {
        return 0;
    }
    *ppList = pList;
    return 1;
}
