// Turns the old global recycle-bin switch into the recycle bin of every
// share. The switch is removed only once every share took it, so a run
// that fails half-way is repeated whole by the next.
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_szlist.h"
#include "qorv_shareset.h"

int QORVShareRecycleBinUpgrade()
{
    if (QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "cifs_recycle_bin_enabled", "yes", 0) != 1) {
        QLIBCFileRemoveKey(QLIB_INFO_FILE, "cifs_recycle_bin_enabled");
        return 0;
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl) {
        return -1;
    }
    if (QORVShareEnum(&psl, QORV_SHARE_ENUM_ALL) < 0) {
        QLIBCSzListFree(psl);
        return -1;
    }
    int ret = QORVShareRecycleStatusSet("home", 1);
    for (uint32_t i = 0; ret == 0 && i < psl->nItem; ++i) {
        ret = QORVShareRecycleStatusSet(QLIBCSzListGet(psl, static_cast<int>(i)), 1);
    }
    QLIBCSzListFree(psl);
    if (ret != 0) {
        return -1;
    }
    QLIBCFileRemoveKey(QLIB_INFO_FILE, "cifs_recycle_bin_enabled");
    return 0;
}
