// Moves the dump's temporary files over "/etc/group" and "/etc/group_desc",
// the group file first. A temporary file that is not there is no failure.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "qlib_err.h"
#include "qorv_group.h"

int GROUPIRenameTempFiles()
{
    const struct {
        const char *szTmp;
        const char *szFile;
    } rgFiles[] = {
        {QORV_GROUP_TMP_FILE, QORV_GROUP_FILE},
        {QORV_GROUP_DESC_TMP_FILE, QORV_GROUP_DESC_FILE},
    };
    for (const auto &f : rgFiles) {
        struct stat st;
        if (lstat(f.szTmp, &st) != 0) {
            continue;
        }
        if (rename(f.szTmp, f.szFile) != 0) {
            QLIB_LOGERR("Rename [%s]->[%s] fail, errno=%d/%m", f.szTmp, f.szFile, errno);
            QLIB_ERR_SET(ERR_RENAME);
            return -1;
        }
    }
    return 0;
}
