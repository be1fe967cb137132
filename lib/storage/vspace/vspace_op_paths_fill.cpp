// Fills the top-layer and snapshot-origin devices of a space from its layer
// hash. A field whose layer is absent keeps what it held.
#include <cstring>

#include "qorv_vspace.h"

int VSpaceOpPathsFill(PQLIBSZHASH psh, SPACE_INFO *pSpace)
{
    if (!psh || !pSpace) {
        return 0;
    }
    char szDevice[sizeof(pSpace->szTopDevice)];
    if (VSpaceOpTopPathGet(psh, szDevice, sizeof(szDevice)) == 0) {
        memcpy(pSpace->szTopDevice, szDevice, sizeof(szDevice));
    }
    if (VSpaceOpLayerPathGet(psh, VSPACE_ID_SNAPSHOT_ORG, szDevice, sizeof(szDevice)) == 0) {
        memcpy(pSpace->szSnapOrigin, szDevice, sizeof(szDevice));
    }
    return 0;
}
