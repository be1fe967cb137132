// Whether the boot partition has room for the new images. Each new image
// is written beside the old one before it replaces it, so the room must
// hold it at that moment, not only once the old one is gone; the same goes
// for the manifest written after the images.
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>
#include <string>

#include "boot_internal.h"
#include "boot_patch.h"
#include "checksum.h"
#include "updater.h"

int QORVBootCheckSpace()
{
    struct statfs sfs;
    if (statfs(SZD_BOOT_MOUNT, &sfs) != 0) {
        BOOT_UPDT_LOG("failed to statfs %s", SZD_BOOT_MOUNT);
        return -1;
    }
    int64_t llBlock = static_cast<int64_t>(sfs.f_bsize);
    int64_t llRoom = llBlock * static_cast<int64_t>(sfs.f_bavail);
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        const UPDTPatchInfo &row = gPatchInfo[i];
        if (!row.fneedupdate) {
            continue;
        }
        int64_t llNeed = row.datalen;
        if (llRoom < llNeed) {
            BOOT_UPDT_LOG("not enough space. %lld", static_cast<long long>(llRoom - llNeed));
            return -1;
        }
        long long llOld = BootDiskSpace(std::string(SZD_BOOT_MOUNT) + "/" + row.file);
        if (llOld > 0) {
            llRoom += llOld;
        }
        llRoom -= llNeed;
    }
    // The partition's new manifest holds some of the patch's lines.
    struct stat st;
    if (stat(CHECKSUM_MANIFEST, &st) == 0 && llBlock > 0) {
        int64_t llNeed = (static_cast<int64_t>(st.st_size) + llBlock - 1) / llBlock * llBlock;
        if (llRoom < llNeed) {
            BOOT_UPDT_LOG("not enough space. %lld", static_cast<long long>(llRoom - llNeed));
            return -1;
        }
    }
    return 0;
}
