// Unmounts the image and network mounts (cifs, iso9660, udf) at a folder
// or below it before the folder goes away, through the system's mount tool
// so that its bookkeeping follows. Stops at the first mount that stays.
#include <cstring>
#include <string>
#include <vector>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_fs.h"
#include "qorv_fs_int.h"

namespace
{

constexpr int kMaxFolder = 4094;

} // namespace

int QORVFSIsoRemoteUnmount(const char *szFolder, int typeMask, int nMode)
{
    if (!szFolder) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if ((typeMask & (FS_FLAG_CIFS | FS_FLAG_ISO9660 | FS_FLAG_UDF)) == 0) {
        return 0;
    }
    if (strlen(szFolder) > kMaxFolder) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::string szDir = szFolder;
    if (!szDir.empty() && szDir.back() == '/') {
        szDir.pop_back();
    }
    std::vector<std::string> taken;
    {
        storage::MountTable mounts;
        if (!mounts.fp) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        struct mntent *ent;
        while ((ent = getmntent(mounts.fp)) != nullptr) {
            if (strcmp(ent->mnt_type, "aufs") == 0 || (QORVFSTypeNameToFlag(ent->mnt_type) & typeMask) == 0) {
                continue;
            }
            if (nMode == 1) {
                if (fs::AtOrBelow(ent->mnt_dir, szDir.c_str())) {
                    taken.emplace_back(ent->mnt_dir);
                }
            } else if (szDir == ent->mnt_dir) {
                taken.emplace_back(ent->mnt_dir);
                break;
            }
        }
    }
    for (const std::string &szMount : taken) {
        if (QLIBCProcExec("/usr/qorv/bin/qorvmount", "--remove", szMount.c_str(), nullptr, nullptr) != 0) {
            QLIB_LOGERR("Fail to umount %s[0x%04X %s:%d]", szMount.c_str(), QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            return -1;
        }
    }
    return 0;
}
