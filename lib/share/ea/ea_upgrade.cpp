// Brings the streams of an entry from the older layouts into the current
// one before they are copied or renamed: the one-file-per-attribute folder
// DIR/@eaDir/NAME becomes the stream file (or a newer "._" companion takes
// its place), the resource file kept in that folder moves beside the
// stream file, and other legacy streams get their current names. Every
// stream, companion and per-attribute file is taken in its folder's
// descriptor and only as a regular file with one link: a link or hard link
// another user put there is never read into a stream, written or renamed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "../qorv_share_names_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

namespace
{

// The per-attribute files of the old layout: neither the system's own
// "QORV" streams nor names with ':' (those of other tools).
bool IsAttributeFile(const char *szName)
{
    return strncmp(szName, "QORV", 4) != 0 && !strchr(szName, ':');
}

std::string BuildPath(int mode, const char *szPath, const char *szStream)
{
    char szBuf[4200];
    int ret = szStream ? EAPath(mode, szPath, szStream, szBuf, sizeof(szBuf))
                       : QORVEADirPath(mode, szPath, szBuf, sizeof(szBuf));
    return ret == 0 ? std::string(szBuf) : std::string();
}

bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A per-entry folder goes when it is empty; missing or still holding
// something is no failure.
int RemoveEntryFolder(const std::string &dir)
{
    sharenames::Place place(dir);
    if (!place.Ok()) {
        return 0; // no folder there, or only a link in its place
    }
    if (unlinkat(place.Dir(), place.Name(), AT_REMOVEDIR) != 0 && errno != ENOENT && errno != ENOTEMPTY &&
        errno != EEXIST && errno != ENOTDIR) {
        QLIB_ERR_SET(ERR_RMDIR);
        return -1;
    }
    return 0;
}

// Copies every per-attribute file of dir into the stream file S; a file
// whose value reached the stream file is deleted.
int MergeAttributes(const char *szPath, const std::string &stream, DIR *pDir)
{
    FdGuard fd(ea::OpenStream(stream, O_RDWR | O_CREAT, 0777));
    if (fd.fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    PQORVEAS pEas = QORVEASOpen(fd.fd, QORV_EAS_WRLOCK);
    if (!pEas) {
        return -1;
    }
    rewinddir(pDir);
    const char *szName;
    while ((szName = EAReadDirName(pDir)) != nullptr) {
        if (!IsAttributeFile(szName)) {
            continue;
        }
        std::string name(szName);
        std::string file = BuildPath(0, szPath, name.c_str());
        if (file.empty()) {
            QLIB_LOGERR("cannot EAPath[%s][%s] QorvErr=[0x%04X %s:%d]", szPath, name.c_str(), QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            continue;
        }
        FdGuard in(ea::OpenStream(file, O_RDONLY, 0));
        struct stat st;
        if (in.fd < 0) {
            QLIB_ERR_SET(ERR_OPEN);
            continue;
        }
        if (fstat(in.fd, &st) != 0) {
            QLIB_ERR_SET(ERR_EXEC);
            continue;
        }
        std::string value(static_cast<size_t>(st.st_size), '\0');
        if (pread(in.fd, value.data(), value.size(), 0) != static_cast<ssize_t>(value.size())) {
            QLIB_ERR_SET(ERR_READ);
            continue;
        }
        if (QORVEASWrite(pEas, name.c_str(), value.data(), static_cast<uint32_t>(value.size()), 0, QORV_EAS_REPLACE) <
            0) {
            QLIB_LOGERR("QORVEASWrite error, QorvErr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            continue;
        }
        ea::RemoveStream(file);
    }
    QORVEASClose(pEas);
    return 0;
}

int UpgradeStream(const char *szPath)
{
    std::string stream = BuildPath(1, szPath, QORV_EA_STREAM);
    std::string dir = BuildPath(0, szPath, nullptr);
    if (stream.empty() || dir.empty()) {
        return -1;
    }
    if (Exists(stream)) {
        return 1;
    }
    sharenames::Place dirPlace(dir);
    int fdDir = dirPlace.Ok() ? dirPlace.OpenAsFolder() : -1;
    DirPtr d(fdDir >= 0 ? fdopendir(fdDir) : nullptr);
    if (fdDir >= 0 && !d) {
        close(fdDir);
    }
    time_t t1 = 0;
    if (d) {
        const char *szName;
        while ((szName = EAReadDirName(d.get())) != nullptr) {
            struct stat st;
            if (IsAttributeFile(szName) && fstatat(dirfd(d.get()), szName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                st.st_atime > t1) {
                t1 = st.st_atime;
            }
        }
    }
    char szAd[4200];
    if (QORVEAADPath(szPath, szAd, sizeof(szAd)) != 0) {
        if (QLIBCErrGet() != ERR_NAME_TOO_LONG) {
            return -1;
        }
        return RemoveEntryFolder(dir);
    }
    // The access time is taken before the check reads the companion, which
    // would make it the time of this very look.
    time_t t2 = 0;
    struct stat st;
    if (lstat(szAd, &st) == 0 && QORVEACheckADFile(szAd) == 0) {
        t2 = st.st_atime;
    }
    int ret = 0;
    if (t1 == 0 && t2 == 0) {
        ret = 2;
    } else if (t2 >= t1) {
        std::string eaDir = BuildPath(1, szPath, nullptr);
        std::vector<char> sz(eaDir.begin(), eaDir.end());
        sz.push_back('\0');
        if (eaDir.empty() || QORVEAMkdir(0, sz.data()) != 0) {
            return -1;
        }
        if (!ea::MoveStream(szAd, stream)) {
            QLIB_ERR_SET(ERR_RENAME);
            return -1;
        }
    } else if (MergeAttributes(szPath, stream, d.get()) != 0) {
        return -1;
    }
    d.reset();
    return RemoveEntryFolder(dir) == 0 ? ret : -1;
}

uint16_t Get16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t Get32(const unsigned char *p)
{
    return static_cast<uint32_t>(Get16(p)) << 16 | Get16(p + 2);
}

// The AFP attributes (entry 14) and Finder flags (entry 9) of an AppleDouble
// resource file; false with the error record set when it has neither.
bool ReadMacFlags(const std::string &path, int &afp, int &finder)
{
    FdGuard fd(ea::OpenStream(path, O_RDONLY, 0));
    if (fd.fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return false;
    }
    unsigned char head[26];
    if (pread(fd.fd, head, sizeof(head), 0) != static_cast<ssize_t>(sizeof(head))) {
        QLIB_ERR_SET(ERR_READ);
        return false;
    }
    if (Get32(head + 4) != QORV_EAS_VERSION) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return false;
    }
    size_t cDesc = Get16(head + 24);
    std::string desc(cDesc * 12, '\0');
    if (pread(fd.fd, desc.data(), desc.size(), sizeof(head)) != static_cast<ssize_t>(desc.size())) {
        QLIB_ERR_SET(ERR_READ);
        return false;
    }
    bool found = false;
    for (size_t i = 0; i < cDesc; ++i) {
        const auto *p = reinterpret_cast<const unsigned char *>(desc.data()) + i * 12;
        uint32_t id = Get32(p), off = Get32(p + 4);
        if (id != 9 && id != 14) {
            continue;
        }
        found = true;
        unsigned char word[2];
        off_t at = static_cast<off_t>(off) + (id == 9 ? 8 : 2);
        if (pread(fd.fd, word, sizeof(word), at) != static_cast<ssize_t>(sizeof(word))) {
            QLIB_ERR_SET(ERR_READ);
            return false;
        }
        (id == 9 ? finder : afp) = Get16(word);
    }
    if (!found) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
    }
    return found;
}

// The Mac client's read-only and invisible flags become the file's mode
// and SMB hidden attribute. A writable file keeps its own write bits. A
// file with another name elsewhere (a hard link to a file the share's user
// could not change) is left as it is.
void ApplyMacFlags(const char *szPath, int afp, int finder)
{
    FdGuard fd(open(szPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0) {
        return;
    }
    if (!S_ISDIR(st.st_mode) && (!S_ISREG(st.st_mode) || st.st_nlink != 1)) {
        QLIB_LOGERR("%s has %lu links or is no regular file: its Mac flags are not applied", szPath,
                    static_cast<unsigned long>(st.st_nlink));
        return;
    }
    bool readOnly = (afp & 0x0020) || !(st.st_mode & 0222);
    int smb = PLATSmbAttrGet(szPath);
    bool hidden = (afp & 0x0001) || (finder & 0x4000) || (smb > 0 && (smb & PLAT_SMB_HIDDEN));
    if (readOnly) {
        fchmod(fd.fd, st.st_mode & 07555);
    }
    PLATSyscall(PLAT_SYS_EA_UPGRADE, reinterpret_cast<long>(szPath), hidden ? 0x203 : 0x206);
}

int UpgradeResource(const char *szPath)
{
    std::string legacy = BuildPath(0, szPath, "QORV:Resource");
    std::string resource = BuildPath(1, szPath, QORV_EA_RESOURCE);
    if (legacy.empty() || resource.empty()) {
        return -1;
    }
    if (Exists(resource)) {
        return 1;
    }
    if (!Exists(legacy)) {
        return 2;
    }
    if (!ea::MoveStream(legacy, resource)) {
        QLIB_ERR_SET(ERR_RENAME);
        return -1;
    }
    int afp = 0, finder = 0;
    if (ReadMacFlags(resource, afp, finder)) {
        ApplyMacFlags(szPath, afp, finder);
    }
    return RemoveEntryFolder(legacy.substr(0, legacy.rfind('/')));
}

int UpgradeLegacyStream(const char *szPath, const char *szStream)
{
    std::string legacy = BuildPath(0, szPath, szStream);
    if (legacy.empty()) {
        return -1;
    }
    std::string current = legacy;
    size_t colon = current.rfind(':');
    if (colon != std::string::npos) {
        current[colon] = '@';
    }
    if (Exists(current)) {
        return 1;
    }
    if (!Exists(legacy)) {
        return 2;
    }
    return ea::MoveStream(legacy, current) ? 0 : -1;
}

} // namespace

int QORVEAUpgrade(const char *szPath, const char *szStream)
{
    if (!szPath || !szStream) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (strcmp(szStream, QORV_EA_STREAM) == 0) {
        return UpgradeStream(szPath);
    }
    if (strcmp(szStream, QORV_EA_RESOURCE) == 0) {
        return UpgradeResource(szPath);
    }
    if (strncmp(szStream, "QORV", 4) == 0) {
        return UpgradeLegacyStream(szPath, szStream);
    }
    QLIB_ERR_SET(ERR_BAD_PARAMETER);
    return -1;
}
