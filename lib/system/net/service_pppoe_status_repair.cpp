// Puts the PPPoE switch in step with the link: off when the link is gone.
#include "qorv_net.h"

int QORVServicePPPoEStatusRepair()
{
    return QORVServicePPPoEStatusGet(1);
}
