// Builds a space's replica through the HA library.
#include "qorv_ha.h"
#include "qorv_ha_int.h"

int QORVHASpaceCreateDl(SPACE_INFO *pSpace, const char *szUnder)
{
    return ha::CallLibrary<HA_SPACE_CREATE>("QORVHASpaceCreate",
                                            [&](HA_SPACE_CREATE fn) { return fn(pSpace, szUnder); });
}
