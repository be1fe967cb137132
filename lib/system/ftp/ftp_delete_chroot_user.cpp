// Removes users (in any case) from the chroot list.
#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

// A missing list means nothing to remove, so 0. Otherwise the list is rewritten keeping each name
// pslUsers lacks, compared without case, and nothing is appended.
int QORVFTPDeleteChrootUser(PQLIBSZLIST pslUsers)
{
    if (!pslUsers) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fpOld(fopen(QORV_FTP_CHROOT_FILE, "re"));
    if (!fpOld) {
        if (errno == ENOENT) {
            return 0;
        }
        syslog(LOG_ERR, "%s(%d) fopen failed!! err=[%s]\n", __func__, __LINE__, strerror(errno));
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    auto notListed = [pslUsers](const std::string &name) { return QLIBCSzListCaseFind(pslUsers, name.c_str()) < 0; };
    return FtpIChrootRewrite(fpOld.get(), notListed, nullptr);
}
