// The HA layer needs no start of its own: the library is opened on use.
#include "qorv_ha.h"

int HA_Init(int)
{
    return 0;
}
