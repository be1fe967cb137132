// Tells whether the kernel reports a disk as running; a disk that is
// offline, being removed or blocked must not be sent commands.
#include <cstdio>
#include <cstring>
#include <string>

#include "qorv_smart.h"

int QORVDiskDeviceIsRunning(const char *szDevPath)
{
    if (!szDevPath) {
        return 0;
    }
    const char *szName = strncmp(szDevPath, "/dev/", 5) == 0 ? szDevPath + 5 : szDevPath;
    std::string szStatePath = std::string("/sys/block/") + szName + "/device/state";
    FILE *fp = fopen(szStatePath.c_str(), "re");
    if (!fp) {
        return 0;
    }
    char szLine[64] = {};
    bool blRead = fgets(szLine, sizeof(szLine), fp) != nullptr;
    (void)fclose(fp);
    return blRead && strncmp(szLine, "running", 7) == 0 ? 1 : 0;
}
