// Stores one section the build has gathered: a share section as a record,
// a list section as a stored list of its lines. A share whose name equals
// an earlier one but for case is not stored: the first section wins.
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace share
{

int SetOne(PQORVSHAREDB pShareDB, PQLIBSZLIST pslSection, PQLIBSZHASH pshSection, const char *szName, int iSecType,
           AccountDbs *pAccounts)
{
    if (!pShareDB || !szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (iSecType == QORV_SHARE_SECTION_SHARE) {
        if (!pshSection || pshSection->nItem == 0) {
            return -1;
        }
        ShareRec share;
        if (pAccounts) {
            share.p = AllocFromConf(szName, pshSection, pAccounts);
        } else {
            share.p = ShareAllocFromConf(szName, pshSection);
        }
        if (!share.p) {
            QLIB_LOGERR("ShareAllocFromConf [%s] failed. qorverr=0x%04X", szName, QLIBCErrGet());
            return -1;
        }
        if (QORVShareDBSet(pShareDB, nullptr, share.p) != 0) {
            QLIB_LOGERR("QORVShareDBSet failed. qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
        return 0;
    }
    if (iSecType == QORV_SHARE_SECTION_LIST) {
        if (!pslSection || pslSection->nItem == 0) {
            return -1;
        }
        if (QLIBCListDBSet(pShareDB->pDb, szName, pslSection) != 0) {
            QLIB_LOGERR("QLIBCListDBSet [%s] failed. qorverr=0x%04X", szName, QLIBCErrGet());
            return -1;
        }
        return 0;
    }
    QLIB_LOGERR("section type is unexpected! iSecType=%d", iSecType);
    QLIB_ERR_SET(ERR_NO_SECTION);
    return -1;
}

} // namespace share

int ShareDBSetOne(PQORVSHAREDB pShareDB, PQLIBSZLIST pslSection, PQLIBSZHASH pshSection, const char *szName,
                  int iSecType)
{
    return share::SetOne(pShareDB, pslSection, pshSection, szName, iSecType, nullptr);
}
