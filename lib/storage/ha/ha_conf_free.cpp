// The HA library keeps the replicas' configuration itself.
#include "qorv_ha.h"

void HA_ConfFree(void *) {}
