// Mounting an encrypted share: verify the pass phrase against the share's
// key file, then mount the lower folder decrypted on the share's path. The
// pass phrase reaches the mount tool on its standard input (descriptor 0),
// never in its arguments, where any user could read it.
#include <sys/stat.h>
#include <syslog.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_shareenc_int.h"

namespace
{

// A folder of the mount made here ends open to all (0777), set through its
// descriptor so a link put at its name gets nothing; one that was there
// keeps the mode it has.
int FolderPrepare(const char *szPath)
{
    int state = shareenc::FolderEnsure(szPath, (std::string("Failed to mkdir(") + szPath + ")").c_str());
    if (state == 1 && sharenames::ChmodFolder(szPath, 0777) != 0) {
        QLIB_LOGERR("Failed to chmod %s, errno=%d/%m", szPath, errno);
    }
    return state < 0 ? -1 : 0;
}

int MountRun(PQORVSHAREENCACTION pAction, PQORVSHARE pShare)
{
    if (ShareEncryptionKeyVerify(pAction) != 0) {
        QLIB_LOG(LOG_DEBUG, "KeyVerify failed.");
        return -1;
    }
    PQORVSHARE pGiven = pAction->pShare;
    pAction->pShare = pShare;
    int ret = QORVShareEncryptionPathGet(pAction);
    pAction->pShare = pGiven;
    if (ret != 0) {
        QLIB_LOGERR("get EncPath failed.");
        return -1;
    }
    if (FolderPrepare(pAction->szEncPath) != 0 || FolderPrepare(pShare->szPath) != 0) {
        return -1;
    }
    if (pShare->cbEncKey != 16) {
        pShare->cbEncKey = 32;
    }
    std::string options = "key=passphrase:passphrase_passwd_fd=0,ecryptfs_cipher=aes,ecryptfs_key_bytes=" +
                          std::to_string(pShare->cbEncKey) +
                          ",ecryptfs_passthrough=n,no_sig_cache,ecryptfs_enable_filename_crypto=y";
    std::string input = std::string("passphrase_passwd=") + pAction->szPassphrase + "\n";
    char *argv[] = {const_cast<char *>(QORV_ENC_MOUNT_TOOL),
                    pAction->szEncPath,
                    pShare->szPath,
                    const_cast<char *>("-o"),
                    options.data(),
                    nullptr};
    ret = QLIBCProcExecPipe(QORV_ENC_MOUNT_TOOL, argv, input.data(), input.size(), nullptr, 0);
    explicit_bzero(input.data(), input.size());
    if (ret != 0) {
        QLIB_LOGERR("decrypt(%s) failed.", pShare->szPath);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    pShare->status &= ~static_cast<uint32_t>(QORV_SHARE_STATUS_LOCKED);
    return 0;
}

} // namespace

namespace shareenc
{

int Mount(PQORVSHAREENCACTION pAction)
{
    if (pAction->pShare) {
        pAction->pShare->cbEncKey = pAction->nKeyBytes;
    }
    PQORVSHARE pShare = nullptr;
    bool fFetched = false;
    if (ShareUse(pAction, &pShare, &fFetched) != 0) {
        return -1;
    }
    int ret = 0;
    constexpr uint32_t kBits = QORV_SHARE_STATUS_ENCRYPTED | QORV_SHARE_STATUS_LOCKED;
    if ((pShare->status & kBits) != kBits) {
        QLIB_LOG(LOG_INFO, "[%s] is not an encrypted share.", pAction->szName);
    } else {
        ret = MountRun(pAction, pShare);
        if (ret == 0 && fFetched) {
            ret = ShareStore(pShare);
        }
    }
    if (fFetched) {
        QORVShareFree(pShare);
    }
    return ret;
}

} // namespace shareenc
