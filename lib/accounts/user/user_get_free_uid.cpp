// Finds the next free local uid, going round from the last one handed out
// through 1024..5120. Only a uid without a record is free: a lookup that
// fails otherwise stops the search rather than hand out a uid in use.
#include <cstdint>
#include <cstring>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int QORVUserGetFreeUid(PQORVUSERDB pUserDB, int *pUid)
{
    if (!pUserDB || !pUserDB->pPWDUID || !pUid) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBBDB pUidDb = pUserDB->pPWDUID;
    unsigned uidCandidate = 0;
    void *pValue = nullptr;
    int cbValue = 0;
    if (QLIBCBdbGet(pUidDb, QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN, &pValue, &cbValue) == 0) {
        int32_t current = 0;
        memcpy(&current, pValue, cbValue >= 4 ? 4 : static_cast<size_t>(cbValue));
        uidCandidate = static_cast<unsigned>(current) + 1;
    } else if (QLIBCErrGet() == ERR_NOT_FOUND) {
        // No uid record at all: the search starts at the first uid.
        unsigned uidLargest = 0;
        int ret = accounts::LargestIdKey(pUidDb, &uidLargest);
        if (ret < 0) {
            QLIBCBdbFree(pValue);
            return -1;
        }
        if (ret == 0) {
            uidCandidate = uidLargest + 1;
        }
    } else {
        QLIBCBdbFree(pValue);
        QLIB_ERR_SET(ERR_DB_READ);
        return -1;
    }
    if (uidCandidate < QORV_UID_FIRST + 1 || uidCandidate > QORV_UID_LAST) {
        uidCandidate = QORV_UID_FIRST;
    }
    unsigned uidStart = uidCandidate;
    for (;;) {
        std::string key = UserUidKey(uidCandidate);
        if (QLIBCBdbGet(pUidDb, key.c_str(), static_cast<int>(key.size() + 1), &pValue, &cbValue) != 0) {
            if (QLIBCErrGet() == ERR_NOT_FOUND) {
                QLIBCBdbFree(pValue);
                *pUid = static_cast<int>(uidCandidate);
                return 0;
            }
            QLIBCBdbFree(pValue);
            QLIB_ERR_SET(ERR_DB_READ);
            return -1;
        }
        uidCandidate = uidCandidate >= QORV_UID_LAST ? static_cast<unsigned>(QORV_UID_FIRST) : uidCandidate + 1;
        if (uidCandidate == uidStart) {
            QLIBCBdbFree(pValue);
            QLIB_ERR_SET(ERR_NO_FREE_UID);
            return -1;
        }
    }
}
