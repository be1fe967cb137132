// The passwd facts of a name through the name service (a domain or
// directory user's real ids, for one), with whether the user may change
// the password and when the account expires.
#include <vector>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int QORVUserInfoGetFromNssByName(const char *szName, int *pUid, int *pGid, char *szGecos, size_t cbGecos, char *szDir,
                                 size_t cbDir, char *szShell, size_t cbShell, int *pChangeLocked, int *pExpireDay)
{
    if (!szName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct passwd pw;
    std::vector<char> buf;
    int found = UserNssPasswd(szName, 0, true, &pw, &buf);
    if (found <= 0) {
        if (found == 0) {
            QLIB_ERR_SET(ERR_NO_SUCH_USER);
        }
        return -1;
    }
    if (pUid) {
        *pUid = static_cast<int>(pw.pw_uid);
    }
    if (!UserNssFactsOut(pw, pGid, szGecos, cbGecos, szDir, cbDir, szShell, cbShell, pChangeLocked, pExpireDay)) {
        return -1;
    }
    return 1;
}
