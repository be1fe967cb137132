// Opens the layer file under the exclusive layer lock, for readers that go
// through every line and for writers of the whole file.
#include <sys/file.h>

#include <string>

#include "qlib_err.h"
#include "qorv_vspace.h"

FILE *QORVVirtualSpaceLayerOpen(FILE **ppLock, const char *szMode)
{
    if (!ppLock || !szMode) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (QORVVirtualSpaceLayerLock(LOCK_EX, ppLock) != 0) {
        return nullptr;
    }
    // The stream is no business of the tools the callers run meanwhile.
    std::string szModeCloexec = std::string(szMode) + "e";
    FILE *fp = fopen(VSPACE_LAYER_FILE, szModeCloexec.c_str());
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        QORVVirtualSpaceLayerUnlock(ppLock);
        return nullptr;
    }
    return fp;
}
