// Locking an encrypted share: unmount the decrypted view and drop the
// share's own keys from the user keyring. Other shares mounted at the same
// time keep theirs, so only the keys the share's mount names are unlinked.
#include <fcntl.h>
#include <mntent.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qorv_shareenc_int.h"

namespace
{

// The key signatures of the eCryptfs mount on the path, from its options.
std::vector<std::string> MountKeySigs(const char *szPath)
{
    std::vector<std::string> sigs;
    int fd = PLATOpenKernelFile("/proc/mounts", O_CLOEXEC);
    if (fd < 0) {
        return sigs;
    }
    FilePtr fp(fdopen(fd, "r"));
    if (!fp) {
        // The descriptor is closed here only when fdopen fails; once fdopen succeeds, the stream
        // holds it.
        close(fd);
        return sigs;
    }
    struct mntent ent;
    char buf[4096];
    while (getmntent_r(fp.get(), &ent, buf, sizeof(buf))) {
        if (strcmp(ent.mnt_dir, szPath) != 0 || strcmp(ent.mnt_type, "ecryptfs") != 0) {
            continue;
        }
        // The list is cleared at each matching line, so only the last /proc/mounts line that
        // matches both the path and the eCryptfs type counts. When nothing matches, or the table
        // can't be read, the list is empty and nothing gets unlinked.
        sigs.clear();
        for (const char *szOpt : {"ecryptfs_sig", "ecryptfs_fnek_sig"}) {
            if (char *szValue = hasmntopt(&ent, szOpt)) {
                // hasmntopt points at the option's name, so the name and its '=' are skipped and
                // the value runs to the next comma. E.g. ecryptfs_sig=SIG1,ecryptfs_fnek_sig=SIG2
                // gives SIG1, then SIG2; an option without '=' adds nothing.
                szValue += strlen(szOpt);
                if (*szValue == '=') {
                    szValue++;
                    sigs.emplace_back(szValue, strcspn(szValue, ","));
                }
            }
        }
    }
    return sigs;
}

void KeyUnlink(const std::string &sig)
{
    char szId[64] = "";
    char *argvSearch[] = {const_cast<char *>(QORV_ENC_KEYCTL_TOOL),
                          const_cast<char *>("search"),
                          const_cast<char *>("@u"),
                          const_cast<char *>("user"),
                          const_cast<char *>(sig.c_str()),
                          nullptr};
    if (QLIBCProcExecPipe(QORV_ENC_KEYCTL_TOOL, argvSearch, "", 0, szId, sizeof(szId)) != 0) {
        QLIB_LOGERR("encrypt(%s) failed. errno=%d/%m", sig.c_str(), errno);
        return;
    }
    // The search prints the key's id. Only a non-empty, all-digit first line is taken as one, e.g.
    // "123\n" becomes "123"; anything else ends the unlink quietly.
    szId[strcspn(szId, "\n")] = '\0';
    if (!szId[0] || strspn(szId, "0123456789") != strlen(szId)) {
        return;
    }
    if (QLIBCProcExec(QORV_ENC_KEYCTL_TOOL, "unlink", szId, "@u") != 0) {
        QLIB_LOGERR("encrypt(%s) failed. errno=%d/%m", sig.c_str(), errno);
    }
}

} // namespace

int ShareEncryptionLock(PQORVSHAREENCACTION pAction)
{
    if (!pAction) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVSHARE pShare = nullptr;
    bool fFetched = false;
    // fFetched tells whether pShare was looked up here; only then is it stored and freed below,
    // and otherwise the caller's share is changed in place.
    if (shareenc::ShareUse(pAction, &pShare, &fFetched) != 0) {
        return -1;
    }
    int ret = 0;
    // Only ENCRYPTED with LOCKED clear goes on. A share that is already locked, or not encrypted,
    // is only logged, and the call still returns 0.
    if ((pShare->status & (QORV_SHARE_STATUS_ENCRYPTED | QORV_SHARE_STATUS_LOCKED)) != QORV_SHARE_STATUS_ENCRYPTED) {
        QLIB_LOG(LOG_INFO, "[%s] is not a decrypted share.", pAction->szName);
    } else {
        // The signatures are read before the unmount, while the mount entry still lists them.
        std::vector<std::string> sigs = MountKeySigs(pShare->szPath);
        if (QLIBCProcExec("/bin/umount", "-fk", pShare->szPath) == 255) {
            QLIB_LOGERR("umount(%s) failed. errno=%d/%m", pShare->szPath, errno);
        }
        // Keys are unlinked even when the unmount reported a failure.
        for (const std::string &sig : sigs) {
            KeyUnlink(sig);
        }
        // The mount point is removed once unmounted; a failure here is ignored.
        rmdir(pShare->szPath);
        pShare->status |= QORV_SHARE_STATUS_LOCKED;
        if (fFetched) {
            ret = shareenc::ShareStore(pShare);
        }
    }
    if (fFetched) {
        QORVShareFree(pShare);
    }
    return ret;
}
