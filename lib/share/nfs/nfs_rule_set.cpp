// Rewrites an exports file with the rule of one path replaced: every entry
// of the file but those of the path (in any case) is written back in file
// order, then the rule's clients under the rule's own path. The new file is
// written beside the old one, synced and renamed over it.
//
// A client host is written into the file as it is, so a host that could
// end the entry early (white space, a parenthesis, a quote, a comment, a
// comma or a control character), or an empty one, which exportfs would
// read as the world, refuses the whole rule.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_utf8.h"
#include "qorv_nfs.h"
#include "qorv_nfs_int.h"

namespace
{

// The temporary file beside the exports file: removed unless committed.
class TempFile
{
  public:
    explicit TempFile(const std::string &target) : path_(target + "XXXXXX") {}
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile()
    {
        // Not committed: the file is removed, so its close does not matter.
        if (fp_) {
            (void)fclose(fp_);
        }
        if (created_) {
            unlink(path_.c_str());
        }
    }
    bool Open()
    {
        int fd = mkstemp(path_.data());
        if (fd < 0) {
            QLIB_LOGERR("failed to mkstemp %s, errno=%s", path_.c_str(), strerror(errno));
            return false;
        }
        created_ = true;
        fp_ = fdopen(fd, "w");
        if (!fp_) {
            QLIB_LOGERR("failed to open %s, errno=%s", path_.c_str(), strerror(errno));
            close(fd);
            return false;
        }
        return true;
    }
    FILE *Stream() const { return fp_; }
    // Flushes, syncs, closes and renames over the target. False (logged).
    bool Commit(const char *szTarget)
    {
        bool blOk = fflush(fp_) == 0 && !ferror(fp_) && fsync(fileno(fp_)) == 0;
        blOk = fclose(fp_) == 0 && blOk;
        fp_ = nullptr;
        if (!blOk) {
            QLIB_LOGERR("failed to write %s, errno=%s", path_.c_str(), strerror(errno));
            QLIB_ERR_SET(errno == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
            return false;
        }
        if (rename(path_.c_str(), szTarget) != 0) {
            QLIB_LOGERR("failed to rename %s to %s, errno=%s", path_.c_str(), szTarget, strerror(errno));
            QLIB_ERR_SET(ERR_RENAME);
            return false;
        }
        created_ = false;
        return true;
    }

  private:
    std::string path_;
    FILE *fp_ = nullptr;
    bool created_ = false;
};

// The entries of the file other than those of the path. 0 or -1.
int CopyOtherEntries(const char *szExportsFile, const char *szPath, FILE *fp)
{
    if (access(szExportsFile, R_OK) != 0) {
        if (errno == ENOENT) {
            return 0;
        }
        QLIB_LOGERR("%s NOT found, errno=%s", szExportsFile, strerror(errno));
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    nfs::Library lib;
    if (!lib.Load()) {
        return -1;
    }
    lib.pfnSet(szExportsFile, "r");
    std::string lastPath;
    bool blFirst = true;
    int ret = 0;
    while (EXPORTENT *pEntry = lib.pfnGet(0, 1)) {
        if (QLIBCUnicodeUTF8StrCaseCmp(pEntry->e_path, szPath) == 0) {
            continue;
        }
        if (blFirst || lastPath != pEntry->e_path) {
            if (NFSExportPathWrite(fp, pEntry->e_path) != 0) {
                ret = -1;
                break;
            }
            lastPath = pEntry->e_path;
            blFirst = false;
        }
        if (NFSExportClientWrite(fp, pEntry) != 0) {
            ret = -1;
            break;
        }
    }
    lib.pfnEnd();
    return ret;
}

} // namespace

int QORVNFSRuleSet(const char *szExportsFile, const char *szPath, const QORVNFSRULE *pRule)
{
    if (!szExportsFile || !*szExportsFile || !NFSIsVolumePath(szPath) ||
        (pRule &&
         (strnlen(pRule->szPath, sizeof(pRule->szPath)) == sizeof(pRule->szPath) || !NFSIsVolumePath(pRule->szPath)))) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (const QORVNFSCLIENT *pClient = pRule ? pRule->pClient : nullptr; pClient; pClient = pClient->pNext) {
        if (strnlen(pClient->szHost, sizeof(pClient->szHost)) == sizeof(pClient->szHost) ||
            !nfs::HostIsWritable(pClient->szHost)) {
            QLIB_LOGERR("NFS client host refused for %s", pRule->szPath);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    if (strlen(szExportsFile) + 6 >= 64) {
        QLIB_LOGERR("failed to mkstemp %sXXXXXX, errno=%s", szExportsFile, strerror(ENAMETOOLONG));
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    TempFile tmp(szExportsFile);
    if (!tmp.Open()) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (CopyOtherEntries(szExportsFile, szPath, tmp.Stream()) != 0) {
        return -1;
    }
    if (pRule) {
        if (NFSExportPathWrite(tmp.Stream(), pRule->szPath) != 0) {
            return -1;
        }
        for (const QORVNFSCLIENT *pClient = pRule->pClient; pClient; pClient = pClient->pNext) {
            std::string host = pClient->szHost;
            EXPORTENT entry = {};
            entry.e_hostname = host.data();
            entry.e_flags = NFSEXP_NOSUBTREECHECK | NFSEXP_NOAUTHNLM;
            if (pClient->iPrivilege == 0) {
                entry.e_flags |= NFSEXP_READONLY;
            }
            if (pClient->iSquash == QORV_NFS_SQUASH_ADMIN || pClient->iSquash == QORV_NFS_SQUASH_GUEST) {
                entry.e_anonuid = pClient->iSquash == QORV_NFS_SQUASH_ADMIN ? 1024 : 1025;
                entry.e_anongid = 100;
                entry.e_flags |= NFSEXP_ROOTSQUASH;
            }
            if (pClient->blSync == 0) {
                entry.e_flags |= NFSEXP_ASYNC;
            }
            if (NFSExportClientWrite(tmp.Stream(), &entry) != 0) {
                return -1;
            }
        }
    }
    return tmp.Commit(szExportsFile) ? 0 : -1;
}
