// Whether the boot partition has room for the new images: the free room
// plus what each replaced image takes now, less what its new image needs,
// must not end below 0 (exactly 0 is enough). The installation writes each
// image beside the old one where the room allows, else in place.
#include <sys/vfs.h>

#include <cstdint>
#include <string>

#include "boot_internal.h"
#include "boot_patch.h"
#include "updater.h"

int QORVBootCheckSpace()
{
    // Temporary images of a run cut off take room nobody will use.
    BootRemoveStaleTemps(SZD_BOOT_MOUNT);
    struct statfs sfs;
    if (statfs(SZD_BOOT_MOUNT, &sfs) != 0) {
        UPDT_MAIN_LOG("failed to statfs %s", SZD_BOOT_MOUNT);
        return -1;
    }
    int64_t llRoom = static_cast<int64_t>(sfs.f_bsize) * static_cast<int64_t>(sfs.f_bavail);
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        const UPDTPatchInfo &row = gPatchInfo[i];
        if (!row.fneedupdate) {
            continue;
        }
        long long llOld = BootDiskSpace(std::string(SZD_BOOT_MOUNT) + "/" + row.file);
        if (llOld > 0) {
            llRoom += llOld;
        }
        llRoom -= static_cast<int64_t>(row.datalen);
    }
    if (llRoom < 0) {
        UPDT_MAIN_LOG("not enough space. %lld", static_cast<long long>(llRoom));
        return -1;
    }
    return 0;
}
