// Writes the default log settings when "/etc/qorvlog.conf" does not exist:
// every class's file and a size of 65536, one "key\t=\t\"value\"" line
// each. The lines go into a new file beside it that is linked into place
// only while the name is still free, so a settings file another process
// or the administrator made in the meantime is never overwritten, and no
// reader ever sees half of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qlib_err.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

int LogIConfDefaultWrite()
{
    std::string text;
    for (int iClass = 1; iClass <= 8; ++iClass) {
        const LogIClass *pClass = LogIClassGet(iClass);
        if (!pClass) {
            continue;
        }
        text += std::string(pClass->szFileKey) + "\t=\t\"" + pClass->szDefaultFile + "\"\n";
        text += std::string(pClass->szSizeKey) + "\t=\t\"" + std::to_string(LOGI_LIMIT_CONF_DEFAULT) + "\"\n";
    }

    char szTmp[] = QORV_LOG_CONF ".XXXXXX";
    int fdTmp = -1;
    for (int count = 0;; ++count) {
        {
            LogIUmaskZero mask;
            fdTmp = mkostemp(szTmp, O_CLOEXEC);
        }
        if (fdTmp >= 0) {
            break;
        }
        if (count >= LOGI_RETRIES) {
            syslog(LOG_ERR, "open file lock failed");
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        sleep(1);
    }
    FdGuard fd(fdTmp);
    FILE *fp = fdopen(fd.fd, "w");
    if (!fp) {
        syslog(LOG_ERR, "Failed to transfer file description into fd");
        (void)unlink(szTmp);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    fd.fd = -1; // the stream owns it now
    bool ok =
        fputs(text.c_str(), fp) >= 0 && fflush(fp) == 0 && fchmod(fileno(fp), 0600) == 0 && fsync(fileno(fp)) == 0;
    ok = fclose(fp) == 0 && ok;
    if (!ok) {
        QLIB_LOGERR("cannot write %s, errno=%m", szTmp);
        (void)unlink(szTmp);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    int ret = link(szTmp, QORV_LOG_CONF);
    int err = errno;
    (void)unlink(szTmp);
    if (ret != 0 && err != EEXIST) {
        errno = err;
        QLIB_LOGERR("cannot create %s, errno=%m", QORV_LOG_CONF);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
