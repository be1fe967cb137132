// A domain or directory user's record through the name service: the passwd
// entry, and the shadow entry when there is one for the password, the
// expiry and whether the user may change the password.
#include <ctime>
#include <vector>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int UserGetFromNss(const char *szName, PQORVUSER *ppUser)
{
    if (!szName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!ppUser) {
        QLIB_LOG_INVALID_ARG("NULL != ppUser", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct passwd pw;
    std::vector<char> pwBuf;
    int found = UserNssPasswd(szName, 0, true, &pw, &pwBuf);
    if (found <= 0) {
        if (found == 0) {
            QLIB_ERR_SET(ERR_NO_SUCH_USER);
        }
        return -1;
    }
    struct spwd sp;
    std::vector<char> spBuf;
    bool blShadow = UserNssShadow(pw.pw_name, true, &sp, &spBuf) == 1;
    const char *szPasswd = nullptr;
    int iExpireDay = -1;
    int iChangeLocked = 0;
    if (blShadow) {
        szPasswd = sp.sp_pwdp;
        iExpireDay = static_cast<int>(sp.sp_expire);
        iChangeLocked = time(nullptr) / 86400 - sp.sp_lstchg < sp.sp_min ? 1 : 0;
    }
    return QORVUserAlloc(ppUser, pw.pw_name, szPasswd, static_cast<int>(pw.pw_uid), static_cast<int>(pw.pw_gid),
                         pw.pw_gecos, pw.pw_dir, pw.pw_shell, iExpireDay, iChangeLocked, nullptr);
}
