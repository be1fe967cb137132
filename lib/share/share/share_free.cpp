// Releases a share record: one heap block, strings included.
#include <cstdlib>

#include "qorv_share.h"

void QORVShareFree(PQORVSHARE pShare)
{
    free(pShare);
}
