// Closes the user database: Berkeley DB writes each part's changes now,
// so a failed close is reported.
#include <cstdlib>

#include "qlib_bdb.h"
#include "qorv_user.h"

int QORVUserDBClose(PQORVUSERDB pUserDB)
{
    if (!pUserDB) {
        return 0;
    }
    int ret = 0;
    PQLIBBDB rgpPart[] = {pUserDB->pPWDName,    pUserDB->pPWDUID,    pUserDB->pPWDSMB,
                          pUserDB->pPWDQorvser, pUserDB->pPWDShadow, pUserDB->pPWDAppPrivilege};
    for (PQLIBBDB pPart : rgpPart) {
        if (pPart && QLIBCBdbClose(pPart) != 0) {
            ret = -1;
        }
    }
    free(pUserDB);
    return ret;
}
