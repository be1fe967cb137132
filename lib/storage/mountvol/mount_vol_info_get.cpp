// The volume that holds a path: an external volume from the file system
// mounted at the path's first two (or first) components, an internal one
// from the list of internal volumes.
#include <sys/stat.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "qlib_err.h"
#include "qorv_mountvol.h"

int QORVMountVolInfoGet(const char *szPath, QORVVOLINFOLIST *pVolInfo)
{
    struct stat st {
    };
    // A relative or missing path fails here with ERR_BAD_PARAMETER, before any parsing.
    if (!szPath || !pVolInfo || szPath[0] != '/' || stat(szPath, &st) != 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    QORVVOLPATH volPath{};
    if (QORVVolumePathParse(path.c_str(), &volPath) < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // One byte longer than the path, so any prefix of it plus the terminator fits and
    // MountVolPathPrefix never fails for lack of room.
    std::string prefix(path.size() + 1, '\0');
    if (volPath.nKind == QORV_VOLUME_USB || volPath.nKind == QORV_VOLUME_SATA) {
        int ret = -1;
        // Two components first, then one: for "/a/b/c" the mount point "/a/b" is tried, and "/a"
        // only if that gives no volume.
        for (int n : {2, 1}) {
            if (MountVolPathPrefix(path.c_str(), n, prefix.data(), prefix.size()) != 0) {
                continue;
            }
            ret = MountVolInfoFromFS(prefix.c_str(), &volPath, pVolInfo);
            if (ret == 0) {
                break;
            }
        }
        if (ret == 0) {
            pVolInfo->pNext = nullptr;
        }
        return ret;
    }
    if (MountVolPathPrefix(path.c_str(), 1, prefix.data(), prefix.size()) != 0) {
        return -1;
    }
    // Internal volumes are matched by first component against each node's szVolPath; the whole
    // list is built and freed on every call.
    QORVVOLINFOLIST *pList = QORVMountVolInfoEnum(0);
    for (QORVVOLINFOLIST *p = pList; p; p = p->pNext) {
        if (strcmp(p->szVolPath, prefix.c_str()) == 0) {
            *pVolInfo = *p;
            pVolInfo->pNext = nullptr;
            QORVVolInfoListFree(pList);
            return 0;
        }
    }
    QORVVolInfoListFree(pList);
    QLIB_ERR_SET(QORV_MOUNTVOL_ERR_NO_VOLUME);
    return -1;
}
