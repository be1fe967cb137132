// Verifying a pass phrase against a share's key file, reading it back, or
// importing an exported key. A missing or wrongly sized key file is first
// repaired from the share's backup.
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_shareenc_int.h"

namespace
{

// Any mode other than plain is measured against the hashed size.
bool ModeSizeOk(int iMode, long long size)
{
    return iMode == QORV_ENC_KEY_PLAIN ? shareenc::PlainSize(size) : shareenc::HashedSize(size);
}

// True when the share's lower folder holds data. Then a new key file made
// from an unchecked pass phrase would mount it under another key.
bool LowerFolderUsed(PQORVSHAREENCACTION pAction)
{
    // Works on a copy, so the caller's action keeps its fields.
    QORVSHAREENCACTION probe = *pAction;
    PQORVSHARE pFetched = nullptr;
    // A share record is fetched only when the action gives neither an encrypted path nor a record.
    if (!probe.szEncPath[0] && !probe.pShare) {
        if (QORVShareGet(probe.szName, &pFetched) != 0) {
            return false; // no share yet: nothing stored under any key
        }
        probe.pShare = pFetched;
    }
    int ret = QORVShareEncryptionPathGet(&probe);
    if (pFetched) {
        QORVShareFree(pFetched);
    }
    // A path that cannot be found, or a folder that cannot be read, counts as used.
    return ret != 0 || !shareenc::FolderEmpty(probe.szEncPath);
}

// Saves from a copy in the given mode and wipes the copy's pass phrase. The caller's action,
// including szKeyPath, is left unchanged.
int KeySaveAgain(PQORVSHAREENCACTION pAction, int iMode)
{
    QORVSHAREENCACTION save = *pAction;
    save.iKeyMode = iMode;
    int ret = ShareEncryptionKeySave(&save);
    explicit_bzero(save.szPassphrase, sizeof(save.szPassphrase));
    return ret;
}

} // namespace

