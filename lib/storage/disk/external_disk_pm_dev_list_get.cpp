// Names the disks behind the eSATA port multipliers, as the kernel lists
// them in each SCSI host's "qorv_pm_info" ("qorv_device_list", comma
// separated "/dev/<name>" items). With blOpenRW only the disks that open
// read-write count, which leaves out those the kernel already dropped.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_disk.h"

namespace
{

constexpr const char kHostDir[] = "/sys/class/scsi_host/";
constexpr int kListSize = 256;

// Owns what scandir returns. It frees each entry and then the array, on every return path.
struct DirList {
    struct dirent **entries = nullptr;
    int n = 0;
    ~DirList()
    {
        for (int i = 0; i < n; ++i) {
            free(entries[i]);
        }
        free(entries);
    }
};

// Only probes whether the device opens read-write. The descriptor is closed at once.
bool OpensReadWrite(const std::string &szName)
{
    int fd = open(("/dev/" + szName).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

} // namespace

int QORVExternalDiskPMDevListGet(int blOpenRW, char *szBuf, size_t cbBuf)
{
    if (!szBuf || cbBuf == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The buffer is emptied first, so every failure leaves an empty string behind.
    szBuf[0] = '\0';
    DirList hosts;
    // Hosts come back in alphasort order, which sets the order of the list. On failure the count
    // is reset so the destructor frees nothing.
    hosts.n = scandir(kHostDir, &hosts.entries, nullptr, alphasort);
    if (hosts.n < 0) {
        hosts.n = 0;
        return -1;
    }
    std::string szList;
    for (int i = 0; i < hosts.n; ++i) {
        const char *szHost = hosts.entries[i]->d_name;
        // Only "host*" entries are used, which also skips "." and "..".
        if (fnmatch("host*", szHost, 0) != 0) {
            continue;
        }
        std::string szInfo = std::string(kHostDir) + szHost + "/qorv_pm_info";
        char szDevices[kListSize] = {};
        // A host without the file or the key is skipped, and at most 256 bytes of its list are
        // read.
        if (QLIBCFileGetKeyValue(szInfo.c_str(), "qorv_device_list", szDevices, sizeof(szDevices), 0) <= 0) {
            continue;
        }
        // Items "/dev/<letters>", separated by ','; other items name nothing.
        for (char *szSave = nullptr, *szItem = strtok_r(szDevices, ",", &szSave); szItem;
             szItem = strtok_r(nullptr, ",", &szSave)) {
            if (strncmp(szItem, "/dev/", 5) != 0) {
                continue;
            }
            const char *szStart = szItem + 5;
            const char *szEnd = szStart;
            // The name stops at the first non-letter, so "/dev/sdb3" gives "sdb".
            while (isalpha(static_cast<unsigned char>(*szEnd))) {
                ++szEnd;
            }
            std::string szName(szStart, szEnd);
            if (szName.empty() || (blOpenRW && !OpensReadWrite(szName))) {
                continue;
            }
            // The 2 counts the trailing space and the terminator. With cbBuf 8, "sdb " (4) plus
            // "sdc" (3) plus 2 makes 9, so the whole call fails instead of cutting a name.
            if (szList.size() + szName.size() + 2 > cbBuf) {
                QLIB_LOGERR("Device list string overflow!!!");
                return -1;
            }
            szList += szName + " ";
        }
    }
    // Finding no disk at all counts as failure.
    if (szList.empty()) {
        return -1;
    }
    memcpy(szBuf, szList.c_str(), szList.size() + 1);
    return 0;
}
