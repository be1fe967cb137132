// The model text the kernel reports for a disk. The device is opened first
// so that a disk that is gone gives no stale model from sysfs.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_disk.h"

int QORVLnxDiskGetModel(const char *szDevPath, char *szModel, size_t cbModel)
{
    if (!szDevPath || !szModel || cbModel == 0) {
        QLIB_LOGERR("Bad parameters.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        QLIB_LOGERR("Failed to open %s. %d (%s)", szDevPath, errno, strerror(errno));
        return -1;
    }
    std::string szModelPath = std::string("/sys/block/") + storage::LastComponent(szDevPath) + "/device/model";
    FilePtr model(fopen(szModelPath.c_str(), "re"));
    if (!model) {
        QLIB_LOGERR("Failed to open %s", szModelPath.c_str());
        return -1;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch = getline(&szLine, &cbLine, model.get());
    std::string szText = cch > 0 ? std::string(szLine, static_cast<size_t>(cch)) : std::string();
    free(szLine);
    szText = szText.substr(0, szText.find_first_of("\r\n"));
    if (cch <= 0) {
        QLIB_LOGERR("Failed get disk model");
        return -1;
    }
    return storage::CopyOut(szText, szModel, cbModel);
}
