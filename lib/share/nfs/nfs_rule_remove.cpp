// Removes the NFS rule of a path from an exports file.
#include "qorv_nfs.h"

int QORVNFSRuleRemove(const char *szExportsFile, const char *szPath)
{
    return QORVNFSRuleSet(szExportsFile, szPath, nullptr);
}
