// Handles that give themselves back, so an early return cannot leak them,
// and the one bounded copy of a text into a caller's fixed buffer. Every
// family uses these instead of guards of its own; descriptors have FdGuard
// in qlib_fd.h.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"

struct FileCloser {
    void operator()(FILE *fp) const
    {
        if (fp) {
            fclose(fp);
        }
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct DirCloser {
    void operator()(DIR *p) const
    {
        if (p) {
            closedir(p);
        }
    }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Text the C library allocated (realpath, strdup, asprintf).
struct MallocFreer {
    void operator()(void *p) const { free(p); }
};
using MallocText = std::unique_ptr<char, MallocFreer>;

struct SzListFreer {
    void operator()(PQLIBSZLIST p) const { QLIBCSzListFree(p); }
};
using SzListPtr = std::unique_ptr<QLIBSZLIST, SzListFreer>;

struct SzHashFreer {
    void operator()(PQLIBSZHASH p) const { QLIBCSzHashFree(p); }
};
using SzHashPtr = std::unique_ptr<QLIBSZHASH, SzHashFreer>;

// A string hash or list for the calls that may move it as it grows (they
// take the handle's address): p goes to them as &owner.p, and whatever it
// holds at the end is freed.
template <typename T, void (*FreeFn)(T *)> struct SzOwner {
    T *p;
    explicit SzOwner(T *pInit = nullptr) : p(pInit) {}
    SzOwner(const SzOwner &) = delete;
    SzOwner &operator=(const SzOwner &) = delete;
    ~SzOwner() { FreeFn(p); }
};
using SzHashOwner = SzOwner<QLIBSZHASH, QLIBCSzHashFree>;
using SzListOwner = SzOwner<QLIBSZLIST, QLIBCSzListFree>;

// globfree() is safe on the zeroed record of a glob() that failed.
struct GlobGuard {
    glob_t g{};
    GlobGuard() = default;
    GlobGuard(const GlobGuard &) = delete;
    GlobGuard &operator=(const GlobGuard &) = delete;
    ~GlobGuard() { globfree(&g); }
};

// A file written under a temporary name beside its target and renamed over
// it only once whole, so a reader sees the old file or the new one, never
// half of one. Until Commit() succeeds the destructor removes the
// temporary. The caller names the temporary: each family keeps the form
// its clean-up of stale temporaries looks for.
struct TempFile {
    std::string path;   // the temporary
    std::string target; // the file it replaces
    int fd = -1;
    bool committed = false;

    TempFile(std::string tmpPath, std::string targetPath) : path(std::move(tmpPath)), target(std::move(targetPath)) {}
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile()
    {
        if (fd >= 0) {
            close(fd);
        }
        if (!committed) {
            unlink(path.c_str());
        }
    }

    // Creates the temporary (a link or file already there is replaced, not
    // followed); the descriptor or -1 with errno.
    int Create(mode_t mode)
    {
        unlink(path.c_str());
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd;
    }

    // Writes all of the bytes; false with errno when any did not go.
    bool Write(const void *pData, size_t cb)
    {
        const char *p = static_cast<const char *>(pData);
        while (cb > 0) {
            ssize_t n = write(fd, p, cb);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n == 0) {
                    errno = EIO;
                }
                return false;
            }
            p += n;
            cb -= static_cast<size_t>(n);
        }
        return true;
    }
    bool Write(const std::string &text) { return Write(text.data(), text.size()); }

    // Flushes to the disk when asked, closes and renames over the target;
    // 0, or -1 with errno and the temporary removed by the destructor.
    int Commit(bool blSync = true)
    {
        if (fd < 0) {
            errno = EBADF;
            return -1;
        }
        bool ok = !blSync || fsync(fd) == 0;
        int err = errno;
        ok = close(fd) == 0 && ok;
        fd = -1;
        if (!ok) {
            errno = err ? err : EIO;
            return -1;
        }
        if (rename(path.c_str(), target.c_str()) != 0) {
            return -1;
        }
        committed = true;
        return 0;
    }
};

// Copies szSrc and its terminator into the caller's buffer of cbDst bytes.
// A text that does not fit leaves an empty string and sets the record to
// ERR_BUFFER_SIZE: a cut name or path would name something else.
inline int QLIBCCopyOut(char *szDst, size_t cbDst, const char *szSrc)
{
    if (!szDst || cbDst == 0 || !szSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cch = strnlen(szSrc, cbDst);
    if (cch >= cbDst) {
        szDst[0] = '\0';
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szDst, szSrc, cch + 1);
    return 0;
}

inline int QLIBCCopyOut(char *szDst, size_t cbDst, const std::string &text)
{
    if (text.find('\0') != std::string::npos) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return QLIBCCopyOut(szDst, cbDst, text.c_str());
}
