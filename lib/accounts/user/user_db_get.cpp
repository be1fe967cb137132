// Reads one user from the database: the passwd line, and for a local user
// the shadow line and the misc record (privilege bits and mail).
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_user.h"

namespace
{

// Frees the blocks of the unpacked lines.
struct Unpacked {
    // Each pointer holds the block its unpack call returned, and the destructor frees it on every
    // return path of QORVUserDBGet, early ones included.
    struct passwd *pPw = nullptr;
    int cbPw = 0;
    struct spwd *pSp = nullptr;
    int cbSp = 0;
    ~Unpacked()
    {
        free(pPw);
        free(pSp);
    }
};

} // namespace

// A user that is not local gets no password, expiry day -1 (never expired), change flag 0 and
// privilege 0; *ppUser is refilled in place by QORVUserAlloc.
int QORVUserDBGet(PQORVUSERDB pUserDB, const char *szKey, PQORVUSER *ppUser)
{
    if (!pUserDB || !pUserDB->pPWDName || !pUserDB->pPWDShadow || !pUserDB->pPWDQorvser || !szKey || !ppUser) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string key = szKey;
    std::string line;
    if (accounts::GetText(pUserDB->pPWDName, key, &line) != 0) {
        // Every lookup failure is reported as ERR_NO_SUCH_USER, replacing the lower error code.
        QLIB_ERR_SET(ERR_NO_SUCH_USER);
        return -1;
    }
    Unpacked u;
    if (QORVUserDBUnpackPasswd(line.c_str(), &u.pPw, &u.cbPw) != 0) {
        return -1;
    }

    const char *szPasswd = nullptr;
    int iExpireDay = -1;
    int iChangeLocked = 0;
    int iPrivilege = 0;
    std::string mail;
    bool blMail = false;
    if (AccountTypeOfName(u.pPw->pw_name) == QORV_ACCOUNT_LOCAL) {
        std::string shadow;
        if (accounts::GetText(pUserDB->pPWDShadow, key, &shadow) != 0 ||
            QORVUserDBUnpackShadow(shadow.c_str(), &u.pSp, &u.cbSp) != 0) {
            return -1;
        }
        szPasswd = u.pSp->sp_pwdp;
        iExpireDay = static_cast<int>(u.pSp->sp_expire);
        // For example, sp_min 99999 with sp_max 99999 gives 1, while sp_min 0 with sp_max 99999
        // gives 0.
        iChangeLocked = u.pSp->sp_min >= u.pSp->sp_max ? 1 : 0;

        // The administrator's privileges and mail never come from here.
        std::string misc;
        // The comparison ignores case, so the key "ADMIN" also skips the misc record.
        if (strcasecmp(szKey, "admin") != 0) {
            if (accounts::GetText(pUserDB->pPWDQorvser, key, &misc) == 0) {
                size_t pos1 = misc.find(':');
                if (pos1 == std::string::npos) {
                    QLIB_ERR_SET(ERR_BAD_FORMAT);
                    return -1;
                }
                // strtol stops at the next colon. For example, "BOB:5:" gives privilege 5 and an
                // empty mail, while "BOB:5" gives privilege 5 and no mail at all.
                iPrivilege = static_cast<int>(strtol(misc.c_str() + pos1 + 1, nullptr, 10));
                size_t pos2 = misc.find(':', pos1 + 1);
                if (pos2 != std::string::npos) {
                    mail = misc.substr(pos2 + 1);
                    blMail = true;
                }
            } else if (QLIBCErrGet() != ERR_NOT_FOUND) {
                // A missing misc record keeps the defaults; only other read errors fail.
                return -1;
            }
        }
    }

    std::string gecos(strlen(u.pPw->pw_gecos) + 1, '\0');
    int cchGecos = QLIBCStrDecodeColon(u.pPw->pw_gecos, gecos.data(), gecos.size());
    if (cchGecos < 0) {
        return -1;
    }
    gecos.resize(static_cast<size_t>(cchGecos));

    // QORVUserAlloc sets iPrivilege to 0, so the misc value is stored after it returns. A null
    // password or mail field points at the empty string after the name.
    if (QORVUserAlloc(ppUser, u.pPw->pw_name, szPasswd, static_cast<int>(u.pPw->pw_uid),
                      static_cast<int>(u.pPw->pw_gid), gecos.c_str(), u.pPw->pw_dir, u.pPw->pw_shell, iExpireDay,
                      iChangeLocked, blMail ? mail.c_str() : nullptr) != 0) {
        return -1;
    }
    (*ppUser)->iPrivilege = iPrivilege;
    return 0;
}
