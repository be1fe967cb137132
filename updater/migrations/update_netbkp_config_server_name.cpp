// The server field of a network set lost its leading "*"; a server field
// that only repeated the set's address becomes empty. A set already in
// that form is not written again (the set writer would reorder its keys
// on every walk).
#include <cstdlib>
#include <cstring>

#include "migrations.h"
#include "qlib_err.h"
#include "qorv_bkpconf.h"

int UpdateNetbkpConfigServerName()
{
    void **ppSets = nullptr;
    int nSets = QORVBackupConfGetAll(&ppSets, QORV_BKP_TYPE_NET);
    if (nSets < 0) {
        QLIB_LOGERR("QORVBackupConfGetAll() failed!!\n");
        return -1;
    }
    int ret = 0;
    for (int i = 0; i < nSets; ++i) {
        auto *pSet = static_cast<QORVNETBKPCONF *>(ppSets[i]);
        const char *szServer = pSet->szBkpServer[0] == '*' ? pSet->szBkpServer + 1 : pSet->szBkpServer;
        const char *szWanted = strcmp(pSet->szBkpIP, szServer) == 0 ? "" : szServer;
        if (strcmp(szWanted, pSet->szBkpServer) == 0) {
            continue;
        }
        char *szNew = strdup(szWanted);
        if (!szNew) {
            ret = -1;
            continue;
        }
        free(pSet->szBkpServer);
        pSet->szBkpServer = szNew;
        if (QORVNetBkpConfSetOne(pSet->szSetName, pSet) != 0) {
            QLIB_LOGERR("QORVNetBkpConfSetOne() failed!!\n");
            ret = -1;
        }
    }
    QORVBackupConfFreeAll(ppSets, nSets, QORV_BKP_TYPE_NET);
    QLIB_LOGERR("%s, retVal: %d", "UpdateNetbkpConfigServerName", ret);
    return ret;
}
