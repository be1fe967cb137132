// Makes the folder that will take an entry's streams: the EA folder is kept
// when it exists (a link in its place is replaced by a folder), a per-entry
// folder of the older layout starts empty (emptied without following any
// link).
#include <sys/stat.h>
#include <syslog.h>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

int EACopyPrepareDir(int mode, const char *szPath, char *szBuf, int cbBuf)
{
    if (QORVEADirPath(mode == 0 ? 0 : 1, szPath, szBuf, cbBuf) != 0) {
        QLIB_LOGERR("Failed to get EA path of %s.\n", szPath ? szPath : "");
        return -1;
    }
    struct stat st;
    if (lstat(szBuf, &st) != 0) {
        return QORVEAMkdir(mode == 0 ? 1 : 0, szBuf) == 0 ? 0 : -1;
    }
    if (mode != 0) {
        return S_ISDIR(st.st_mode) || QORVEAMkdir(0, szBuf) == 0 ? 0 : -1;
    }
    sharenames::Place place(szBuf);
    if (!place.Ok()) {
        // What was found lies behind a link at the EA folder's name: the
        // EA folder is made again and the per-entry folder in it.
        return QORVEAMkdir(1, szBuf) == 0 ? 0 : -1;
    }
    if (sharenames::RemoveTreeAt(place.Dir(), place.Name()) != 0) {
        QLIB_LOGERR("Failed to rm -rf %s.\n", szBuf);
        return -1;
    }
    return QORVEAMkdir(0, szBuf) == 0 ? 0 : -1;
}
