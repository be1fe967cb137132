// Partitions that keep their place and size whatever the patch brings: they
// never move and never give blocks to another.
#include <strings.h>

#include "patch_plan.h"

int UPDTIsFixedPartition(const char *szName)
{
    static const char *const aszFixed[] = {"qorvcfg", "vendor", "RedBoot Config", "FIS Directory"};
    if (!szName) {
        return 0;
    }
    for (const char *szFixed : aszFixed) {
        if (strcasecmp(szName, szFixed) == 0) {
            return 1;
        }
    }
    return 0;
}
