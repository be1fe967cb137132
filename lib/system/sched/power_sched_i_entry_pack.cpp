// Packs one field of a power-schedule entry into the number the file holds:
// enabled in bit 24, weekdays in bits 16 to 22, hour in bits 8 to 12 and
// minute in bits 0 to 5. Bits beyond a field's width are dropped.
#include "qorv_sched.h"

void PowerSchedIEntryPack(uint32_t *pWord, int field, int value)
{
    if (!pWord) {
        return;
    }
    uint32_t mask = 0;
    int shift = 0;
    switch (field) {
    case QORV_POWER_FIELD_ENABLED:
        mask = 0x1;
        shift = 24;
        break;
    case QORV_POWER_FIELD_WDAY:
        mask = 0x7f;
        shift = 16;
        break;
    case QORV_POWER_FIELD_HOUR:
        mask = 0x1f;
        shift = 8;
        break;
    case QORV_POWER_FIELD_MINUTE:
        mask = 0x3f;
        shift = 0;
        break;
    default:
        return;
    }
    *pWord = (*pWord & ~(mask << shift)) | ((static_cast<uint32_t>(value) & mask) << shift);
}
