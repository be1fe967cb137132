// The share or folder, relative to its volume, that holds a service's data.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_service_int.h"

int QORVServiceSharePathGet(const QORVSERVICE *pstService, char *szBuf, int cbBuf)
{
    if (!pstService || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string name(pstService->szName, strnlen(pstService->szName, sizeof(pstService->szName)));
    std::string path;
    if (!qsvc::ShareNameOf(pstService->iShareType, name.c_str(), &path)) {
        QLIB_LOGERR("Unknown share type [%d]", pstService->iShareType);
        return -1;
    }
    if (path.size() >= static_cast<size_t>(cbBuf)) {
        // A cut name would name another folder: the caller gets none.
        szBuf[0] = '\0';
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return static_cast<int>(path.size());
    }
    memcpy(szBuf, path.c_str(), path.size() + 1);
    return 0;
}
