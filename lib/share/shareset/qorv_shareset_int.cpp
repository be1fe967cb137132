// Helpers of share set and delete.
#include "qorv_shareset_int.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../qorv_share_names_int.h"
#include "../sharemove/qorv_sharemove_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_shareenc.h"

int ShareSetIIsSharePath(const char *szPath)
{
    return ShareMoveIsSharePath(szPath);
}

int ShareSetICheckRecord(const QORVSHARE *pShare)
{
    if (!pShare || !pShare->szName || !pShare->szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!BlQLIBIsShareName(pShare->szName)) {
        QLIB_LOGERR("Bad BlQLIBIsShareName with %s", pShare->szName);
        QLIB_ERR_SET(ERR_BAD_SHARE_NAME);
        return -1;
    }
    if (!ShareSetIIsSharePath(pShare->szPath)) {
        QLIB_LOGERR("Illegal path [%s]", pShare->szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}

int ShareSetIFolderMake(const char *szPath)
{
    int state = QORVShareCheckFolderState(szPath);
    if (state < 0) {
        return -1;
    }
    // A link is replaced even when it leads to a folder: a share must not
    // lead its clients off its volume.
    struct stat stLink {
    };
    if (state == 1 && lstat(szPath, &stLink) == 0 && S_ISLNK(stLink.st_mode)) {
        state = 0;
    }
    if (state == 0) {
        struct stat st {
        };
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
    // A share may lie inside another share, whose users could put a link at
    // the name once the folder is made: its mode goes through its own
    // descriptor.
    if (PLATSyscall(PLAT_SYS_SHARE_PREPARE, reinterpret_cast<long>(szPath), -1, 2) <= 0 &&
        sharenames::ChmodFolder(szPath, 0777) != 0) {
        QLIB_LOGERR("Failed to chmod %s, errno=%d/%m", szPath, errno);
    }
    return 0;
}

int ShareSetIEncAction(int iAction, int iSubAction, const char *szName, const QORVSHARE *pShare, char *szOut, int cbOut)
{
    if (!pShare) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The request record is large; it lives on the heap.
    auto *pAction = static_cast<PQORVSHAREENCACTION>(calloc(1, sizeof(QORVSHAREENCACTION)));
    if (!pAction) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // A cut name would act on another share's key and folders.
    if (QLIBCCopyOut(pAction->szName, sizeof(pAction->szName), szName ? szName : pShare->szName) != 0) {
        free(pAction);
        return -1;
    }
    pAction->nKeyBytes = static_cast<int16_t>(pShare->cbEncKey);
    pAction->iKeyMode = iSubAction;
    pAction->pShare = const_cast<PQORVSHARE>(pShare);
    pAction->fKeepKey = iAction == QORV_ENC_ACTION_REMOVE && iSubAction == SHARESET_ENC_KEEP_KEY ? 1 : 0;
    if (pAction->fKeepKey) {
        pAction->iKeyMode = 0;
    }
    int ret = QORVShareEncryptionAction(iAction, pAction);
    if (ret == 0 && szOut && cbOut > 0) {
        ret = QLIBCCopyOut(szOut, static_cast<size_t>(cbOut), pAction->szEncPath);
    }
    free(pAction);
    return ret;
}
