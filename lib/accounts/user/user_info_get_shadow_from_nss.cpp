// A user's shadow facts through the name service: the password field and
// the numbers a caller asks for.
#include <vector>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

// Returns 1 with each non-null output filled in and 0 when the name has no shadow entry. It
// returns -1 for a null name, a failed lookup or a password that cannot be copied out.
int UserInfoGetShadowFromNss(const char *szName, char *szPasswd, size_t cbPasswd, long *pLastChange, long *pMin,
                             long *pMax, long *pWarn, long *pInactive, long *pExpireDay)
{
    if (!szName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct spwd sp;
    std::vector<char> buf;
    int found = UserNssShadow(szName, false, &sp, &buf);
    if (found < 0) {
        QLIB_LOGERR("getspnam_r [%s] failed. %m", szName);
        return -1;
    }
    if (found == 0) {
        return 0;
    }
    if (szPasswd && cbPasswd > 0 && !UserCopyOut(sp.sp_pwdp, szPasswd, cbPasswd)) {
        return -1;
    }
    // Pairs each output with its shadow field, so one loop fills the requested ones and skips null
    // pointers. The numbers pass through unchanged, with the last change and the expiry counted in
    // days since 1970.
    const struct {
        long *pOut;
        long value;
    } rgNumbers[] = {
        {pLastChange, sp.sp_lstchg}, {pMin, sp.sp_min},        {pMax, sp.sp_max},
        {pWarn, sp.sp_warn},         {pInactive, sp.sp_inact}, {pExpireDay, sp.sp_expire},
    };
    for (const auto &n : rgNumbers) {
        if (n.pOut) {
            *n.pOut = n.value;
        }
    }
    return 1;
}
