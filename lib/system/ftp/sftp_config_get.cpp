// The SFTP settings: its own switch and port, the rest borrowed from the
// FTP server's settings, and the chroot list the SSH daemon applies.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

namespace
{

// Fills the settings part of the record: port and switch from the SFTP keys, and the chroot,
// anonymous-login and transfer-log fields copied from the FTP settings. Returns 0, or -1 with the
// error record set.
int GetSettings(QORVSFTPCONF *pSftp)
{
    QORVFTPCONF ftp;
    if (QORVFTPConfigGet(&ftp) < 0) {
        QLIB_LOGERR("Failed to get ftp config. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    std::string port;
    if (FtpIInfoGet("sftpPort", 16, &port) < 0) {
        QLIB_LOGERR("Failed to get sftpPort of qorvinfo.conf. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    std::string run;
    (void)FtpIInfoGet("runsftp", 256, &run);

    pSftp->nPort = FtpIDecimal(port);
    // An empty, unreadable or zero port falls back to 22: for "", FtpIDecimal gives 0, so nPort
    // becomes 22.
    if (pSftp->nPort == 0) {
        pSftp->nPort = 22;
    }
    pSftp->blRun = FtpIIsYes(run);
    pSftp->blUserChroot = ftp.blUserChroot;
    pSftp->blAnonymousLogin = ftp.blAnonymousLogin;
    pSftp->blAnonymousChroot = ftp.blAnonymousChroot;
    pSftp->blXferLog = ftp.blXferLog;
    // Frees an earlier copy so that a record filled twice does not leak it. The field stays null
    // when the FTP root is empty.
    free(pSftp->szAnonymousRoot);
    pSftp->szAnonymousRoot = nullptr;
    if (ftp.szAnonymousRoot[0] != '\0') {
        pSftp->szAnonymousRoot = strdup(ftp.szAnonymousRoot);
        if (!pSftp->szAnonymousRoot) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
    }
    return 0;
}

} // namespace

int QORVSFTPConfigGet(int flags, QORVSFTPCONF *pSftp)
{
    if (!pSftp) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A settings failure frees the whole record, including a chroot list from an earlier call, and
    // returns before the chroot part is read.
    if ((flags & QORV_SFTP_CONF_SETTINGS) && GetSettings(pSftp) < 0) {
        QORVSFTPConfigFree(pSftp);
        return -1;
    }
    // A failure to build the chroot list is only logged: the call still returns 0, with
    // pslChrootUser null.
    if (flags & QORV_SFTP_CONF_CHROOT) {
        QLIBCSzListFree(pSftp->pslChrootUser);
        pSftp->pslChrootUser = QLIBCSzListAlloc(1024);
        if (!pSftp->pslChrootUser) {
            QLIB_LOGERR("Failed to malloc for list. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        } else if (QORVFTPEnumChrootUser(&pSftp->pslChrootUser) < 0) {
            QLIB_LOGERR("Failed to get chroot user list. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            QLIBCSzListFree(pSftp->pslChrootUser);
            pSftp->pslChrootUser = nullptr;
        }
    }
    return 0;
}
