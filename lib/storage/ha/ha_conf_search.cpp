// The HA library keeps the replicas' configuration itself.
#include "qorv_ha.h"

int HA_ConfSearch(VSPACE_OP_ARG *, void **)
{
    return 0;
}
