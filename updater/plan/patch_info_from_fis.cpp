// Fills a plan row from the partition's FIS entry, as a partition that is
// not written: its blocks to spare are those its present data leaves.
#include <syslog.h>

#include "patch_plan.h"

int UPDTPatchInfoFromFIS(UPDTPatchInfo *pRow, const FISDirectoryEntry *pEntry)
{
    if (!pRow || !pEntry || gEraseBlockSize == 0) {
        syslog(LOG_ERR, "%s(%d): parameter error", __FILE_NAME__, __LINE__);
        return -1;
    }
    pRow->start = pEntry->ulFlashBase;
    pRow->datalen = pEntry->ulDataLength;
    pRow->size = pEntry->ulSize;
    pRow->delta = 0;
    pRow->fneedupdate = 0;
    pRow->balance = static_cast<int>(pEntry->ulSize / gEraseBlockSize) -
                    static_cast<int>(pEntry->ulDataLength / gEraseBlockSize) -
                    (pEntry->ulDataLength % gEraseBlockSize != 0 ? 1 : 0);
    return 0;
}
