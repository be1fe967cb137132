// Forgets the block major of "mdp" the component-size reader keeps.
#include "qorv_raid.h"
#include "qorv_raid_int.h"

void QORVRaidMdpMajorCacheReset()
{
    raid::gnMdpMajor = -1;
}
