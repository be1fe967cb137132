// The HA layer is there exactly when HA runs.
#include "qorv_ha.h"

int HA_Support()
{
    return QORVHAIsRunning();
}
