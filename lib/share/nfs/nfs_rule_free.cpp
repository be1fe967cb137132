// Releases a rule and its clients.
#include <cstdlib>

#include "qorv_nfs.h"

void QORVNFSRuleFree(PQORVNFSRULE pRule)
{
    if (!pRule) {
        return;
    }
    PQORVNFSCLIENT pClient = pRule->pClient;
    while (pClient) {
        // The next link is saved before its client is freed. A null rule returns at once.
        PQORVNFSCLIENT pNext = pClient->pNext;
        free(pClient);
        pClient = pNext;
    }
    free(pRule);
}
