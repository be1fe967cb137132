// Makes sure a device (the system disk's root partition) is mounted at a
// path, creating the path when needed; a device already mounted there is
// left as it is rather than mounted a second time on top.
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_fs.h"
#include "version.h"

int UPDTMountRootPartition(const char *szDevice, const char *szPath)
{
    if (!szDevice || !szPath) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    // Argument vectors: neither name passes through a shell.
    int ret = QLIBCProcExec("/bin/mkdir", "-p", szPath);
    if (ret != 0) {
        QLIB_LOGERR("fail to make directory :%s", szPath);
        return ret;
    }
    FS_INFO *pRaw = nullptr;
    FSInfoGet(szPath, &pRaw);
    std::unique_ptr<FS_INFO, decltype(&FSInfoFree)> pFSInfo(pRaw, FSInfoFree);
    if (pFSInfo && strcmp(pFSInfo->szDevice, szDevice) == 0) {
        QLIB_LOGERR("already mounted. dev=%s, path=%s", szDevice, szPath);
        return 0;
    }
    ret = QLIBCProcExec("/bin/mount", szDevice, szPath);
    if (ret != 0) {
        QLIB_LOGERR("mount root partition failed. devPath=%s, path=%s", szDevice, szPath);
    }
    return ret;
}
