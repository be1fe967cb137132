// Tells whether a disk hangs on the Marvell SoC SATA controller, whose
// driver ("mvSata") needs ATA commands in its own wrapping. The driver's
// name is "proc_name" of the disk's SCSI host, two levels above the disk's
// device in sysfs.
#include <glob.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_smart.h"
#include "qorv_smart_cmd.h"

namespace
{

constexpr const char kMvSata[] = "mvSata\n";
constexpr int kNameChars = 15;

} // namespace

int QORVDiskIsMvSocDriver(const char *szDevPath)
{
    if (!szDevPath) {
        return -1;
    }
    std::string szPattern = std::string("/sys/block/") + smart::DevName(szDevPath) + "/device/../../scsi*/proc_name";
    GlobGuard matches;
    if (glob(szPattern.c_str(), 0, nullptr, &matches.g) != 0) {
        QLIB_LOGERR("Can't get sata chip name from pattern %s", szPattern.c_str());
        return -1;
    }
    for (size_t i = 0; i < matches.g.gl_pathc; ++i) {
        FilePtr fp(fopen(matches.g.gl_pathv[i], "re"));
        if (!fp) {
            QLIB_LOGERR("can't open %s", matches.g.gl_pathv[i]);
            continue;
        }
        char szName[kNameChars + 1] = {};
        bool blRead = fgets(szName, sizeof(szName), fp.get()) != nullptr;
        fp.reset();
        // "mvSata" with or without its line end; an empty file names nothing.
        if (blRead && szName[0] != '\0' && strncmp(szName, kMvSata, strlen(szName)) == 0) {
            return 1;
        }
    }
    return 0;
}
