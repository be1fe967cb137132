// The origin layer keeps no configuration of its own.
#include "qorv_snaporigin.h"

void *SnapshotOrigin_ConfGet()
{
    return nullptr;
}
