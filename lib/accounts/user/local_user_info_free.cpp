// Frees a local-user list, every node with its name.
#include <cstdlib>

#include "qorv_user.h"

void QORVLocalUserInfoFree(PQORVLOCALUSERINFO *ppList)
{
    if (!ppList) {
        return;
    }
    PQORVLOCALUSERINFO pNode = *ppList;
    while (pNode) {
        PQORVLOCALUSERINFO pNext = pNode->pNext;
        free(pNode->szName);
        free(pNode);
        pNode = pNext;
    }
    *ppList = nullptr;
}
