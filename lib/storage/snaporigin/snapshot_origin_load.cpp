// Loading the origin layer is creating it: the origin holds no state of
// its own beyond its device.
#include "qorv_snaporigin.h"

int SnapshotOrigin_Load(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev)
{
    return SnapshotOrigin_Create(pArg, szDev, cbDev);
}
