// Whether a cache fits a space and an action: only volumes and iSCSI
// targets are cached, and loading or asking about a cache needs the
// space's configuration entry.
#include "qlib_err.h"
#include "qorv_flashcache.h"

int FlashCache_Match(VSPACE_MATCH_ARG *pArg)
{
    if (!pArg) {
        QLIB_LOGERR("bad parameters");
        return 0;
    }
    if (pArg->nSpaceType != SPACE_TYPE_VOLUME && pArg->nSpaceType != SPACE_TYPE_ISCSI) {
        return 0;
    }
    if (pArg->blCreate) {
        return 1;
    }
    switch (pArg->nAction) {
    case VSPACE_ACTION_CREATE:
    case VSPACE_ACTION_LOAD:
    case VSPACE_ACTION_PRESENT:
        return pArg->pFound ? 1 : 0;
    default:
        return 1;
    }
}
