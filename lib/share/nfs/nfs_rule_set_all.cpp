// Writes the rule of a path into "/etc/exports" and, when the mapping file
// keeps it too (every share on a board with the capability, else those of
// USB volumes), into "/etc/exports_map".
#include <cstring>

#include "qorv_nfs.h"

int QORVNFSRuleSetAll(const char *szPath, const QORVNFSRULE *pRule)
{
    int ret = QORVNFSRuleSet(QORV_EXPORTS_FILE, szPath, pRule);
    if (ret != 0) {
        return ret;
    }
    if (QORVBiosCapabilityGet() == 1 || (szPath && strncmp(szPath, "/volumeUSB", 10) == 0)) {
        ret = QORVNFSRuleSet(QORV_EXPORTS_MAP_FILE, szPath, pRule);
    }
    return ret;
}
