// The paths of the running arrays, in the sorted order of the kernel's
// "/sys/block/md*" (md0, md1, md10, md2): the kernel lists inactive arrays
// there too, so each is asked whether it runs.
#include <glob.h>
#include <syslog.h>

#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_raid.h"

int QORVRaidPathEnum(PQLIBSZLIST *ppslPaths)
{
    if (!ppslPaths || !*ppslPaths) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szPattern = "/sys/block/md*";
    GlobGuard found;
    int rc = glob(szPattern, 0, nullptr, &found.g);
    if (rc == GLOB_NOMATCH) {
        return 0;
    }
    if (rc != 0) {
        QLIB_LOGERR("failed to glob '%s', errno=%m", szPattern);
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    int ret = 0;
    for (size_t i = 0; i < found.g.gl_pathc; ++i) {
        int nMd;
        if (sscanf(found.g.gl_pathv[i], "/sys/block/md%d", &nMd) != 1) {
            QLIB_LOG(LOG_DEBUG, "Failed to parse raid path %s, errno=%m", found.g.gl_pathv[i]);
            continue;
        }
        std::string szMdPath = "/dev/md" + std::to_string(nMd);
        if (QORVRaidIsDetected(szMdPath.c_str()) != 1) {
            continue;
        }
        if (QLIBCSzListPush(ppslPaths, szMdPath.c_str()) < 0) {
            ret = -1;
            break;
        }
    }
    return ret;
}
