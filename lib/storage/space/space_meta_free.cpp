// Frees a chain of meta records.
#include <cstdlib>

#include "qorv_space.h"

void SpaceMetaFree(SPACE_META *pList)
{
    while (pList) {
        SPACE_META *pNext = pList->pNext;
        free(pList);
        pList = pNext;
    }
}
