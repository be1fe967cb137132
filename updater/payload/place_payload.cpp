// Puts the system payload of the patch on the data volume for the next
// system start: decompressed when the volume has room for it (or when asked
// to), else moved as it is, which costs no room on the same volume. A
// failure removes whatever this step or an earlier run left staged on the
// volume, so the next start never takes a half-written payload.
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "payload.h"
#include "payload_internal.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "updater.h"

namespace
{

// Decompress only where payload and packages fit with 10 MiB to spare.
bool ShouldDecompress(const PatchVersionInfo *pPatch, int fForceDecompress)
{
    if (fForceDecompress) {
        return true;
    }
    int64_t llNeed = 0;
    if (__builtin_add_overflow(pPatch->extractsize, pPatch->packageextractsize, &llNeed)) {
        // Sizes no volume has: the payload cannot be extracted anywhere.
        llNeed = pPatch->extractsize > 0 ? INT64_MAX : 0;
    }
    if (llNeed <= 0) {
        QLIB_LOGERR("Bad parameters %lld", static_cast<long long>(llNeed));
        return false;
    }
    struct statfs st;
    if (statfs(gszVolumePath, &st) != 0) {
        QLIB_LOGERR("Failed to statfs %s [%m]", gszVolumePath);
        return false;
    }
    unsigned long long ullFreeKiB = static_cast<unsigned long long>(st.f_bsize) * st.f_bavail / 1024;
    unsigned long long ullRequire = static_cast<unsigned long long>(llNeed) + UPDT_PAYLOAD_SPARE_KIB;
    if (ullRequire > ullFreeKiB) {
        QLIB_LOGERR("Require %llu KB > free space %llu KB", ullRequire, ullFreeKiB);
        return false;
    }
    return true;
}

int MovePayload(const std::string &payload, const std::string &moved)
{
    QLIB_LOGERR("Move hda1.tgz to QorvUpgrade.tar.gz");
    if (QLIBCProcExec("/bin/mv", "-f", payload.c_str(), moved.c_str()) != 0) {
        std::string cmd = "/bin/mv -f " + payload + " " + moved;
        QLIB_LOGERR("UPDTExecute(%s) fail.", cmd.c_str());
        return -1;
    }
    return 0;
}

// A group install assembles storage with the new release's tools before
// the system starts from it. The kernel module is a nice-to-have.
int GetGroupInstallTools(const std::string &tar)
{
    QLIB_LOGERR("Get tools for group install");
    const char *rgszTools[] = {
        "/bin/tar", "-xf", tar.c_str(), "-C", gszVolumePath, "sbin/lvm", "usr/qorv/bin/spacetool", nullptr};
    if (QLIBCProcExecv(rgszTools[0], const_cast<char *const *>(rgszTools), 1) != 0) {
        std::string cmd = "/bin/tar -xf " + tar + " -C " + gszVolumePath + " sbin/lvm usr/qorv/bin/spacetool";
        QLIB_LOGERR("UPDTExecute(%s) fail.", cmd.c_str());
        return -1;
    }
    const char *rgszModule[] = {"/bin/tar", "-xf", tar.c_str(), "-C", gszVolumePath, "lib/modules/dm-mod.ko", nullptr};
    QLIBCProcExecv(rgszModule[0], const_cast<char *const *>(rgszModule), 1);
    return 0;
}

// The group installer (root) leaves its marker in "/tmp", where a local
// user may plant the name as well: a planted marker would have the run take
// tools out of a payload that need not carry them, and fail it when it does
// not. Only root's own marker counts: a name of root's, and for a file one
// with a single link (a hard link is another name for someone else's file).
bool IsGroupInstall()
{
    struct stat st;
    if (lstat(UPDT_GROUP_INSTALL_MARK, &st) != 0) {
        return false;
    }
    if (st.st_uid != 0 || (S_ISREG(st.st_mode) && st.st_nlink != 1)) {
        QLIB_LOGERR("%s is not root's own marker: no group install", UPDT_GROUP_INSTALL_MARK);
        return false;
    }
    return true;
}

void RemoveStaged(const std::string &volume)
{
    for (const char *szName : {UPDT_PAYLOAD_TAR, UPDT_PAYLOAD_MOVED}) {
        std::string path = volume + "/" + szName;
        if (PayloadNameExists(path) && unlink(path.c_str()) != 0) {
            QLIB_LOGERR("unlink %s fail [%m]", path.c_str());
        }
    }
    std::string packages = volume + "/" UPDT_PACKAGES_STAGED;
    if (PayloadNameExists(packages) && QLIBCProcExec("/bin/rm", "-rf", packages.c_str()) != 0) {
        QLIB_LOGERR("remove %s fail [%m]", packages.c_str());
    }
}

} // namespace

int UPDTPlacePayload(const PatchVersionInfo *pPatch, int fForceDecompress)
{
    if (!pPatch) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    std::string payload = std::string(gszUpdaterPath) + "/" UPDT_PAYLOAD_FILE;
    if (!PayloadNameExists(payload)) {
        return 0;
    }
    std::string volume = gszVolumePath;
    int ret;
    if (ShouldDecompress(pPatch, fForceDecompress)) {
        QLIB_LOGERR("Decompress hda1.tgz to QorvUpgrade.tar");
        std::string tar = volume + "/" UPDT_PAYLOAD_TAR;
        ret = UPDTDecompressPayload(payload.c_str(), tar.c_str(), pPatch->extractsize);
        if (ret == 0 && IsGroupInstall()) {
            ret = GetGroupInstallTools(tar);
        }
    } else {
        ret = MovePayload(payload, volume + "/" UPDT_PAYLOAD_MOVED);
    }
    if (ret != 0) {
        RemoveStaged(volume);
        QLIB_LOGERR("Fail to move/extract hda1 and packages!!");
        return -1;
    }
    return 0;
}
