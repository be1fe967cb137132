// Whether a space is busy: one of its arrays or its group has crashed, or
// a build task works on it. Volumes of a busy space are shown read-only; a
// space that is only degraded still takes writes.
#include "qorv_space.h"

int QORVSpaceIsBusy(const SPACE_INFO *pSpace)
{
    if (!pSpace) {
        return 1;
    }
    int nState = pSpace->stBuild.nState;
    return nState > 0 && (nState & (SPACE_STATE_RAID_CRASHED | SPACE_STATE_VG_CRASHED | SPACE_STATE_BUILDING)) ? 1 : 0;
}
