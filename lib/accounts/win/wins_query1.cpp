// What the share configuration's [global] section says of membership: the
// realm (Active Directory) or workgroup, and whether the system is a member
// of a domain at all.
#include <cstring>

#include "qlib_file.h"
#include "qlib_szhash.h"
#include "qorv_win.h"
#include "qorv_win_int.h"

// Fills szBuf with the realm when security is "ads" and with the workgroup otherwise, and sets
// *pblMember to 1 only for "ads" or "domain". pblSamba may be null. A missing section or key
// returns -1 and leaves every output untouched.
int WINIQuery1(char *szBuf, size_t cbBuf, int *pblMember, int *pblSamba)
{
    WIN_CHECK_ARG(nullptr != szBuf, 0);
    WIN_CHECK_ARG(0 < cbBuf, cbBuf);
    WIN_CHECK_ARG(nullptr != pblMember, 0);
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    if (!psh) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int ret = -1;
    // The whole [global] section is read into the hash once, so the security lookup and the realm
    // or workgroup lookup see the same reading of the file.
    if (QLIBCFileGetSection(QORV_SMB_CONF_FILE, "global", &psh) < 0) {
        QLIB_LOGERR("QLIBCFileGetSection failed [%X]!!", QLIBCErrGet());
    } else if (const char *szSecurity = QLIBCSzHashGetValue(psh, "security"); !szSecurity) {
        QLIB_LOGERR("key [security] not found or error!!");
    } else {
        bool blAds = strcmp(szSecurity, "ads") == 0;
        const char *szKey = blAds ? "realm" : "workgroup";
        const char *szValue = QLIBCSzHashGetValue(psh, szKey);
        if (!szValue) {
            QLIB_LOGERR("key [%s] not found or error!!", szKey);
        } else {
            // Clearing first leaves every byte after the copied text zero as well.
            memset(szBuf, 0, cbBuf);
            WinCopyCut(szBuf, cbBuf, szValue);
            *pblMember = blAds || strcmp(szSecurity, "domain") == 0 ? 1 : 0;
            if (pblSamba) {
                *pblSamba = QORVWinIsSambaEnabled();
            }
            ret = 0;
        }
    }
    QLIBCSzHashFree(psh);
    return ret;
}
