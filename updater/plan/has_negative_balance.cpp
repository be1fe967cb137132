// Whether some image of the plan needs more erase blocks than its
// partition has.
#include "patch_plan.h"

int UPDTHasNegativeBalance(const UPDTPatchInfo *pRows, int nRows)
{
    for (int i = 0; pRows && i < nRows; ++i) {
        if (pRows[i].balance < 0) {
            return 1;
        }
    }
    return 0;
}
