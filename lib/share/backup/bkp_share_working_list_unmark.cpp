// Takes the calling process, and every process that is gone, off the
// shares in the working list; a share nobody uses any more leaves it.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_proc.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_backup.h"
#include "qorv_backup_int.h"
#include "qorv_bkpconf.h"

// For each share, removes the entries of this process and of every process that is gone. The
// section is rewritten when live entries remain and removed when none do. A share with no section,
// or no pairs, is left alone. The first failure stops the loop, so later shares are not touched.
int QORVBkpShareWorkingListUnmark(PQLIBSZLIST pslShares)
{
    if (!pslShares) {
        QLIB_LOGERR("Input bad parameter.");
        return -1;
    }
    bkp::WorkingListHold hold;
    if (hold.OpenFailed()) {
        QLIB_LOGERR("Open file %s failed.", QORV_BKP_SHARE_WORKING_LIST);
        return -1;
    }
    if (!hold.Held()) {
        QLIB_LOGERR("File lock failed. [%s]", QORV_BKP_SHARE_WORKING_LIST);
        return -1;
    }
    std::string self = std::to_string(getpid());
    int ret = 0;
    for (uint32_t i = 0; ret == 0 && i < pslShares->nItem; ++i) {
        const char *szShare = QLIBCSzListGet(pslShares, static_cast<int>(i));
        // The hash and key list are allocated fresh for each share and freed at the end of the
        // same pass, on failure too.
        PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
        PQLIBSZLIST pslKeys = QLIBCSzListAlloc(512);
        if (!psh || !pslKeys) {
            QLIB_LOGERR("Out of memory!!");
            ret = -1;
        } else if (QLIBCFileGetSection(QORV_BKP_SHARE_WORKING_LIST, szShare, &psh) > 0 &&
                   QLIBCSzHashEnumKey(psh, &pslKeys) >= 0) {
            int left = 0;
            for (uint32_t k = 0; k < pslKeys->nItem; ++k) {
                const char *szKey = QLIBCSzListGet(pslKeys, static_cast<int>(k));
                // Example: keys "120" (this process), "340" (alive) and "560" (gone) leave left at
                // 1, so the section is rewritten holding only 340.
                if (self == szKey || QLIBCProcAlive(atoi(szKey)) != 1) {
                    QLIBCSzHashRemoveKey(psh, szKey);
                } else {
                    ++left;
                }
            }
            if (left > 0) {
                if (QLIBCFileSetSection(QORV_BKP_SHARE_WORKING_LIST, szShare, szShare, psh, nullptr) < 0) {
                    QLIB_LOGERR("Modify %s section failed.", szShare);
                    ret = -1;
                }
            } else if (QLIBCFileRemoveSection(QORV_BKP_SHARE_WORKING_LIST, szShare) < 0) {
                QLIB_LOGERR("Remove %s section failed.", szShare);
                ret = -1;
            }
        }
        QLIBCSzHashFree(psh);
        QLIBCSzListFree(pslKeys);
    }
    if (!hold.Release()) {
        QLIB_LOGERR("File lock failed. [%s]", QORV_BKP_SHARE_WORKING_LIST);
        return -1;
    }
    return ret;
}
