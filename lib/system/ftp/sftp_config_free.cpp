// Releases what an SFTP settings record owns.
#include <cstdlib>
#include <cstring>

#include "qorv_ftp.h"

void QORVSFTPConfigFree(QORVSFTPCONF *pSftp)
{
    if (!pSftp) {
        return;
    }
    free(pSftp->szAnonymousRoot);
    QLIBCSzListFree(pSftp->pslChrootUser);
    memset(pSftp, 0, sizeof(*pSftp));
}
