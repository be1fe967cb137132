// An index database needs room on its share's volume before it is made.
#include <sys/statfs.h>

#include <cstdint>

#include "qlib_err.h"
#include "qorv_findex.h"
#include "qorv_findex_int.h"
#include "qorv_share.h"

// Returns 1 when at least 10 MiB (10485760 bytes) is free on the volume holding the share's index
// database, 0 when less, and -1 on a null argument or a failed lookup.
int QORVIndexFindexIsSpaceEnough(const char *szSharePath)
{
    if (!szSharePath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string db = findex::ShareFile(szSharePath, QORV_FINDEX_DB);
    if (db.empty()) {
        return -1;
    }
    char szVol[64];
    if (QORVShareVolPathGet(db.c_str(), szVol, sizeof(szVol)) != 0) {
        QLIB_ERR_SET(ERR_NO_VOLUME);
        return -1;
    }
    struct statfs st;
    if (statfs(szVol, &st) != 0) {
        QLIB_LOGERR("statfs(%s) fail %m", szVol);
        return -1;
    }
    // f_bavail counts only the blocks open to unprivileged users; for example, 2560 blocks of 4096
    // bytes give exactly 10485760 bytes, which passes.
    uint64_t cbFree = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_bsize);
    return cbFree >= 10485760ULL ? 1 : 0;
}
