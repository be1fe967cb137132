// Saving a share's key file: the pass phrase itself (so the system can
// mount the share at start) or its hash (verification only), wrapped with
// the share's own wrapping pass phrase, and one backup kept in step with
// the key file's kind. An export file is wrapped with the salt text, so
// another system configured with the same salt can import it.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_shareenc_int.h"

namespace
{

// The export file is made here, readable by root only, before the wrap tool
// writes it: whatever another user put at its name in "/tmp" (a link, a
// hard link, a file or an empty folder of its own) is removed first and the
// file created exclusively; a file of root's left there is emptied and
// given the private mode again.
int ExportFileCreate(const char *szPath)
{
    FdGuard fd(QLIBCFdOpenOwn(szPath, O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (fd.fd < 0 || fchmod(fd.fd, 0600) != 0) {
        QLIB_LOGERR("[%s] cannot be made for root only, errno=%d/%m", szPath, errno);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    return 0;
}

void BackupKeep(PQORVSHAREENCACTION pAction, int iMode)
{
    char szBackup[4096];
    int found = ShareEncryptionKeyBackupFind(QORV_ENC_KEY_DIR, pAction, szBackup, sizeof(szBackup));
    if (found < 0) {
        return;
    }
    if (found == 0) {
        if (iMode == QORV_ENC_KEY_PLAIN || iMode == QORV_ENC_KEY_HASHED) {
            QLIB_LOGERR("first mount enc share[%s], backup key file[%s]", pAction->szName, pAction->szKeyPath);
            shareenc::BackupNew(pAction->szName, pAction->szKeyPath);
        }
        return;
    }
    long long size = shareenc::FileSize(szBackup);
    bool fReplace = false;
    bool fRemove = false;
    switch (iMode) {
    case QORV_ENC_KEY_PLAIN:
        // A hashed backup no longer opens the share at start.
        fReplace = shareenc::HashedSize(size);
        fRemove = !fReplace && !shareenc::PlainSize(size);
        break;
    case QORV_ENC_KEY_HASHED:
        fRemove = !shareenc::HashedSize(size);
        break;
    case QORV_ENC_KEY_READBACK:
        fReplace = shareenc::PlainSize(size) && !shareenc::HashedSize(size);
        break;
    default:
        break;
    }
    if (fReplace || fRemove) {
        unlink(szBackup);
    }
    if (fReplace) {
        shareenc::BackupNew(pAction->szName, pAction->szKeyPath);
        QLIB_LOGERR("share[%s] restore key file", pAction->szName);
    }
}

} // namespace

int ShareEncryptionKeySave(PQORVSHAREENCACTION pAction)
{
    if (!pAction || !shareenc::NameValid(pAction->szName, sizeof(pAction->szName))) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int iMode = pAction->iKeyMode;
    if (iMode < QORV_ENC_KEY_PLAIN || iMode > QORV_ENC_KEY_EXPORT) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string salt;
    std::string wrapPass;
    if (shareenc::SaltGet(salt, true) != 0 || shareenc::Md5Crypt(pAction->szName, salt, wrapPass) != 0) {
        return -1;
    }
    if (iMode != QORV_ENC_KEY_EXPORT && shareenc::KeyPathFill(pAction) != 0) {
        return -1;
    }
    std::string text;
    switch (iMode) {
    case QORV_ENC_KEY_PLAIN:
        text = pAction->szPassphrase;
        break;
    case QORV_ENC_KEY_HASHED:
        if (shareenc::Md5Crypt(pAction->szPassphrase, salt, text) != 0) {
            return -1;
        }
        break;
    case QORV_ENC_KEY_READBACK: {
        QORVSHAREENCACTION readBack = *pAction;
        readBack.iKeyMode = QORV_ENC_KEY_READBACK;
        int ret = ShareEncryptionKeyVerify(&readBack);
        ret = ret == 0 ? shareenc::Md5Crypt(readBack.szPassphrase, salt, text) : -1;
        explicit_bzero(readBack.szPassphrase, sizeof(readBack.szPassphrase));
        if (ret != 0) {
            return -1;
        }
        break;
    }
    default: // export
        if (QLIBCCopyOut(pAction->szKeyPath, sizeof(pAction->szKeyPath),
                         std::string(QORV_ENC_EXPORT_PREFIX) + pAction->szName) != 0) {
            return -1;
        }
        text = pAction->szPassphrase;
        wrapPass = salt;
        break;
    }

    if (shareenc::FolderEnsure(QORV_ENC_KEY_DIR, "Failed to create encrypt key dir.") < 0) {
        return -1;
    }
    chmod(QORV_ENC_KEY_DIR, 0700);
    if (iMode == QORV_ENC_KEY_EXPORT && ExportFileCreate(pAction->szKeyPath) != 0) {
        return -1;
    }
    int ret = shareenc::Wrap(pAction->szKeyPath, text, wrapPass);
    explicit_bzero(text.data(), text.size());
    if (ret != 0) {
        QLIB_LOGERR("wrap key failed.");
        return -1;
    }
    if (iMode != QORV_ENC_KEY_EXPORT) {
        BackupKeep(pAction, iMode);
    }
    QLIBCErrSetCode(0);
    return 0;
}
