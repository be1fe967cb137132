// The layer cannot tell whether a replica is alive.
#include "qorv_ha.h"

int HA_Status(VSPACE_OP_ARG *, int *)
{
    return -1;
}
