// Converts a Mac resource fork between the resource-fork stream of an EA
// folder and the "._" companion file of a FAT or NTFS volume, whose Mac
// clients read only the two-descriptor layout. The Finder info and the
// resource fork are taken where the source's own descriptors place them;
// a descriptor that points past the end of the file is refused, so a
// damaged or hostile "._" file cannot make the copy read beyond it. Both
// files are taken only as regular files with one link, never through a
// link at their names or their EA folder's.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

namespace
{

uint32_t Be32(const unsigned char *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

int ReadFailure(int err)
{
    return err == EIO ? QORV_AD_ERR_IO : QORV_AD_ERR_RW;
}
int WriteFailure(int err)
{
    if (err == EIO) {
        return QORV_AD_ERR_IO;
    }
    return err == ENOSPC ? QORV_AD_ERR_NOSPACE : QORV_AD_ERR_RW;
}

// The name a Mac client gives the folder icon file, and the characters a
// FAT volume cannot store.
int CheckTargetName(const char *szDst)
{
    std::string name = ea::LastComponent(szDst);
    if (name.compare(0, 2, "._") == 0) {
        name.erase(0, 2);
    }
    if (strcasecmp(name.c_str(), "Icon\r") == 0) {
        return QORV_AD_ERR_ICON;
    }
    if (name.find_first_of("\\/:*?\">|<\r\n") != std::string::npos) {
        return QORV_AD_ERR_FATCHAR;
    }
    return 0;
}

ssize_t PreadAll(int fd, void *pBuf, size_t cb, off_t off)
{
    size_t done = 0;
    while (done < cb) {
        ssize_t r = pread(fd, static_cast<char *>(pBuf) + done, cb - done, off + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return r < 0 ? -1 : static_cast<ssize_t>(done);
        }
        done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

// The source's entry table, cut at the 13 entries the format defines.
// An entry past the end of the file is skipped, unless it is one the
// conversion carries, which fails it. 0, -1 or a QORV_AD_ERR_* code.
int ReadEntries(const char *szSrc, int fdSrc, const unsigned char *pHeader, off_t cbSrc, std::vector<QORVADDESC> &descs,
                const QORVADDESC *&pFinder, const QORVADDESC *&pResource)
{
    unsigned nDesc = (static_cast<unsigned>(pHeader[24]) << 8) | pHeader[25];
    if (nDesc > 13) {
        nDesc = 13;
    }
    std::vector<unsigned char> raw(static_cast<size_t>(nDesc) * 12);
    if (!raw.empty() &&
        PreadAll(fdSrc, raw.data(), raw.size(), QORV_AD_HEADER_SIZE) != static_cast<ssize_t>(raw.size())) {
        int err = errno;
        syslog(LOG_ERR, "%s:%d(%s) failed to read %s, cRead=%d, cToRead=%d, reason=%s.\n", __FILE_NAME__, __LINE__,
               "EACopyAdoubleV2", szSrc, 0, static_cast<int>(raw.size()), strerror(err));
        return ReadFailure(err);
    }
    descs.resize(nDesc);
    for (unsigned i = 0; i < nDesc; ++i) {
        const unsigned char *pEntry = &raw[static_cast<size_t>(i) * 12];
        descs[i] = {Be32(pEntry), Be32(pEntry + 4), Be32(pEntry + 8)};
        if (static_cast<uint64_t>(descs[i].offset) + descs[i].length > static_cast<uint64_t>(cbSrc)) {
            if (descs[i].id == QORV_AD_ID_FINDER || descs[i].id == QORV_AD_ID_RESOURCE) {
                syslog(LOG_ERR, "%s:%d(%s) entry %u of %s lies beyond its end.", __FILE_NAME__, __LINE__,
                       "EACopyAdoubleV2", descs[i].id, szSrc);
                return -1;
            }
            continue;
        }
        if (descs[i].id == QORV_AD_ID_FINDER && !pFinder) {
            pFinder = &descs[i];
        } else if (descs[i].id == QORV_AD_ID_RESOURCE && !pResource) {
            pResource = &descs[i];
        }
    }
    return 0;
}

// The source's header made a version 2 one with two entries, and the
// entry table; cbResource gets the resource fork's length as written.
int WriteHeader(const char *szDst, int fdOut, const unsigned char *pHeader, const QORVADDESC *pResource,
                uint32_t &cbResource)
{
    unsigned char header[QORV_AD_HEADER_SIZE];
    memcpy(header, pHeader, sizeof(header));
    header[4] = 0x00;
    header[5] = 0x02;
    header[6] = 0x00;
    header[7] = 0x00;
    header[24] = 0;
    header[25] = 2;
    if (write(fdOut, header, sizeof(header)) != static_cast<ssize_t>(sizeof(header))) {
        int err = errno;
        syslog(LOG_ERR, "%s:%d(%s) failed to write to %s, reason=%s.\n", __FILE_NAME__, __LINE__, "EACopyAdoubleV2",
               szDst, strerror(err));
        return WriteFailure(err);
    }
    QORVADDESC keep[2];
    int cKeep = 0;
    if (pResource) {
        keep[cKeep++] = *pResource;
    }
    return EACopyAdoubleEntryWrite(fdOut, keep, cKeep, &cbResource);
}

// The Finder info, padded to its 32 bytes.
int WriteFinder(const char *szSrc, const char *szDst, int fdSrc, int fdOut, const QORVADDESC *pFinder)
{
    unsigned char finder[QORV_AD_FINDER_SIZE] = {};
    if (pFinder) {
        size_t cb = pFinder->length < sizeof(finder) ? pFinder->length : sizeof(finder);
        if (PreadAll(fdSrc, finder, cb, pFinder->offset) != static_cast<ssize_t>(cb)) {
            int err = errno;
            syslog(LOG_ERR, "%s:%d(%s) failed to read %s, cRead=%d, cToRead=%d, reason=%s.\n", __FILE_NAME__, __LINE__,
                   "EACopyAdoubleV2", szSrc, 0, static_cast<int>(cb), strerror(err));
            return ReadFailure(err);
        }
    }
    if (write(fdOut, finder, sizeof(finder)) != static_cast<ssize_t>(sizeof(finder))) {
        int err = errno;
        syslog(LOG_ERR, "%s:%d(%s) failed to write %s, reason=%s.\n", __FILE_NAME__, __LINE__, "EACopyAdoubleV2", szDst,
               strerror(err));
        return WriteFailure(err);
    }
    static_assert(QORV_AD_FINDER_SIZE == 32);
    return 0;
}

// The resource fork after the Finder info, in chunks.
int CopyResource(const char *szSrc, const char *szDst, int fdSrc, int fdOut, const QORVADDESC *pResource,
                 uint32_t cbResource)
{
    if (!pResource) {
        return 0; // no fork: the header said so with a length of 0
    }
    unsigned char chunk[16384];
    uint64_t done = 0;
    while (done < cbResource) {
        size_t cbToRead = cbResource - done < sizeof(chunk) ? static_cast<size_t>(cbResource - done) : sizeof(chunk);
        ssize_t cbRead = PreadAll(fdSrc, chunk, cbToRead, static_cast<off_t>(pResource->offset + done));
        if (cbRead != static_cast<ssize_t>(cbToRead)) {
            int err = errno;
            syslog(LOG_ERR, "%s:%d(%s) failed to read %s, cRead=%d, cToRead=%d, reason=%s.\n", __FILE_NAME__, __LINE__,
                   "EACopyAdoubleV2", szSrc, static_cast<int>(cbRead), static_cast<int>(cbToRead), strerror(err));
            return cbRead < 0 ? ReadFailure(err) : QORV_AD_ERR_RW;
        }
        if (write(fdOut, chunk, cbToRead) != static_cast<ssize_t>(cbToRead)) {
            int err = errno;
            syslog(LOG_ERR, "%s:%d(%s) failed to write %s, reason=%s.\n", __FILE_NAME__, __LINE__, "EACopyAdoubleV2",
                   szDst, strerror(err));
            return WriteFailure(err);
        }
        done += cbToRead;
    }
    return 0;
}

// Writes the converted file; 0 or a QORV_AD_ERR_* code. A destination
// that could not be written whole is removed.
int Convert(const char *szSrc, const char *szDst, int fdSrc, const unsigned char *pHeader, off_t cbSrc)
{
    std::vector<QORVADDESC> descs;
    const QORVADDESC *pFinder = nullptr;
    const QORVADDESC *pResource = nullptr;
    int ret = ReadEntries(szSrc, fdSrc, pHeader, cbSrc, descs, pFinder, pResource);
    if (ret != 0) {
        return ret;
    }
    FdGuard out(ea::OpenStream(szDst, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (out.fd < 0) {
        syslog(LOG_ERR, "%s:%d(%s) failed to open %s, reason=%s.\n", __FILE_NAME__, __LINE__, "EACopyAdoubleV2", szDst,
               strerror(errno));
        return QORV_AD_ERR_OPEN;
    }
    uint32_t cbResource = 0;
    ret = WriteHeader(szDst, out.fd, pHeader, pResource, cbResource);
    if (ret == 0) {
        ret = WriteFinder(szSrc, szDst, fdSrc, out.fd, pFinder);
    }
    if (ret == 0) {
        ret = CopyResource(szSrc, szDst, fdSrc, out.fd, pResource, cbResource);
    }
    if (ret == 0 && fchmod(out.fd, 0777) != 0) {
        ret = QORV_AD_ERR_CHMOD;
    }
    if (ret == 0 && out.Close() != 0) {
        ret = WriteFailure(errno);
    }
    if (ret != 0) {
        ea::RemoveStream(szDst);
    }
    return ret;
}

} // namespace

int EACopyAdoubleV2(const char *szSrc, const char *szDst, int mode)
{
    if (!szSrc || !szDst || mode < QORV_AD_EXPORT || mode > QORV_AD_CHECK_COPY) {
        return -1;
    }
    if (mode == QORV_AD_EXPORT || mode == QORV_AD_CHECK_COPY) {
        int ret = CheckTargetName(szDst);
        if (ret != 0) {
            return ret;
        }
    }
    if (mode == QORV_AD_COPY || mode == QORV_AD_CHECK_COPY) {
        return ea::CopyPlainFile(szSrc, szDst) ? 0 : -1;
    }
    FdGuard in(ea::OpenStream(szSrc, O_RDONLY, 0));
    if (in.fd < 0) {
        if (errno == ENOENT) {
            return 0;
        }
        QLIB_LOGERR("failed to open %s, reason=%s.\n", szSrc, strerror(errno));
        return QORV_AD_ERR_OPEN;
    }
    struct stat st;
    if (fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return QORV_AD_ERR_OPEN;
    }
    if (st.st_size == 0) {
        return 0;
    }
    unsigned char header[QORV_AD_HEADER_SIZE];
    if (PreadAll(in.fd, header, sizeof(header), 0) != static_cast<ssize_t>(sizeof(header))) {
        int err = errno;
        QLIB_LOGERR("failed to read %s, reason=%s.\n", szSrc, strerror(err));
        return ReadFailure(err);
    }
    if (Be32(header) != QORV_AD_MAGIC) {
        return -1;
    }
    uint32_t version = Be32(header + 4);
    unsigned nDesc = (static_cast<unsigned>(header[24]) << 8) | header[25];
    if (version == QORV_AD_VERSION2 && (mode == QORV_AD_IMPORT || nDesc == 2)) {
        return ea::CopyPlainFile(szSrc, szDst) ? 0 : -1;
    }
    if (version != QORV_AD_VERSION2 && version != QORV_AD_VERSION1) {
        return -1;
    }
    return Convert(szSrc, szDst, in.fd, header, st.st_size);
}
