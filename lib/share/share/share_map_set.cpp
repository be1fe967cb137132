// Keeps a share's settings in the share right map once its section has been
// written, so that a share of an external disk can be rebuilt when the
// disk comes back. A disk's share is kept in a settings section named after
// the disk's identifier, with a pointer section of the share's name whose
// "guid" names it; any other kept share has its settings under its name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace
{

const char kLineFormat[] = "\t%s=%s\n";

bool HashOk(const share::SzHash &hash)
{
    if (!hash.p) {
        QLIB_LOGERR("Failed to allocate hash, errno=0x%04X", ERR_OUT_OF_MEMORY);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    return true;
}

// Reads a section of the map; its pair count, or -1 (logged).
int ReadMapSection(const char *szSection, PQLIBSZHASH *ppsh)
{
    int n = QLIBCFileGetSection(QORV_SHARE_RIGHT_MAP, szSection, ppsh);
    if (n < 0) {
        QLIB_LOGERR("Failed to get section[%s] from %s, qorverr=0x%04X", szSection, QORV_SHARE_RIGHT_MAP,
                    QLIBCErrGet());
    }
    return n;
}

int SetMapSection(const char *szSection, const char *szNewName, PQLIBSZHASH psh)
{
    int ret = QLIBCFileSetSection(QORV_SHARE_RIGHT_MAP, szSection, szNewName, psh, kLineFormat);
    if (ret < 0) {
        QLIB_LOGERR("Failed to set section on %s:[%s], ret=%d, qorverr=0x%04X", QORV_SHARE_RIGHT_MAP, szSection, ret,
                    QLIBCErrGet());
        return -1;
    }
    return 0;
}

int AddMapSection(const char *szSection, PQLIBSZHASH psh)
{
    int ret = QLIBCFileAddSection(QORV_SHARE_RIGHT_MAP, szSection, psh, kLineFormat);
    if (ret < 0) {
        QLIB_LOGERR("Failed to add section on %s:[%s], ret=%d, qorverr=0x%04X", QORV_SHARE_RIGHT_MAP, szSection, ret,
                    QLIBCErrGet());
        return -1;
    }
    return 0;
}

} // namespace

int QORVShareMapSet(const char *szName, const QORVSHARE *pShare, const char *szGuid)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const bool blRenamed = pShare && pShare->szName && strcmp(pShare->szName, szName) != 0;
    const std::string name = blRenamed ? pShare->szName : szName;
    // The record given is the one whose section was just written, so its
    // path is the section's: a share the map does not keep is known
    // without looking for its section in a configuration of thousands.
    if (pShare && pShare->szPath && !share::IsUsbPath(pShare->szPath) && !share::IsSataPath(pShare->szPath) &&
        !QORVShareMapNeeded(szName, nullptr)) {
        return 0;
    }
    share::SzHash shareSection(QLIBCSzHashAlloc(1024));
    share::SzHash mapSection(QLIBCSzHashAlloc(1024));
    share::SzHash pointer(QLIBCSzHashAlloc(1024));
    if (!HashOk(shareSection) || !HashOk(mapSection) || !HashOk(pointer)) {
        return -1;
    }

    int ret = QLIBCFileGetSection(QORV_SMB_CONF, name.c_str(), &shareSection.p);
    if (ret <= 0) {
        QLIB_LOGERR("Failed to get %s from %s, ret=%d, errno=0x%04X", name.c_str(), QORV_SMB_CONF, ret, QLIBCErrGet());
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    if (QLIBCSzHashSetValue(&shareSection.p, "display name", name.c_str()) < 0) {
        return -1;
    }

    bool blExternal = false;
    if (const char *szPath = QLIBCSzHashGetValue(shareSection.p, "path")) {
        blExternal = share::IsUsbPath(szPath) || share::IsSataPath(szPath);
        if (!blExternal && !QORVShareMapNeeded(szName, nullptr)) {
            return 0;
        }
    }

    struct stat st;
    if (lstat(QORV_SHARE_RIGHT_MAP, &st) != 0 || !S_ISREG(st.st_mode)) {
        unlink(QORV_SHARE_RIGHT_MAP);
        int fd = open(QORV_SHARE_RIGHT_MAP, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            QLIB_LOGERR("Failed to create %s, errno=%s", QORV_SHARE_RIGHT_MAP, strerror(errno));
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        close(fd);
    }

    std::string guid = szGuid ? szGuid : "";
    if (!szGuid && blExternal) {
        if (ReadMapSection(szName, &pointer.p) < 0) {
            return -1;
        }
        const char *szOld = QLIBCSzHashGetValue(pointer.p, "guid");
        guid = szOld ? szOld : "";
    }
    if (!guid.empty() && QLIBCSzHashSetValue(&pointer.p, "guid", guid.c_str()) < 0) {
        return -1;
    }

    const std::string settings = guid.empty() ? szName : guid;
    int nSettings = ReadMapSection(settings.c_str(), &mapSection.p);
    if (nSettings < 0) {
        return -1;
    }
    if (nSettings == 0) {
        const std::string added = guid.empty() ? name : guid;
        if (AddMapSection(added.c_str(), shareSection.p) != 0) {
            return -1;
        }
        if (!guid.empty() && guid != name) {
            if (QLIBCFileRemoveSection(QORV_SHARE_RIGHT_MAP, name.c_str()) < 0 ||
                AddMapSection(name.c_str(), pointer.p) != 0) {
                return -1;
            }
        }
        return 0;
    }

    const char *szIndexed = QLIBCSzHashGetValue(mapSection.p, "indexed");
    if ((pShare && (pShare->status & QORV_SHARE_STATUS_MEDIAINDEX)) || (szIndexed && strcmp(szIndexed, "yes") == 0)) {
        if (QLIBCSzHashSetValue(&shareSection.p, "indexed", "yes") < 0) {
            return -1;
        }
    }
    if (blRenamed && QLIBCFileRemoveSection(QORV_SHARE_RIGHT_MAP, name.c_str()) < 0) {
        return -1;
    }
    const char *szNewName = blRenamed ? name.c_str() : nullptr;
    if (!guid.empty() && guid != szName) {
        if (SetMapSection(guid.c_str(), nullptr, shareSection.p) != 0 ||
            SetMapSection(szName, szNewName, pointer.p) != 0) {
            return -1;
        }
        return 0;
    }
    return SetMapSection(szName, szNewName, shareSection.p);
}
