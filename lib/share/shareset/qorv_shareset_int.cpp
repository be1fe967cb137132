// Helpers of share set and delete.
#include "qorv_shareset_int.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_shareenc.h"

int ShareSetIIsSharePath(const char *szPath)
{
    if (!szPath || strncmp(szPath, "/volume", 7) != 0) {
        return 0;
    }
    int nComponents = 0;
    const char *p = szPath + 1;
    while (true) {
        const char *end = strchr(p, '/');
        size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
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

int ShareSetIFolderMake(const char *szPath)
{
    int state = QORVShareCheckFolderState(szPath);
    if (state < 0) {
        return -1;
    }
    if (state == 0) {
        struct stat st {};
        if (lstat(szPath, &st) == 0) {
            if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
                QLIB_LOGERR("Failed to mkdir , path=%s\n", szPath);
                QLIB_ERR_SET(ERR_WRITE);
                return -1;
            }
            if (unlink(szPath) != 0) {
                QLIB_LOGERR("Failed to mkdir , path=%s\n", szPath);
                QLIB_ERR_SET(ERR_WRITE);
                return -1;
            }
        }
        if (mkdir(szPath, 0777) != 0) {
            QLIB_LOGERR("Failed to mkdir , path=%s\n", szPath);
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
    }
    if (PLATSyscall(PLAT_SYS_SHARE_PREPARE, reinterpret_cast<long>(szPath), -1, 2) <= 0) {
        chmod(szPath, 0777);
    }
    return 0;
}

int ShareSetIEncAction(int iAction, int iSubAction, const char *szName, const QORVSHARE *pShare, char *szOut,
                       int cbOut)
{
    (void)iSubAction;
    if (iAction == QORV_ENC_ACTION_PATH_GET && pShare && szOut && cbOut > 0) {
        QORVSHAREENCACTION action{};
        snprintf(action.szName, sizeof(action.szName), "%s", szName ? szName : pShare->szName);
        action.nKeyBytes = static_cast<int16_t>(pShare->cbEncKey);
        action.pShare = const_cast<PQORVSHARE>(pShare);
        if (QORVShareEncryptionPathGet(&action) != 0) {
            return -1;
        }
        snprintf(szOut, static_cast<size_t>(cbOut), "%s", action.szEncPath);
        return 0;
    }
    // The other actions (mount, key save, rename, removal) are not part of
    // this build: a change that needs them fails before it is stored.
    QLIB_ERR_SET(ERR_EXTERNAL);
    return -1;
}
