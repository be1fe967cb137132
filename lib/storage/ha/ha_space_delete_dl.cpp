// Removes a space's replica through the HA library.
#include "qorv_ha.h"
#include "qorv_ha_int.h"

int QORVHASpaceDeleteDl(SPACE_INFO *pSpace)
{
    return ha::CallLibrary<HA_SPACE_DELETE>("QORVHASpaceDelete", [&](HA_SPACE_DELETE fn) { return fn(pSpace); });
}
