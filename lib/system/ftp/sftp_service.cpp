// Reloads, starts, stops or restarts SFTP. A reload on port 22 goes through
// the SSH daemon's helper; on another port only the internal-sftp server
// processes get SIGHUP, found by their command line.
#include <glob.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

namespace
{

// Runs a tool; anything but exit code 0 is a failure with the error record set.
int Run(const char *szPath, const char *szArg1, const char *szArg2 = nullptr)
{
    int ret = QLIBCProcExec(szPath, szArg1, szArg2);
    if (ret > 0) {
        QLIB_ERR_SET(ERR_EXEC);
    }
    return ret == 0 ? 0 : -1;
}

int HupSftpServers()
{
    GlobGuard found;
    int ret = glob("/proc/[0-9]*/cmdline", 0, nullptr, &found.g);
    if (ret != 0) {
        QLIB_LOGERR("Failed to glob. err=%d", ret);
        return -1;
    }
    for (size_t i = 0; i < found.g.gl_pathc; ++i) {
        const char *szPath = found.g.gl_pathv[i];
        FilePtr fp(fopen(szPath, "re"));
        if (!fp) {
            QLIB_LOGERR("Failed to fopen [%s]. err=%m", szPath);
            continue;
        }
        char buf[1025] = {};
        size_t cb = fread(buf, 1, 1024, fp.get());
        buf[cb] = '\0';
        // The program's own name ends at its first NUL: the server names
        // itself "sftpd: ... internal-sftp".
        if (strncmp(buf, "sftpd:", 6) != 0 || !strstr(buf, "internal-sftp")) {
            continue;
        }
        long pid = strtol(szPath + strlen("/proc/"), nullptr, 10);
        if (pid > 0) {
            kill(static_cast<pid_t>(pid), SIGHUP);
        }
    }
    return 0;
}

int Reload()
{
    QORVSFTPCONF sftp = {};
    if (QORVSFTPConfigGet(QORV_SFTP_CONF_SETTINGS, &sftp) < 0) {
        return -1;
    }
    int nPort = sftp.nPort;
    QORVSFTPConfigFree(&sftp);
    if (nPort == 22) {
        if (Run("/usr/qorv/bin/qorvsshdutils", "--hup", "sftpd") < 0) {
            QLIB_LOGERR("Failed hup SFTP. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
        return 0;
    }
    return HupSftpServers();
}

} // namespace

int QORVSFTPService(int action)
{
    const char *szWord = nullptr;
    switch (action) {
    case QORV_SFTP_RELOAD:
        return Reload();
    case QORV_SFTP_START:
        szWord = "start";
        break;
    case QORV_SFTP_STOP:
        szWord = "stop";
        break;
    case QORV_SFTP_RESTART:
        szWord = "restart";
        break;
    default:
        QLIB_LOGERR("Unknown action: %d", action);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (Run("/usr/qorv/etc/rc.d/S99sftpd.sh", szWord) < 0) {
        QLIB_LOGERR("Failed restart SFTP. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
