// Whether SFTP is switched on and served: on port 22 the SSH daemon serves
// it, on any other port a daemon of its own.
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_ftp.h"

int QORVSFTPIsRunning()
{
    QORVSFTPCONF sftp = {};
    if (QORVSFTPConfigGet(QORV_SFTP_CONF_SETTINGS, &sftp) < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to get SFTP original config.", __FILE_NAME__, __LINE__);
        return 0;
    }
    int blRun = sftp.blRun;
    int nPort = sftp.nPort;
    QORVSFTPConfigFree(&sftp);
    if (!blRun) {
        return 0;
    }
    return QLIBCProcIsProcAlive(nPort == 22 ? "sshd" : "sftpd") == 1 ? 1 : 0;
}
