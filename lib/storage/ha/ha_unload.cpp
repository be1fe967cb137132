// The replica goes on running while the layers above are unloaded, so
// unloading never fails here.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_ha.h"

int HA_UnLoad(VSPACE_OP_ARG *)
{
    QLIB_LOG(LOG_DEBUG, "HA_UnLoad.");
    return 0;
}
