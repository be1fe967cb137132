// The analysis before a patch run: the patch's version file, room for the
// extracted system on the system partition, the installed release and
// model, room for the packages on an internal data volume and, for a
// network installation, the system on the disk. The first failure gives
// the run's exit code; "/tmpRoot" is never left mounted.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_disk.h"
#include "qorv_fs.h"
#include "qorv_volpath.h"
#include "updater.h"
#include "version.h"

namespace
{

constexpr const char *kPackageCheck = "CheckPackageSize";

// Frees the list however the check ends; the enumeration may move it.
struct SzListGuard {
    PQLIBSZLIST psl;
    explicit SzListGuard(PQLIBSZLIST pslNew) : psl(pslNew) {}
    SzListGuard(const SzListGuard &) = delete;
    SzListGuard &operator=(const SzListGuard &) = delete;
    ~SzListGuard() { QLIBCSzListFree(psl); }
};

// The packages need twice their extracted size on one internal data
// volume. External volumes never count; a unit whose writable volumes are
// all external, or that has none, is not held up by the packages.
int CheckPackageSize(int64_t llPackageKiB)
{
    // Kept in range, so a corrupt size cannot wrap round to a small need.
    int64_t llNeedKiB = 0;
    if (__builtin_mul_overflow(llPackageKiB, 2, &llNeedKiB)) {
        llNeedKiB = llPackageKiB > 0 ? INT64_MAX : INT64_MIN;
    }
    SzListGuard list{QLIBCSzListAlloc(1024)};
    if (!list.psl) {
        return UPDT_ERR_SPACE;
    }
    FS_PATH_FILTER filter = {"/volume", FS_MODE_RW};
    if (QORVFSPathEnum(&filter, &list.psl) != 0) {
        QLIB_LOGERR("Failed to enumerate file system path, errno=%d \n", QLIBCErrGet());
        return UPDT_ERR_SPACE;
    }
    int nPaths = static_cast<int>(list.psl->nItem);
    int nExternal = 0;
    for (int i = 0; i < nPaths; ++i) {
        const char *szPath = QLIBCSzListGet(list.psl, i);
        QORVVOLPATH volPath = {};
        if (!szPath || QORVVolumePathParse(szPath, &volPath) != 1 || volPath.nKind != QORV_VOLUME_INTERNAL) {
            ++nExternal;
            continue;
        }
        uint64_t ullFreeKiB = QORVFSGetFSAvailSize(szPath) / 1024;
        if (llNeedKiB < 0 || static_cast<uint64_t>(llNeedKiB) < ullFreeKiB) {
            QLIB_LOGERR("%s, err=%d", kPackageCheck, 0);
            return 0;
        }
    }
    if (nExternal == nPaths) {
        QLIB_LOGERR("%s, err=%d", kPackageCheck, 0);
        return 0;
    }
    QLIB_LOGERR("[%s] Find [%d] internal volume, external volume count= [%d]", kPackageCheck, nPaths, nExternal);
    // Whole MiB, rounded up past the need, shown with two decimals.
    int64_t llShownMiB = llNeedKiB / 1024 + 1;
    char szMessage[160];
    (void)snprintf(szMessage, sizeof(szMessage),
                   "Insufficient capacity for update. Please make sure the volume has at least %.2f MB available.",
                   static_cast<double>(llShownMiB));
    UPDTSetExtraMessage(szMessage);
    QLIB_LOGERR("%s, err=%d", kPackageCheck, -1);
    return UPDT_ERR_SPACE;
}

// A network installation replaces the system on the disk: it must not be
// newer than the patch (the same build may be installed again). A disk
// without a readable system takes any patch.
int CheckDiskSystem(const PatchVersionInfo *pPatch)
{
    char szRootDev[32] = "";
    if (QORVDiskSysDevicePathGet(szRootDev, sizeof(szRootDev)) != 0 ||
        UPDTMountRootPartition(szRootDev, UPDT_ROOT_MOUNT) != 0) {
        QLIB_LOGERR("fail to mount root partition at %s", UPDT_ROOT_MOUNT);
        return UPDT_ERR_MOUNT_ROOT;
    }
    SystemVersionInfo disk;
    int code = 0;
    if (UPDTGetSystemVersion(UPDT_ROOT_MOUNT, &disk, &code) != 0) {
        return 0;
    }
    code = 0;
    UPDTCompareVersion(&disk, pPatch, 1, 1, &code);
    return code;
}

int AnalyzeSteps(int fNetworkInstall, PatchVersionInfo *pPatch)
{
    int code = 0;
    *pPatch = {};
    if (UPDTGetPatchVersion(gszUpdaterPath, pPatch, &code) != 0) {
        return code;
    }
    if (!UPDTCheckSysPartitionSize(pPatch->extractsize)) {
        UPDTSetExtraMessage("System volume is insufficient to extract upgrade patch, please backup all files and "
                            "restore to factory default.");
        return UPDT_ERR_SPACE;
    }
    SystemVersionInfo system;
    if (UPDTGetSystemVersion("/", &system, &code) != 0 ||
        UPDTCompareVersion(&system, pPatch, fNetworkInstall, 0, &code) != 0) {
        return code;
    }
    if (strncmp(system.szUnique, pPatch->szUnique, UPDT_UNIQUE_SIZE - 1) != 0) {
        QLIB_LOGERR("Org Unique = [%s], New Unique=[%s]", system.szUnique, pPatch->szUnique);
        return UPDT_ERR_MODEL;
    }
    code = CheckPackageSize(pPatch->packageextractsize);
    if (code != 0) {
        return code;
    }
    return fNetworkInstall ? CheckDiskSystem(pPatch) : 0;
}

} // namespace

int UPDTAnalyze(int fNetworkInstall, PatchVersionInfo *pPatch)
{
    if (!pPatch) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    int code = AnalyzeSteps(fNetworkInstall, pPatch);
    UPDTUmountForce(UPDT_ROOT_MOUNT);
    return code;
}
