/*
 * Small helpers the copy routes share: path and volume look-ups that turn statfs failures into the
 * library's error record, and the owner, attributes, times and ACL given to a destination.
 * Failures to carry attributes, times or the ACL are only logged, never returned, and nothing here
 * keeps state between calls.
 */
#include "qorv_copy_int.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_ea.h"
#include "qorv_fs.h"

namespace copy
{

// Trailing slashes are dropped first, and repeated slashes before the name collapse: "/a//b/"
// gives "/a", "/a" gives "/", and a bare "b" gives ".".
std::string FolderOf(const char *szPath)
{
    std::string path(szPath);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    while (slash > 0 && path[slash - 1] == '/') {
        --slash;
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

void StatfsFailed(const char *szFile, int line, const char *szPath, int err)
{
    syslog(LOG_ERR, "%s:%d failed to statfs %s, reason=[(%d)%s]", szFile, line, szPath, err, strerror(err));
    if (err == EIO || err == ENOENT || err == ENOTDIR) {
        QLIBCErrSet(ERR_NO_DEVICE, szFile, line);
    } else if (err == EACCES) {
        QLIBCErrSet(ERR_ACCESS, szFile, line);
    } else {
        QLIBCErrSet(ERR_EXTERNAL, szFile, line);
    }
}

// statfs runs first so that an unreachable path gets its own code. A negative type from
// QORVGetFSType is recorded as EINVAL, which maps to ERR_EXTERNAL, and is still returned.
int FsTypeOf(const char *szPath, const char *szFile, int line)
{
    struct statfs sfs;
    if (PLATStatfs(szPath, &sfs) != 0) {
        StatfsFailed(szFile, line, szPath, errno);
        return -1;
    }
    int type = QORVGetFSType(szPath, 0);
    if (type < 0) {
        StatfsFailed(szFile, line, szPath, EINVAL);
    }
    return type;
}

// With blKeepOwner 1 the source's owner is kept. Otherwise only a process with effective uid 0
// sets one, and a zero uid or gid in the options falls back to the defaults. False means the file
// keeps the owner it was created with.
bool OwnerFor(const QORVCOPYOPTION &opt, const struct stat &stSrc, uid_t &uid, gid_t &gid)
{
    if (opt.blKeepOwner == 1) {
        uid = stSrc.st_uid;
        gid = stSrc.st_gid;
        return true;
    }
    if (geteuid() != 0) {
        return false;
    }
    uid = opt.uidOwner ? opt.uidOwner : QORV_COPY_DEFAULT_UID;
    gid = opt.gidOwner ? opt.gidOwner : QORV_COPY_DEFAULT_GID;
    return true;
}

void CarryAttributes(int fdDst, const char *szDst, int smbBits, long further, const struct stat &stSrc, int prio)
{
    static const struct {
        int bit;
        int request;
        const char *name;
    } kBits[] = {{PLAT_SMB_ARCHIVE, PLAT_F_SETSMB_ARCHIVE, "F_SETSMB_ARCHIVE"},
                 {PLAT_SMB_HIDDEN, PLAT_F_SETSMB_HIDDEN, "F_SETSMB_HIDDEN"},
                 {PLAT_SMB_SYSTEM, PLAT_F_SETSMB_SYSTEM, "F_SETSMB_SYSTEM"}};
    for (const auto &b : kBits) {
        // A smbBits of 0 or below sets nothing. Each set bit is applied by its own request, and a
        // failure is logged at the caller's priority.
        if (smbBits > 0 && (smbBits & b.bit) && PLATFcntlSmbAttr(fdDst, b.request) != 0) {
            QLIB_LOG(prio, "%s(%s): (errno:%d %m)", b.name, szDst, errno);
        }
    }
    struct timespec times[2] = {stSrc.st_atim, stSrc.st_mtim};
    if (futimens(fdDst, times) != 0) {
        QLIB_LOGERR("utime(%s) (errno:%d %m)", szDst, errno);
    }
    // A further time of 0 or -1 is not carried.
    if (further != 0 && further != -1) {
        // The call takes a path; the descriptor's own name keeps it on the
        // file that was opened, whatever the destination path holds now.
        const std::string fdPath = "/proc/self/fd/" + std::to_string(fdDst);
        int32_t pair[2] = {static_cast<int32_t>(further), static_cast<int32_t>(stSrc.st_mtime)};
        if (PLATSyscall(PLAT_SYS_COPY_TIMES, reinterpret_cast<long>(fdPath.c_str()), reinterpret_cast<long>(pair)) !=
            0) {
            QLIB_LOGERR("QORVUtime(%s): (errno:%d %m)", szDst, errno);
        }
    }
}

void CopyAcl(const char *szSrc, const char *szDst)
{
    if (QLIBCProcExec(QORV_ACL_TOOL, "-copy", szSrc, szDst) < 0) {
        QLIB_LOGERR("Failed to copy ACL from [%s] to [%s]", szSrc, szDst);
    }
}

const QORVCOPYOPTION &OptionsOrDefault(const QORVCOPYOPTION *pOpt)
{
    // Every flag and callback is zero, so absent options mean no overwrite, no callbacks, and an
    // owner only by OwnerFor's root rule.
    static const QORVCOPYOPTION kZero = {};
    return pOpt ? *pOpt : kZero;
}

bool IsCarriedByStreams(const char *szName)
{
    return strncmp(szName, "._", 2) == 0 || QORVEAIsHiddenDir(szName) == 1;
}

} // namespace copy
