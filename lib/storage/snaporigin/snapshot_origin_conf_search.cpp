// The origin layer keeps no configuration of its own.
#include "qorv_snaporigin.h"

int SnapshotOrigin_ConfSearch(VSPACE_OP_ARG *, void **)
{
    return 0;
}
