// Records the modification times of "/etc/group" and "/etc/group_desc" in
// the parts built from them, so the next open can tell whether a file
// changed since. The dump passes its own written files' streams, whose
// times are those of the files it has just moved into place.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"

namespace
{

// The modification time of the stream, or of the file opened here.
bool FileTime(FILE *fp, const char *szPath, time_t *pTime)
{
    FilePtr own;
    if (!fp) {
        own.reset(fopen(szPath, "re"));
        if (!own) {
            QLIB_ERR_SET(ERR_OPEN);
            return false;
        }
        fp = own.get();
    }
    struct stat st;
    if (fstat(fileno(fp), &st) != 0) {
        QLIB_LOGERR("stat [%s] failed!! errno=%d/%m", szPath, errno);
        QLIB_ERR_SET(ERR_STAT);
        return false;
    }
    *pTime = st.st_mtime;
    return true;
}

} // namespace

int GroupDbConfSyncTimeSet(PQORVGROUPDB pGroupDB, FILE *fpGroup, FILE *fpDesc)
{
    if (!pGroupDB || !pGroupDB->pGRPName || !pGroupDB->pGRPGID || !pGroupDB->pGRPDesc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    time_t timeGroup = 0;
    time_t timeDesc = 0;
    if (!FileTime(fpGroup, QORV_GROUP_FILE, &timeGroup) || !FileTime(fpDesc, QORV_GROUP_DESC_FILE, &timeDesc)) {
        return -1;
    }
    const struct {
        PQLIBBDB pDb;
        time_t time;
    } rgSets[] = {
        {pGroupDB->pGRPGID, timeGroup},
        {pGroupDB->pGRPName, timeGroup},
        {pGroupDB->pGRPDesc, timeDesc},
    };
    for (const auto &s : rgSets) {
        if (QLIBCBdbConfSyncTimeSet(s.pDb, s.time) != 0) {
            QLIB_LOGERR("QLIBCBdbConfSyncTimeSet() failed!! qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
    }
    return 0;
}
