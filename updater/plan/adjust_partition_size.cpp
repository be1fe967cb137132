// The resize of the plan: every image that outgrows its partition takes
// erase blocks, one at a time, from the movable partition with the most to
// spare; then each partition behind a resized one is shifted by the blocks
// gained or given in front of it, and everything moved is to be written.
#include <syslog.h>

#include "patch_plan.h"

int ErrUPDTAdjustPartitionSize(UPDTPatchInfo *pRows, int nRows)
{
    if (!pRows || nRows < 1) {
        syslog(LOG_ERR, "%s(%d): parameter error", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (int i = 0; i < nRows; ++i) {
        while (pRows[i].balance < 0) {
            // Among equals the earliest row gives; the table's first row is
            // the first candidate.
            int iDonor = 0;
            for (int j = 0; j < nRows; ++j) {
                if (j != i && !UPDTIsFixedPartition(pRows[j].part) && pRows[j].balance > pRows[iDonor].balance) {
                    iDonor = j;
                }
            }
            if (iDonor == i || pRows[iDonor].balance < 1 || UPDTIsFixedPartition(pRows[iDonor].part)) {
                syslog(LOG_ERR, "%s(%d): negative balance", __FILE_NAME__, __LINE__);
                return -1;
            }
            --pRows[iDonor].balance;
            --pRows[iDonor].delta;
            ++pRows[i].balance;
            ++pRows[i].delta;
        }
    }
    int nShift = 0;
    for (int i = 0; i < nRows && pRows[i].part; ++i) {
        if (UPDTIsFixedPartition(pRows[i].part) || (nShift == 0 && pRows[i].delta == 0)) {
            continue;
        }
        pRows[i].fneedupdate = 1;
        pRows[i].start = static_cast<uint32_t>(pRows[i].start + static_cast<int64_t>(nShift) * gEraseBlockSize);
        pRows[i].size = static_cast<uint32_t>(pRows[i].size + static_cast<int64_t>(pRows[i].delta) * gEraseBlockSize);
        nShift += pRows[i].delta;
    }
    return 0;
}
