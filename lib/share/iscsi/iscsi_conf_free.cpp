// Releases a loaded iSCSI configuration and zeroes its counts.
#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"

void QORViSCSIConfFree(ISCSI_CONF *pConf)
{
    if (!pConf) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    // Lists are freed only when their count is nonzero, and the counts are zeroed afterwards, so a
    // second call frees nothing.
    if (pConf->nLunCount) {
        iscsiconf::FreeList(pConf->pLunList);
    }
    if (pConf->nTargetCount) {
        iscsiconf::FreeList(pConf->pTargetList);
    }
    if (pConf->nMappingCount) {
        iscsiconf::FreeList(pConf->pMappingList);
    }
    pConf->nLunCount = pConf->nTargetCount = pConf->nMappingCount = 0;
}
