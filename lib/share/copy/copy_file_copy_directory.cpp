// Copies or moves a folder tree. A destination inside the source is
// refused: the walk would copy its own copy until the paths ran out.
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_copy.h"
#include "qorv_copy_int.h"
#include "qorv_fs.h"

namespace
{

// The destination as it will be reached: its folder resolved, its own name
// kept (it may not exist yet).
bool InsideSource(const char *szSrc, const char *szDst)
{
    char szRealSrc[PATH_MAX];
    char szRealFolder[PATH_MAX];
    std::string folder = copy::FolderOf(szDst);
    if (!realpath(szSrc, szRealSrc) || !realpath(folder.c_str(), szRealFolder)) {
        return false;
    }
    std::string dst(szDst);
    while (dst.size() > 1 && dst.back() == '/') {
        dst.pop_back();
    }
    std::string target = std::string(szRealFolder) + "/" + dst.substr(dst.rfind('/') + 1);
    char szRealDst[PATH_MAX];
    if (realpath(target.c_str(), szRealDst)) {
        target = szRealDst;
    }
    std::string src(szRealSrc);
    return target == src || target.compare(0, src.size() + 1, src + "/") == 0;
}

// Inside the shared folders of the volumes (/volume1/share/folder) the
// file index follows the copy.
int FileIndexFlag(const char *szSrc)
{
    if (strncmp(szSrc, "/volume", 7) != 0) {
        return 0;
    }
    int parts = 0;
    for (const char *p = szSrc; *p;) {
        while (*p == '/') {
            ++p;
        }
        if (*p) {
            ++parts;
        }
        while (*p && *p != '/') {
            ++p;
        }
    }
    return parts >= 3 ? 1 : 0;
}

} // namespace

int QORVCopyFileCopyDirectory(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt)
{
    if (!szSrc || !szDst) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int iSrcType = copy::FsTypeOf(szSrc, __FILE_NAME__, __LINE__);
    if (iSrcType < 0) {
        return -1;
    }
    std::string folder = copy::FolderOf(szDst);
    int iDstType = copy::FsTypeOf(folder.c_str(), __FILE_NAME__, __LINE__);
    if (iDstType < 0) {
        return -1;
    }
    if (InsideSource(szSrc, szDst)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    mode_t old = umask(0);
    int ret = QORVCopyDirectoryRecurse(szSrc, szDst, pOpt, iSrcType, iDstType, FileIndexFlag(szSrc));
    umask(old);
    return ret;
}
