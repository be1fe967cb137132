// An origin that exists is alive: it has no state that can go bad.
#include "qorv_snaporigin.h"

int SnapshotOrigin_Status(VSPACE_OP_ARG *, int *pblAlive)
{
    if (pblAlive) {
        *pblAlive = 1;
    }
    return 0;
}
