// Moves the NFS rule of a shared folder to its new path: the old path's
// entries go and the same clients, in the same order, are written under
// the new path.
#include <cstring>

#include "qlib_err.h"
#include "qorv_nfs.h"

int QORVNFSRuleChangePath(const char *szExportsFile, const char *szOldPath, const char *szNewPath)
{
    if (!szExportsFile || !*szExportsFile || !NFSIsVolumePath(szOldPath) || !NFSIsVolumePath(szNewPath) ||
        strlen(szNewPath) >= sizeof(QORVNFSRULE::szPath)) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVNFSRULE pRule = nullptr;
    int ret = QORVNFSRuleGet(szExportsFile, szOldPath, &pRule);
    if (ret < 0) {
        QLIB_LOGERR("Failed to get NFS rule by %s", szOldPath);
        return -1;
    }
    if (ret == 0) {
        return 0;
    }
    memcpy(pRule->szPath, szNewPath, strlen(szNewPath) + 1);
    ret = QORVNFSRuleSetAll(szOldPath, pRule);
    if (ret != 0) {
        QLIB_LOGERR("Failed to set path NFS rule from %s to %s", szOldPath, szNewPath);
        ret = -1;
    }
    QORVNFSRuleFree(pRule);
    return ret;
}
