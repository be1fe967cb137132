// Keeps the patch files a later system migration needs ("zImage", "rd.bin",
// "updater", "VERSION") in "/.qorv/patch" of the system disk's root
// partition, mounted at "/tmpRoot" for the time of the copy and always
// force-unmounted after. The new set is gathered beside the old one and
// takes its place by rename, so a failed copy leaves the old set whole.
// Every failure is only logged.
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "payload.h"
#include "payload_internal.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_disk.h"
#include "qorv_sysfacts.h"
#include "updater.h"

namespace
{

enum : int { ROOT_DEVICE_SIZE = 32 };

// Force-unmounts the root partition however the copy ends.
struct RootUnmount {
    RootUnmount() = default;
    RootUnmount(const RootUnmount &) = delete;
    RootUnmount &operator=(const RootUnmount &) = delete;
    ~RootUnmount() { UPDTUmountForce(UPDT_ROOT_MOUNT); }
};

// Removes a folder left by an earlier run; failing to is logged only.
void ClearFolder(const std::string &path)
{
    if (!PayloadNameExists(path)) {
        return;
    }
    int ret = QLIBCProcExec("/bin/rm", "-rf", path.c_str());
    if (ret != 0) {
        QLIB_LOGERR("fail to clear qorv boot folder (%s). WEXITSTATUS()=%d", path.c_str(), ret);
    }
}

// The room on the root partition after the copy; only logged, the copy is
// made anyway (cp tells for certain).
void CheckRoom(const std::vector<std::string> &rgFiles)
{
    struct statfs st;
    if (statfs(UPDT_ROOT_MOUNT, &st) != 0) {
        QLIB_LOGERR("failed to statfs %s", UPDT_ROOT_MOUNT);
        QLIB_LOGERR("not enough space for backup qorv image.");
        return;
    }
    long long llRoom = static_cast<long long>(st.f_bsize) * static_cast<long long>(st.f_bavail);
    for (const std::string &file : rgFiles) {
        struct stat stFile;
        if (stat(file.c_str(), &stFile) != 0) {
            QLIB_LOGERR("can't stat file %s", file.c_str());
            return;
        }
        llRoom -= static_cast<long long>(stFile.st_blocks) * 512;
    }
    if (llRoom < 0) {
        QLIB_LOGERR("not enough space.");
    }
}

// Puts the complete new set in place of the old one, which is removed
// only then. Between the two renames both sets are on the disk.
int Replace(const std::string &staging, const std::string &folder, const std::string &old)
{
    bool blHadOld = PayloadNameExists(folder);
    if (blHadOld && rename(folder.c_str(), old.c_str()) != 0) {
        QLIB_LOGERR("rename %s to %s fail [%m]", folder.c_str(), old.c_str());
        return -1;
    }
    if (rename(staging.c_str(), folder.c_str()) != 0) {
        QLIB_LOGERR("rename %s to %s fail [%m]", staging.c_str(), folder.c_str());
        if (blHadOld && rename(old.c_str(), folder.c_str()) != 0) {
            QLIB_LOGERR("rename %s to %s fail [%m]", old.c_str(), folder.c_str());
        }
        return -1;
    }
    ClearFolder(old);
    return 0;
}

} // namespace

int UPDTCopyPatchFiles()
{
    RootUnmount unmount;
    char szNames[QORV_PATCH_FILE_LIST_SIZE] = {};
    int nNames = 0;
    if (QORVSystemPatchFileGet(szNames, sizeof(szNames), &nNames) != 0) {
        QLIB_LOGERR("fail to get system patch file names");
        return -1;
    }
    std::vector<std::string> rgFiles;
    size_t cNames = nNames > 0 ? static_cast<size_t>(nNames) : 0;
    for (size_t i = 0; i < cNames && (i + 1) * QORV_PATCH_FILE_NAME_SIZE <= sizeof(szNames); ++i) {
        const char *szName = szNames + (i * QORV_PATCH_FILE_NAME_SIZE);
        rgFiles.push_back(std::string(gszUpdaterPath) + "/" +
                          std::string(szName, strnlen(szName, QORV_PATCH_FILE_NAME_SIZE)));
    }

    char szDevice[ROOT_DEVICE_SIZE] = {};
    if (QORVDiskSysDevicePathGet(szDevice, sizeof(szDevice)) != 0 ||
        UPDTMountRootPartition(szDevice, UPDT_ROOT_MOUNT) != 0) {
        QLIB_LOGERR("fail to mount root partition at %s", UPDT_ROOT_MOUNT);
        return -1;
    }
    CheckRoom(rgFiles);

    std::string folder = UPDT_ROOT_MOUNT UPDT_PATCH_FILE_FOLDER;
    std::string staging = folder + UPDT_PATCH_FILE_NEW_SUFFIX;
    std::string old = folder + UPDT_PATCH_FILE_OLD_SUFFIX;
    ClearFolder(staging);
    int ret = QLIBCProcExec("/bin/mkdir", "-p", staging.c_str());
    if (ret != 0) {
        QLIB_LOGERR("fail to create qorv boot folder (%s). WEXITSTATUS()=%d", staging.c_str(), ret);
        QLIB_LOGERR("fail to make qorv boot folder (%s).", staging.c_str());
        return -1;
    }
    for (const std::string &file : rgFiles) {
        ret = QLIBCProcExec("/bin/cp", "-f", file.c_str(), staging.c_str());
        if (ret != 0) {
            QLIB_LOGERR("fail to backup image files. file(%s), to path(%s), WEXITSTATUS()=%d", file.c_str(),
                        staging.c_str(), ret);
            QLIB_LOGERR("fail to back up image to %s", folder.c_str());
            ClearFolder(staging);
            return -1;
        }
    }
    // A set left half-replaced by an interrupted run: "patch" (when there)
    // is the newest complete one, so the older copy goes.
    if (PayloadNameExists(folder)) {
        ClearFolder(old);
    }
    if (Replace(staging, folder, old) != 0) {
        QLIB_LOGERR("fail to back up image to %s", folder.c_str());
        ClearFolder(staging);
        return -1;
    }
    QLIB_LOGERR("successfully backup image for System Migration in path (%s).", folder.c_str());
    return 0;
}
