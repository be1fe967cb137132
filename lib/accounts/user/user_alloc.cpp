// Fills a user record: one block holding the header and its six strings,
// reused in place when it is large enough, so an enumeration can refill
// one record for every user.
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_user.h"

namespace
{

// True when the text lies inside the block (both ends included): refilling
// the block would overwrite it while it is copied.
bool InsideBlock(const char *sz, const QORVUSER *pUser)
{
    if (!sz || !pUser) {
        return false;
    }
    const char *pBegin = reinterpret_cast<const char *>(pUser);
    return sz >= pBegin && sz <= pBegin + pUser->cbAlloc;
}

} // namespace

int QORVUserAlloc(PQORVUSER *ppUser, const char *szName, const char *szPasswd, int uid, int gid, const char *szGecos,
                  const char *szDir, const char *szShell, int iExpireDay, int iChangeLocked, const char *szMail)
{
    if (!ppUser || !szName || !*szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *rgsz[6] = {szName, szPasswd, szGecos, szDir, szShell, szMail};
    size_t cbNeed = sizeof(QORVUSER);
    for (const char *sz : rgsz) {
        if (InsideBlock(sz, *ppUser)) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        if (sz) {
            cbNeed += strlen(sz) + 1;
        }
    }
    if (cbNeed > UINT32_MAX) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    void *pBlock = *ppUser;
    size_t cbAlloc = *ppUser ? (*ppUser)->cbAlloc : 0;
    if (QLIBCCheckAndRealloc(&pBlock, &cbAlloc, cbNeed) != 0) {
        QLIB_LOGERR("QLIBCCheckAndRealloc failed. qorverr=0x%04X", QLIBCErrGet());
        *ppUser = static_cast<PQORVUSER>(pBlock);
        return -1;
    }
    memset(pBlock, 0, cbAlloc);
    PQORVUSER pUser = static_cast<PQORVUSER>(pBlock);
    *ppUser = pUser;

    // The strings follow the header in field order; a string given as none
    // points at the name's NUL.
    char *p = reinterpret_cast<char *>(pUser + 1);
    char **rgpField[6] = {&pUser->szName, &pUser->szPasswd, &pUser->szGecos,
                          &pUser->szDir,  &pUser->szShell,  &pUser->szMail};
    for (int i = 0; i < 6; ++i) {
        if (rgsz[i]) {
            size_t cb = strlen(rgsz[i]) + 1;
            memcpy(p, rgsz[i], cb);
            *rgpField[i] = p;
            p += cb;
        }
    }
    char *szEmpty = pUser->szName + strlen(pUser->szName);
    for (char **ppField : rgpField) {
        if (!*ppField) {
            *ppField = szEmpty;
        }
    }
    pUser->uid = uid;
    pUser->gid = gid;
    pUser->iExpireDay = iExpireDay;
    pUser->iChangeLocked = iChangeLocked;
    pUser->iType = AccountTypeOfName(szName);
    pUser->iPrivilege = 0;
    pUser->cbAlloc = static_cast<uint32_t>(cbAlloc);
    return 0;
}
