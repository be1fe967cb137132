// The DRBD device of a space, as the HA library names it.
#include "qorv_ha.h"
#include "qorv_ha_int.h"

int QORVHADrbdCheckDl(SPACE_INFO *pSpace, char *szBuf, int cbBuf)
{
    return ha::CallLibrary<HA_DRBD_NAME_GET>("QORVDrbdNameGet",
                                             [&](HA_DRBD_NAME_GET fn) { return fn(pSpace, szBuf, cbBuf); });
}
