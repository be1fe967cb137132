// Helpers of the move steps.
#include "qorv_sharemove_int.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_copy.h"
#include "qorv_mountvol.h"
#include "qorv_sharemove.h"

namespace
{
// Limits in bytes without the NUL: a share name of up to 491 and a whole path of up to 4095. The
// buffers below add one byte for the NUL.
enum : size_t { SHARE_MOVE_NAME_MAX = 491, SHARE_MOVE_PATH_MAX = 4095 };
}

int ShareMoveIsSharePath(const char *szPath)
{
    // Only the first seven characters are compared, so any first component beginning with "volume"
    // passes this test.
    if (!szPath || strncmp(szPath, "/volume", 7) != 0) {
        return 0;
    }
    // Components after the leading '/': the volume, then at least a name.
    int nComponents = 0;
    const char *p = szPath + 1;
    while (true) {
        const char *end = strchr(p, '/');
        size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
        // E.g. /volume1/docs has the components volume1 and docs and gives 1. /volume1,
        // /volume1/docs/ (empty last component) and /volume1/../x give 0.
        if (len == 0 || (len == 1 && p[0] == '.') || (len == 2 && p[0] == '.' && p[1] == '.')) {
            return 0;
        }
        ++nComponents;
        if (!end) {
            break;
        }
        p = end + 1;
    }
    return nComponents >= 2 ? 1 : 0;
}

int ShareMoveCopyTargetGet(const char *szDestPath, std::string &out)
{
    char szVol[SHARE_MOVE_PATH_MAX + 1];
    char szName[SHARE_MOVE_PATH_MAX + 1];
    if (!ShareMoveIsSharePath(szDestPath) || ShareMoveVolPathGet(szDestPath, szVol, sizeof(szVol)) != 0 ||
        ShareMoveNameGet(szDestPath, szName, sizeof(szName)) != 0 || strlen(szName) > SHARE_MOVE_NAME_MAX) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // E.g. /volume2/docs gives /volume2/@tmp/docs.
    out = std::string(szVol) + "/@tmp/" + szName;
    if (out.size() > SHARE_MOVE_PATH_MAX) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}

int ShareMoveDestVolCheck(const char *szDestPath)
{
    char szVol[SHARE_MOVE_PATH_MAX + 1];
    if (ShareMoveVolPathGet(szDestPath, szVol, sizeof(szVol)) != 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The volume itself is asked: the destination folder may not exist yet.
    QORVVOLINFOLIST info{};
    if (QORVMountVolInfoGet(szVol, &info) != 0) {
        QLIB_LOGERR("Failed to get volume info = %s, qorverr=[0x%04X]", szDestPath, QLIBCErrGet());
        QLIB_ERR_SET(ERR_NO_VOLUME);
        return -1;
    }
    if (!info.blWritable) {
        QLIB_LOGERR("%s is crashed", szVol);
        QLIB_ERR_SET(ERR_READ_ONLY_FS);
        return -1;
    }
    return 0;
}

int ShareMoveTargetClear(const char *szPath)
{
    struct stat st {
    };
    if (lstat(szPath, &st) != 0) {
        // A path that doesn't exist counts as cleared.
        return errno == ENOENT ? 0 : -1;
    }
    // lstat sees a link itself, so a link or file is unlinked rather than followed. Only a real
    // folder goes to SHAREIRemoveDir, whose 1 means done.
    if (!S_ISDIR(st.st_mode)) {
        return unlink(szPath) == 0 || errno == ENOENT ? 0 : -1;
    }
    return SHAREIRemoveDir(szPath, 0) == 1 ? 0 : -1;
}

int ShareMoveIsDbShare(const char *szDestPath)
{
    const char *slash = strrchr(szDestPath, '/');
    // E.g. /volume1/@database/mysql gives 1. "@database" may stand anywhere in the path, but the
    // last component must be exactly mysql.
    return slash && strcmp(slash + 1, "mysql") == 0 && strstr(szDestPath, "@database") ? 1 : 0;
}

int ShareMoveCopyTree(const char *szSrc, const char *szDest, QORVCOPYOPTION *pCopyOpt)
{
    // The caller's block is handed on as a copy: a share's data is copied,
    // never moved file by file, and its access lists go along.
    QORVCOPYOPTION opt{};
    // A null option block copies with zeroed defaults.
    if (pCopyOpt) {
        opt = *pCopyOpt;
    }
    opt.blMove = 0;
    opt.blCopyACL = 1;
    if (QORVCopyFileCopyDirectory(szSrc, szDest, &opt) != 0) {
        QLIB_ERR_SET(ERR_COPY);
        return -1;
    }
    return 0;
}

void ShareMoveAclCopy(const char *szSrc, const char *szDest)
{
    int ret = QLIBCProcExec(SHARE_ACL_TOOL, "-copy", szSrc, szDest);
    // Only a negative return or 255 is logged; any other exit code passes silently.
    if (ret < 0 || ret == 255) {
        QLIB_LOGERR("Failed to copy ACL from [%s] to [%s]", szSrc, szDest);
    }
}
