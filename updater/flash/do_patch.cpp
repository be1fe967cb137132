// Writes the planned flash partitions: applies the resize of the plan, then
// for each partition to update moves it to its planned place, and unlocks,
// erases, writes and reads back its image, up to three times, before its
// FIS directory entry is rewritten. An interrupted write therefore leaves
// the old entry in the directory. Partitions stay unlocked afterwards.
#include <syslog.h>

#include <cstring>
#include <string>

#include "flash_patch.h"
#include "flash_patch_internal.h"
#include "patch_plan.h"

int UPDTDoPatch(const FISDirectoryEntry *pEntries, int nEntries)
{
    if (nEntries < 1 || !pEntries) {
        syslog(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    if (UPDTHasNegativeBalance(gPatchInfo, gnPatchEntries)) {
        syslog(LOG_ERR, "%s(%d): NEED RESIZE THE PARTITION", __func__, __LINE__);
        if (ErrUPDTAdjustPartitionSize(gPatchInfo, gnPatchEntries) != 0) {
            syslog(LOG_ERR, "%s(%d): fail to resize", __func__, __LINE__);
            return -1;
        }
    }

    // Every byte is written once and read back once.
    gullProgressTotal = 0;
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        if (gPatchInfo[i].fneedupdate) {
            gullProgressTotal += 2ULL * gPatchInfo[i].datalen;
        }
    }

    uint64_t ullDoneBefore = 0;
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        const UPDTPatchInfo &row = gPatchInfo[i];
        if (!row.fneedupdate) {
            syslog(LOG_ERR, "%s: skip updating [%s]", __func__, row.part);
            continue;
        }
        const char *szDevice = SzUPDTGetDeviceByName(row.part);
        if (!szDevice) {
            syslog(LOG_ERR, "%s(%d): fail to get device path", __func__, __LINE__);
            return -1;
        }
        if (QORVMTDModifyPartitionSize(szDevice, row.start, row.size) != 0) {
            syslog(LOG_ERR, "%s: QORVMTDModifyPartitionSize() fail", __func__);
            return -1;
        }
        std::string szImage = std::string(gszUpdaterPath) + "/" + row.file;

        bool fWritten = false;
        for (ssize_t attempt = 0; attempt < UPDT_WRITE_ATTEMPTS && !fWritten; ++attempt) {
            // A new attempt starts the partition's share of the progress over.
            gullProgressDone = ullDoneBefore;
            FlashWriteProgress(true);
            if (QORVMTDUnlockPartition(szDevice) != 0) {
                syslog(LOG_ERR, "%s: unlock [%s] fail", __func__, szDevice);
                continue;
            }
            syslog(LOG_ERR, "%s:%d(%s) Try to Erase MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, __func__,
                   szDevice, attempt, UPDT_WRITE_ATTEMPTS);
            if (QORVMTDErasePartition(szDevice) != 0) {
                syslog(LOG_ERR, "%s: QORVMTDErasePartition() fail", __func__);
                continue;
            }
            syslog(LOG_ERR, "%s:%d(%s) Try to Write MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, __func__,
                   szDevice, attempt, UPDT_WRITE_ATTEMPTS);
            if (UPDTCopyFile(szImage.c_str(), szDevice, row.datalen, UPDT_WRITE_CHUNK) != 0) {
                continue;
            }
            syslog(LOG_ERR, "%s:%d(%s) Try to Verify MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, __func__,
                   szDevice, attempt, UPDT_WRITE_ATTEMPTS);
            if (UPDTVerifyFile(szImage.c_str(), szDevice, row.datalen, UPDT_VERIFY_CHUNK) != 0) {
                continue;
            }
            fWritten = true;
        }
        if (!fWritten) {
            syslog(LOG_ERR, "%s:%d(%s) Try to Update [%s] %zd counts failed ...", __FILE_NAME__, __LINE__, __func__,
                   szDevice, static_cast<ssize_t>(UPDT_WRITE_ATTEMPTS));
            return -1;
        }

        FISEntryUpdate update{};
        memcpy(update.name, row.part, strnlen(row.part, sizeof(update.name) - 1));
        update.ulFlashBase = row.start;
        update.ulSize = row.size;
        update.ulDataLength = row.datalen;
        if (QORVMTDModifyFISEntry(gszDevMtdPartition, &update) != 0) {
            syslog(LOG_ERR, "%s: QORVMTDModifyFISEntry() fail", __func__);
            return -1;
        }
        syslog(LOG_ERR, "%s: Finish updating [%s]", __func__, row.part);
        ullDoneBefore += 2ULL * row.datalen;
    }
    return 0;
}
