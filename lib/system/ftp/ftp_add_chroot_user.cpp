// Adds users to the chroot list. Names the list already holds (in any case)
// are dropped from the caller's list, which then names only the users that
// were new. A name holding a line feed would become two lines of the list,
// so it is refused before anything is written.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

int QORVFTPAddChrootUser(PQLIBSZLIST pslUsers)
{
    if (!pslUsers) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = 0; i < static_cast<int>(pslUsers->nItem); ++i) {
        if (strchr(QLIBCSzListGet(pslUsers, i), '\n')) {
            QLIB_LOG_INVALID_ARG("no line feed in a user name", i);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }

    FilePtr fpOld(fopen(QORV_FTP_CHROOT_FILE, "re"));
    if (!fpOld && errno != ENOENT) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    auto keepAndForget = [pslUsers](const std::string &name) {
        int idx;
        while ((idx = QLIBCSzListCaseFind(pslUsers, name.c_str())) >= 0) {
            QLIBCSzListRemove(pslUsers, idx);
        }
        return true;
    };
    return FtpIChrootRewrite(fpOld.get(), keepAndForget, pslUsers);
}
