// Sets or clears the application privileges of several users under the
// user-database lock, then writes the account files. A failed item is
// logged and the next one taken; only the lock, the database and the dump
// fail the call.
#include <strings.h>

#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_utf8.h"
#include "qorv_privilege.h"
#include "qorv_user.h"

namespace
{

bool IsListless(const char *szName)
{
    return strcasecmp(szName, "admin") == 0 || strcasecmp(szName, "guest") == 0;
}

void SetList(PQORVUSERDB pUserDB, const char *szName, PQLIBSZLIST pList)
{
    if (!szName || !pUserDB->pPWDAppPrivilege) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    if (IsListless(szName)) {
        return;
    }
    // The list is written as one line of the privilege file: a line end in
    // the name or an id would start the line of another user.
    if (accounts::LineOfListHoldsLineEnd(szName, pList)) {
        QLIB_LOGERR("privileges of [%s] would split their line", szName);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    // A sorted copy: the caller's list stays as it was.
    PQLIBSZLIST pslCopy = QLIBCSzListAlloc(0);
    if (!pslCopy) {
        QLIB_LOGERR("QLIBCSzListAlloc failed. key=[%s], error=[0x%04X %s:%d]", szName, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return;
    }
    for (int i = 0; i < static_cast<int>(pList->nItem); ++i) {
        const char *szId = QLIBCSzListGet(pList, i);
        if (QLIBCSzListPush(&pslCopy, szId) < 0) {
            QLIB_LOGERR("QLIBCSzListPush failed. key=[%s], value=[%s], error=[0x%04X %s:%d]", szName, szId,
                        QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        }
    }
    QLIBCSzListSort(pslCopy, QLIBSZLIST_SORT_CASE);
    if (QLIBCListDBSet1(pUserDB->pPWDAppPrivilege, szName, pslCopy, 0) != 0) {
        QLIB_LOGERR("QLIBCListDBSet1 failed. error=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
    }
    QLIBCSzListFree(pslCopy);
}

void ClearList(PQORVUSERDB pUserDB, const char *szName)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    if (IsListless(szName)) {
        return;
    }
    char szKey[QORV_USER_KEY_SIZE];
    if (QLIBCUnicodeUTF8StrUpper(szName, szKey, sizeof(szKey)) < 0) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed, str=%s", szName);
        return;
    }
    int cchKey = static_cast<int>(strlen(szKey));
    if (QORVUserDBCheckExists(pUserDB, szKey, cchKey, nullptr, 0) != 1) {
        QLIB_LOGERR("User %s is not exist.", szName);
        return;
    }
    if (QLIBCBdbDelete(pUserDB->pPWDAppPrivilege, szKey, cchKey + 1) != 0 && QLIBCErrGet() != ERR_NOT_FOUND) {
        QLIB_LOGERR("QLIBCBdbDelete failed. qorverr=0x%04X", QLIBCErrGet());
    }
}

} // namespace

int QLIBUserPrivilegeSet(const char *const *apszNames, PQLIBSZLIST const *apLists, int nItems)
{
    if (!apszNames || !apLists || nItems < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCFileLock(QLIB_LOCK_PW | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
        return -1;
    }
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    if (!pUserDB) {
        QLIBCFileUnlock(QLIB_LOCK_PW);
        return -1;
    }
    for (int i = 0; i < nItems; ++i) {
        if (apLists[i]) {
            SetList(pUserDB, apszNames[i], apLists[i]);
        } else {
            ClearList(pUserDB, apszNames[i]);
        }
    }
    int ret = QORVUserDBDump(pUserDB);
    int code = QLIBCErrGet();
    if (QORVUserDBClose(pUserDB) != 0) {
        QLIB_LOGERR("QORVUserDBClose failed. qorverr=0x%04X", QLIBCErrGet());
    }
    QLIBCFileUnlock(QLIB_LOCK_PW);
    if (ret != 0) {
        QLIB_ERR_SET(code);
    }
    return ret;
}
