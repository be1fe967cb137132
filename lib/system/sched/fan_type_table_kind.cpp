// The fan table a fan type belongs to: the internal fans, those of an
// expansion box, or the third table no setting is written for.
#include "qorv_sched.h"

int FanTypeTableKind(int nType)
{
    if (nType >= 0 && nType <= 2) {
        return QORV_FAN_TABLE_INTERNAL;
    }
    if (nType == 3 || nType == 4) {
        return QORV_FAN_TABLE_EBOX;
    }
    if (nType == 5) {
        return QORV_FAN_TABLE_THIRD;
    }
    return QORV_FAN_TABLE_NONE;
}
