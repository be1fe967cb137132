// Unloading the origin layer is deleting it; it is made again on load.
#include "qorv_snaporigin.h"

int SnapshotOrigin_UnLoad(VSPACE_OP_ARG *pArg)
{
    return SnapshotOrigin_Delete(pArg);
}
