// The passwd facts of a uid through the name service, the name among them.
#include <vector>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

// Returns 1 with the requested facts filled in, 0 when no passwd entry has the uid, and -1 when
// the lookup fails or a fact cannot be copied out.
int QORVUserInfoGetFromNssByUid(uid_t uid, char *szName, size_t cbName, int *pGid, char *szGecos, size_t cbGecos,
                                char *szDir, size_t cbDir, char *szShell, size_t cbShell, int *pChangeLocked,
                                int *pExpireDay)
{
    struct passwd pw;
    std::vector<char> buf;
    int found = UserNssPasswd(nullptr, uid, false, &pw, &buf);
    if (found < 0) {
        QLIB_LOGERR("getpwuid_r [%u] failed. %m", static_cast<unsigned>(uid));
        return -1;
    }
    // An unknown uid is not an error here: no error code is set, unlike the by-name lookup's
    // ERR_NO_SUCH_USER.
    if (found == 0) {
        return 0;
    }
    if (szName && cbName > 0 && !UserCopyOut(pw.pw_name, szName, cbName)) {
        return -1;
    }
    if (!UserNssFactsOut(pw, pGid, szGecos, cbGecos, szDir, cbDir, szShell, cbShell, pChangeLocked, pExpireDay)) {
        return -1;
    }
    return 1;
}
