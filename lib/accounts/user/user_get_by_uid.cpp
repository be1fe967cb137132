// The user of a uid: a local user from the user database, else whoever the
// system's name service knows by that uid (system accounts, domain and
// directory users), with the password facts of the shadow entry.
#include <errno.h>
#include <pwd.h>
#include <shadow.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_user.h"

namespace
{

constexpr size_t kFirstBuffer = 4096;
constexpr int kMaxDoublings = 16;

using Buffer = MallocText;

// Calls lookup(buffer, size) with a buffer that doubles while the answer
// does not fit. Its result, or ERANGE after the last doubling, ENOMEM when
// a buffer cannot be had.
template <typename Lookup> int Grow(Buffer *pBuf, Lookup lookup)
{
    size_t cb = kFirstBuffer;
    for (int nDoubled = 0;; ++nDoubled, cb *= 2) {
        pBuf->reset(static_cast<char *>(malloc(cb)));
        if (!*pBuf) {
            return ENOMEM;
        }
        int ret = lookup(pBuf->get(), cb);
        if (ret != ERANGE || nDoubled == kMaxDoublings) {
            return ret;
        }
    }
}

} // namespace

int QORVUserGetByUID(uid_t uid, PQORVUSER *ppUser)
{
    if (!ppUser) {
        QLIB_LOG_INVALID_ARG("NULL != ppUser", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (UserGetByUIDFromDB(uid, ppUser) == 0) {
        return 0;
    }

    struct passwd pw, *pPw = nullptr;
    Buffer pwBuf;
    int ret = Grow(&pwBuf, [&](char *p, size_t cb) { return getpwuid_r(uid, &pw, p, cb, &pPw); });
    if (ret == ERANGE) {
        QLIB_LOGERR("getpwuid_r failed. [%u]. Too many buffer needed.", static_cast<unsigned>(uid));
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (ret == ENOMEM) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (ret != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    if (!pPw) {
        QLIB_ERR_SET(ERR_NO_SUCH_USER);
        return -1;
    }

    struct spwd sp, *pSp = nullptr;
    Buffer spBuf;
    ret = Grow(&spBuf, [&](char *p, size_t cb) { return getspnam_r(pPw->pw_name, &sp, p, cb, &pSp); });
    if (ret == ERANGE) {
        QLIB_LOGERR("getspnam_r failed. [%s]. Too many buffer needed.", pPw->pw_name);
    }
    if (ret != 0) {
        pSp = nullptr;
    }

    int iExpireDay = -1;
    int iChangeLocked = 0;
    const char *szPasswd = nullptr;
    if (pSp) {
        szPasswd = pSp->sp_pwdp;
        iExpireDay = static_cast<int>(pSp->sp_expire);
        long lToday = static_cast<long>(time(nullptr) / 86400);
        iChangeLocked = lToday - pSp->sp_lstchg < pSp->sp_min ? 1 : 0;
    }
    return QORVUserAlloc(ppUser, pPw->pw_name, szPasswd, static_cast<int>(pPw->pw_uid), static_cast<int>(pPw->pw_gid),
                         pPw->pw_gecos, pPw->pw_dir, pPw->pw_shell, iExpireDay, iChangeLocked, nullptr);
}
