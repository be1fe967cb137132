// Shared by the boot-device operations: the install flag and the copies
// into and out of the boot partition. An image on the boot partition is
// copied over through a temporary file and a rename, which leaves the old
// image or the new one whatever happens. Only a partition without room for
// both gets the copy in place, and only while a saved copy can put the old
// image back.
#include "boot_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "boot_patch.h"
#include "checksum.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "updater.h"

namespace
{

// Loops over short writes and retries EINTR. A write returning 0 is reported as EIO, so every
// false return leaves errno set for the caller.
bool WriteAll(int fd, const char *p, size_t cb)
{
    while (cb > 0) {
        ssize_t put = write(fd, p, cb);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;
            }
            return false;
        }
        p += put;
        cb -= static_cast<size_t>(put);
    }
    return true;
}

// Retries only EINTR. It returns 0 at end of file, or -1 with errno on any other error.
ssize_t ReadSome(int fd, char *p, size_t cb)
{
    for (;;) {
        ssize_t got = read(fd, p, cb);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Reads until cb bytes or the end of the file.
ssize_t ReadFull(int fd, char *p, size_t cb)
{
    // Returns fewer than cb bytes only at end of file. With a 100 KiB file and cb 64 KiB, calls
    // return 65536, then 36864, then 0.
    size_t done = 0;
    while (done < cb) {
        ssize_t got = ReadSome(fd, p + done, cb - done);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
std::string FolderOf(const std::string &szPath)
{
    size_t slash = szPath.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : szPath.substr(0, slash);
}

// "/a/b" gives "b"; a path without a slash is returned whole.
std::string NameOf(const std::string &szPath)
{
    size_t slash = szPath.rfind('/');
    return slash == std::string::npos ? szPath : szPath.substr(slash + 1);
}

// A new file beside szDst that nobody else can have opened: its descriptor,
// and its path in szTemp.
int CreateTemp(const std::string &szDst, mode_t mode, std::string &szTemp)
{
    // For szDst "/x/img" in process 321, the names tried are "/x/.img.321.0", "/x/.img.321.1" and
    // so on. The dot hides them, and BootRemoveStaleTemps recognises this form.
    std::string szBase = FolderOf(szDst) + "/." + NameOf(szDst) + "." + std::to_string(getpid()) + ".";
    // O_EXCL with O_NOFOLLOW fails with EEXIST on any existing name, a link included, so the next
    // suffix is tried. Any other error returns -1 at once. After 100 taken names it returns -1
    // with errno still EEXIST.
    for (int i = 0; i < 100; ++i) {
        szTemp = szBase + std::to_string(i);
        int fd = open(szTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Whether szEntry is ".<szName>.<digits>.<digits>", the form CreateTemp gives.
bool IsTempOf(const std::string &szEntry, const std::string &szName)
{
    // ".img.321.0" matches szName "img", while ".img.321" and ".img.x.0" do not.
    std::string szHead = "." + szName + ".";
    if (szEntry.compare(0, szHead.size(), szHead) != 0) {
        return false;
    }
    std::string szTail = szEntry.substr(szHead.size());
    size_t dot = szTail.find('.');
    auto digits = [](const std::string &s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    return dot != std::string::npos && digits(szTail.substr(0, dot)) && digits(szTail.substr(dot + 1));
}

} // namespace

void BootRemoveStaleTemps(const std::string &szFolder)
{
    std::vector<std::string> names;
    // The candidate names are the file of every boot-table row up to the first row without a part,
    // plus the manifest.
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        names.emplace_back(gPatchInfo[i].file);
    }
    names.emplace_back(CHECKSUM_MANIFEST);
    // A folder that cannot be opened is left untouched, and nothing is logged.
    DirPtr dir(opendir(szFolder.c_str()));
    if (!dir) {
        return;
    }
    while (struct dirent *ent = readdir(dir.get())) {
        std::string szEntry = ent->d_name;
        bool fTemp = false;
        for (const std::string &szName : names) {
            fTemp = fTemp || IsTempOf(szEntry, szName);
        }
        struct stat st;
        std::string szPath = szFolder;
        szPath.append("/").append(szEntry);
        // Links, folders and entries that vanished since readdir are skipped, so only regular
        // files of the temporary form are removed.
        if (!fTemp || lstat(szPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        if (unlink(szPath.c_str()) == 0) {
            UPDT_MAIN_LOG("removed %s, left by a run cut off", szPath.c_str());
        } else {
            UPDT_MAIN_LOG("failed to remove %s [%m]", szPath.c_str());
        }
    }
}

int BootInstallFlagWrite(char chValue)
{
    // Opened without O_CREAT, so a kernel without the flag file gives BOOT_FLAG_OPEN_FAILED. An
    // error on close counts as a failed write.
    FdGuard flag(open(SZF_INSTALL_FLAG, O_RDWR | O_CLOEXEC));
    if (flag.fd < 0) {
        return BOOT_FLAG_OPEN_FAILED;
    }
    if (!WriteAll(flag.fd, &chValue, 1) || flag.Close() != 0) {
        return BOOT_FLAG_WRITE_FAILED;
    }
    return BOOT_FLAG_WRITTEN;
}

int BootCopyReplace(const std::string &szSrc, const std::string &szDst)
{
    FdGuard src(open(szSrc.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat stSrc;
    if (src.fd < 0 || fstat(src.fd, &stSrc) != 0) {
        return -1;
    }
    struct stat stDst;
    // An existing szDst keeps its permission bits, otherwise the source's are used. The 07777 mask
    // drops the file-type bits before the mode is passed to open.
    mode_t mode = (stat(szDst.c_str(), &stDst) == 0 ? stDst.st_mode : stSrc.st_mode) & 07777;
    std::string szTemp;
    FdGuard dst(CreateTemp(szDst, mode, szTemp));
    if (dst.fd < 0) {
        return -1;
    }
    // Keeps the errno of the step that failed across the close and unlink, so BootCopyOver can
    // still see ENOSPC.
    auto fail = [&]() {
        int err = errno;
        dst.Close();
        unlink(szTemp.c_str());
        errno = err;
        return -1;
    };
    std::vector<char> buf(size_t{64} * 1024);
    for (;;) {
        ssize_t got = ReadSome(src.fd, buf.data(), buf.size());
        if (got < 0) {
            return fail();
        }
        if (got == 0) {
            break;
        }
        if (!WriteAll(dst.fd, buf.data(), static_cast<size_t>(got))) {
            return fail();
        }
    }
    // The data is synced before the rename, so the name never points at a file whose bytes have
    // not reached the disk.
    if (fsync(dst.fd) != 0) {
        return fail();
    }
    if (dst.Close() != 0) {
        int err = errno;
        unlink(szTemp.c_str());
        errno = err;
        return -1;
    }
    // The temporary file sits in szDst's folder, hence on the same file system, so the rename
    // swaps the name in one step.
    if (rename(szTemp.c_str(), szDst.c_str()) != 0) {
        int err = errno;
        unlink(szTemp.c_str());
        errno = err;
        return -1;
    }
    // The rename itself reaches the disk with the folder; a file system
    // that cannot sync a folder has nothing more to do.
    FdGuard folder(open(FolderOf(szDst).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0) {
        fsync(folder.fd);
    }
    return 0;
}

// A failure here leaves szDst truncated or half written and removes nothing. O_CREAT applies the
// source's mode only when szDst is new; an existing file keeps its own.
int BootCopyInPlace(const std::string &szSrc, const std::string &szDst)
{
    FdGuard src(open(szSrc.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat stSrc;
    if (src.fd < 0 || fstat(src.fd, &stSrc) != 0) {
        return -1;
    }
    // O_NOFOLLOW makes a link at szDst fail to open instead of being written through.
    FdGuard dst(open(szDst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, stSrc.st_mode & 07777));
    if (dst.fd < 0) {
        return -1;
    }
    std::vector<char> buf(size_t{64} * 1024);
    for (;;) {
        ssize_t got = ReadSome(src.fd, buf.data(), buf.size());
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        if (!WriteAll(dst.fd, buf.data(), static_cast<size_t>(got))) {
            return -1;
        }
    }
    if (fsync(dst.fd) != 0 || dst.Close() != 0) {
        return -1;
    }
    FdGuard folder(open(FolderOf(szDst).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0) {
        fsync(folder.fd);
    }
    return 0;
}

// Both files missing gives true, and exactly one missing gives false. lstat counts a link as
// present even when its target is gone.
bool BootCovers(const std::string &szSaved, const std::string &szInstalled)
{
    struct stat st;
    bool fSaved = lstat(szSaved.c_str(), &st) == 0;
    bool fInstalled = lstat(szInstalled.c_str(), &st) == 0;
    if (!fSaved && !fInstalled) {
        return true;
    }
    return fSaved && fInstalled && BootSameContent(szSaved, szInstalled);
}

int BootCopyOver(const std::string &szSrc, const std::string &szDst, const std::string &szSaved)
{
    // A replace that fails with an error other than ENOSPC, such as EACCES, is returned at once;
    // only lack of room leads to the in-place write.
    if (BootCopyReplace(szSrc, szDst) == 0) {
        return 0;
    }
    if (errno != ENOSPC) {
        return -1;
    }
    // errno is set again because the calls inside BootCovers may have changed it.
    if (!BootCovers(szSaved, szDst)) {
        errno = ENOSPC;
        return -1;
    }
    UPDT_MAIN_LOG("no room beside %s: written in place, %s can put it back", szDst.c_str(), szSaved.c_str());
    return BootCopyInPlace(szSrc, szDst);
}

bool BootSameContent(const std::string &szA, const std::string &szB)
{
    FdGuard a(open(szA.c_str(), O_RDONLY | O_CLOEXEC));
    FdGuard b(open(szB.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat stA, stB;
    // Files of different sizes are unequal without reading a byte.
    if (a.fd < 0 || b.fd < 0 || fstat(a.fd, &stA) != 0 || fstat(b.fd, &stB) != 0 || stA.st_size != stB.st_size) {
        return false;
    }
    std::vector<char> bufA(size_t{64} * 1024), bufB(bufA.size());
    for (;;) {
        // Both reads return equal lengths until end of file, so the chunks line up. Two 70000-byte
        // files compare 65536 bytes, then 4464, then hit 0 and return true.
        ssize_t gotA = ReadFull(a.fd, bufA.data(), bufA.size());
        ssize_t gotB = ReadFull(b.fd, bufB.data(), bufB.size());
        if (gotA < 0 || gotB < 0 || gotA != gotB || memcmp(bufA.data(), bufB.data(), static_cast<size_t>(gotA)) != 0) {
            return false;
        }
        if (gotA == 0) {
            return true;
        }
    }
}

long long BootDiskSpace(const std::string &szPath)
{
    struct stat st;
    if (stat(szPath.c_str(), &st) != 0) {
        return -1;
    }
    // st_blocks counts 512-byte units, so 3 blocks give 1536, whatever st_size says.
    return static_cast<long long>(st.st_blocks) * 512;
}

std::vector<BootSavedFile> BootSavedFiles()
{
    std::vector<BootSavedFile> files;
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        // The manifest's own row is skipped here, so it is added only once, by the line below, and
        // always last.
        if (gPatchInfo[i].fneedupdate && strcmp(gPatchInfo[i].file, CHECKSUM_MANIFEST) != 0) {
            files.push_back({gPatchInfo[i].file, gPatchInfo[i].mandatory != 0});
        }
    }
    // The manifest is listed even when no image is to be replaced, and as optional, so a partition
    // without one saves nothing for it.
    files.push_back({CHECKSUM_MANIFEST, false});
    return files;
}