int ShareEncryptionKeyVerify(PQORVSHAREENCACTION pAction)
{
    // Accepted modes run from BY_SHARE to EXPORT.
    if (!pAction || !shareenc::NameValid(pAction->szName, sizeof(pAction->szName)) ||
        pAction->iKeyMode < QORV_ENC_KEY_BY_SHARE || pAction->iKeyMode > QORV_ENC_KEY_EXPORT) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (shareenc::KeyPathFill(pAction) != 0) {
        return -1;
    }
    std::string salt;
    std::string wrapPass;
    // No salt is created here. A missing setting is an error while verifying.
    if (shareenc::SaltGet(salt, false) != 0 || shareenc::Md5Crypt(pAction->szName, salt, wrapPass) != 0) {
        return -1;
    }
    int iMode = pAction->iKeyMode;
    // BY_SHARE is resolved from the share's status: auto-decrypt means the key file holds the
    // plain pass phrase, and otherwise it holds its hash.
    if (iMode == QORV_ENC_KEY_BY_SHARE) {
        uint32_t status = 0;
        if (pAction->pShare) {
            status = pAction->pShare->status;
        } else {
            PQORVSHARE pShare = nullptr;
            if (QORVShareGet(pAction->szName, &pShare) != 0) {
                QLIB_LOGERR("ShareGet(%s) failed, qorverr=0x%04X", pAction->szName, QLIBCErrGet());
                return -1;
            }
            status = pShare->status;
            QORVShareFree(pShare);
        }
        iMode = (status & QORV_SHARE_STATUS_AUTODECRYPT) ? QORV_ENC_KEY_PLAIN : QORV_ENC_KEY_HASHED;
    } else if (iMode == QORV_ENC_KEY_EXPORT) {
        // An export file is unwrapped with the salt text itself, matching how the save in export
        // mode wrapped it.
        wrapPass = salt;
    }

    char szBackup[4096] = "";
    long long cbBackup = -1;
    // cbBackup stays -1 when no backup is found, and the repairs below are then skipped.
    if (ShareEncryptionKeyBackupFind(QORV_ENC_KEY_DIR, pAction, szBackup, sizeof(szBackup)) == 1) {
        cbBackup = shareenc::FileSize(szBackup);
    }
    const bool fSized = iMode == QORV_ENC_KEY_PLAIN || iMode == QORV_ENC_KEY_HASHED;
    long long cbKey = shareenc::FileSize(pAction->szKeyPath);
    // When the key file is missing, readback fails at once and plain and hashed modes try the
    // backup. Other modes go on to the unwrap without repair.
    if (cbKey < 0) {
        if (iMode == QORV_ENC_KEY_READBACK) {
            QLIB_LOGERR("%s not found", pAction->szKeyPath);
            QLIB_ERR_SET(ERR_ENC_KEY_MISSING);
            return -1;
        }
        if (fSized) {
            bool fRestored = false;
            // The backup is copied back only if its size suits the mode.
            if (cbBackup >= 0 && ModeSizeOk(iMode, cbBackup)) {
                if (shareenc::CopyFile(szBackup, pAction->szKeyPath) == 0) {
                    QLIB_LOGERR("[%s] not found, dump [%s] back", pAction->szKeyPath, szBackup);
                    fRestored = true;
                } else {
                    QLIB_LOGERR("failed to dump [%s] back", szBackup);
                }
            }
            if (!fRestored) {
                // With no usable backup, a new key file is written from the given pass phrase, but
                // only when the encrypted folder is empty. The save's result is returned without
                // an unwrap check.
                if (LowerFolderUsed(pAction)) {
                    QLIB_LOGERR("%s not found and the encrypted folder holds data: pass phrase not accepted",
                                pAction->szKeyPath);
                    QLIB_ERR_SET(ERR_ENC_KEY_MISSING);
                    return -1;
                }
                QLIB_LOGERR("%s not found. restore!", pAction->szKeyPath);
                return KeySaveAgain(pAction, iMode);
            }
            cbKey = shareenc::FileSize(pAction->szKeyPath);
        }
    }
    // A key file of the wrong size is overwritten by the backup whenever a backup exists. A failed
    // copy is only logged, and the unwrap still runs.
    if (fSized && cbBackup >= 0 && !ModeSizeOk(iMode, cbKey)) {
        if (shareenc::CopyFile(szBackup, pAction->szKeyPath) == 0) {
            QLIB_LOGERR("[%s:%lld] size error! dump [%s] back", pAction->szKeyPath, cbKey, szBackup);
        } else {
            QLIB_LOGERR("[%s:%lld] size error! failed to dump [%s] back", pAction->szKeyPath, cbKey, szBackup);
        }
    }

    std::string text;
    if (shareenc::Unwrap(pAction->szKeyPath, wrapPass, text) != 0) {
        return -1;
    }
    int ret = 0;
    switch (iMode) {
    case QORV_ENC_KEY_PLAIN:
    case QORV_ENC_KEY_HASHED: {
        std::string expected = pAction->szPassphrase;
        // In hashed mode, the given pass phrase is hashed with the same salt and compared with the
        // stored hash.
        if (iMode == QORV_ENC_KEY_HASHED && shareenc::Md5Crypt(pAction->szPassphrase, salt, expected) != 0) {
            ret = -1;
        } else if (expected != text) {
            QLIB_ERR_SET(ERR_ENC_KEY_MISMATCH);
            ret = -1;
        } else {
            QLIBCErrSetCode(0);
        }
        explicit_bzero(expected.data(), expected.size());
        break;
    }
    case QORV_ENC_KEY_READBACK:
        // Readback hands the stored text back in szPassphrase.
        ret = QLIBCCopyOut(pAction->szPassphrase, sizeof(pAction->szPassphrase), text);
        break;
    default: // import: the key must open the share's own key file
        ret = QLIBCCopyOut(pAction->szPassphrase, sizeof(pAction->szPassphrase), text);
        // The export file is removed whether or not the copy fit. szKeyPath is cleared so the
        // nested call fills in the share's own key path.
        unlink(pAction->szKeyPath);
        pAction->szKeyPath[0] = '\0';
        if (ret == 0) {
            // The nested call runs in BY_SHARE mode, so it cannot come back to this branch.
            pAction->iKeyMode = QORV_ENC_KEY_BY_SHARE;
            ret = ShareEncryptionKeyVerify(pAction);
        }
        break;
    }
    // text is wiped on every path that reaches this point.
    explicit_bzero(text.data(), text.size());
    return ret;
}
