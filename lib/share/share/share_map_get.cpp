// Builds a share record from the settings the share right map kept for a
// share (of an external disk, typically, whose disk came back). A pointer
// section's "guid" is followed once: a settings section names no further
// section, and a map whose pointers lead on (or back to themselves) gives
// nothing rather than a walk without end.
#include <sys/stat.h>

#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace
{

int MapGet(const char *szSection, PQORVSHARE *ppShare, bool blFollow)
{
    share::SzHash section(QLIBCSzHashAlloc(1024));
    if (!section.p) {
        QLIB_LOGERR("Failed to allocate hash, errno=0x%04X", ERR_OUT_OF_MEMORY);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int n = QLIBCFileGetSection(QORV_SHARE_RIGHT_MAP, szSection, &section.p);
    if (n < 0) {
        QLIB_LOGERR("Failed to get %s from %s, errno=0x%04X", szSection, QORV_SHARE_RIGHT_MAP, QLIBCErrGet());
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    if (const char *szGuid = QLIBCSzHashGetValue(section.p, "guid")) {
        if (!blFollow) {
            QLIB_LOGERR("section[%s] of %s points on to [%s]; not followed", szSection, QORV_SHARE_RIGHT_MAP, szGuid);
            return 0;
        }
        const std::string guid = szGuid;
        return MapGet(guid.c_str(), ppShare, false);
    }
    const char *szDisplay = QLIBCSzHashGetValue(section.p, "display name");
    if (!szDisplay || !*szDisplay) {
        return 0;
    }
    const std::string name = szDisplay;
    share::ShareRec existing;
    const bool blExists = QORVShareGet(name.c_str(), &existing.p) == 0;
    PQORVSHARE pShare = ShareAllocFromConf(name.c_str(), section.p);
    if (!pShare) {
        QLIB_LOGERR("Failed to ShareAllocFromConf(%s), qorverr=0x%04X", name.c_str(), QLIBCErrGet());
        return -1;
    }
    QORVShareFree(*ppShare);
    *ppShare = pShare;
    if (blExists) {
        QLIB_ERR_SET(ERR_SHARE_EXISTS);
        return 2;
    }
    return 1;
}

} // namespace

int QORVShareMapGet(const char *szSection, PQORVSHARE *ppShare)
{
    if (!szSection || !*szSection || !ppShare) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(QORV_SHARE_RIGHT_MAP, &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return MapGet(szSection, ppShare, true);
}
