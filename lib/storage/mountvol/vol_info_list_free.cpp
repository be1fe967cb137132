// Frees a chain of volume nodes.
#include <cstdlib>

#include "qorv_mountvol.h"

void QORVVolInfoListFree(QORVVOLINFOLIST *pList)
{
    while (pList) {
        QORVVOLINFOLIST *pNext = pList->pNext;
        free(pList);
        pList = pNext;
    }
}
