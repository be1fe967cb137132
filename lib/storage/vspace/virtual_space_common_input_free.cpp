// Frees what QORVVirtualSpaceCommonInputGet handed out.
#include <cstdlib>

#include "qorv_vspace.h"

void QORVVirtualSpaceCommonInputFree(char *szUuid, PQLIBSZHASH psh)
{
    free(szUuid);
    QLIBCSzHashFree(psh);
}
