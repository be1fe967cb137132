// Deletes a space by its path: the first space of that path is taken
// apart; a path that names no space leaves nothing to do.
#include <memory>

#include "qlib_err.h"
#include "qorv_space.h"

int QORVSpaceDelete(const char *szSpacePath)
{
    if (!szSpacePath) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_INFO *pList = nullptr;
    int nFound = QORVSpaceInfoGet(szSpacePath, &pList);
    std::unique_ptr<SPACE_INFO, decltype(&QORVSpaceInfoFree)> list(pList, &QORVSpaceInfoFree);
    if (nFound < 0) {
        QLIB_LOGERR("Failed to get space info: space path='%s'", szSpacePath);
        return -1;
    }
    if (nFound == 0 || !pList) {
        return 0;
    }
    return SpaceDeleteOne(pList);
}
