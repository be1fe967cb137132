/*
 * Shared helpers for the stream-file code: path splitting and name folding, big-endian header
 * encoding, and whole-file rewriting. Writers read every value with ReadValues, change the entry
 * array, call Relayout to repack the offsets in table order, then call JoinValues to build the
 * data area written at the new dataStart. A second group copies, removes and renames stream files
 * through the descriptor of the folder that holds them.
 */
#include "qorv_ea_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_ea.h"

namespace ea
{

namespace
{
// The characters of the fold mark, by position of the dropped bytes' sum.
constexpr char kFoldAlphabet[] = "1234567890abcdefghijklmnopqrstuvwxyz-_=+';[]{}~`.!@#$%^&*() ";
// The mark is picked by sum % 60, so the alphabet must hold exactly 60 characters.
static_assert(sizeof(kFoldAlphabet) - 1 == 60);
} // namespace

std::string DropTrailingSlash(const char *szPath)
{
    std::string path(szPath);
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string LastComponent(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPrefix(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The result is exactly QORV_EA_FOLD_LEN bytes: keep bytes (or keep minus the extension length),
// then the mark, then the extension.
std::string FoldName(const std::string &name)
{
    const size_t keep = QORV_EA_FOLD_LEN - 1;
    if (name.size() <= static_cast<size_t>(QORV_EA_FOLD_LEN)) {
        return name;
    }
    // The sum covers every byte from the cut point on, including an extension that is kept.
    unsigned long sum = 0;
    for (size_t i = keep; i < name.size(); ++i) {
        sum += static_cast<unsigned char>(name[i]);
    }
    char mark = kFoldAlphabet[sum % 60];
    size_t dot = name.rfind('.');
    // An extension counts when its dot lies in the last six bytes. cbExt includes the dot, so a
    // name ending in ".txt" keeps keep - 4 leading bytes, the mark and ".txt".
    if (dot != std::string::npos && dot >= name.size() - 6) {
        size_t cbExt = name.size() - dot;
        return name.substr(0, keep - cbExt) + mark + name.substr(dot);
    }
    return name.substr(0, keep) + mark;
}

bool PutResult(const std::string &text, char *szBuf, int cbBuf)
{
    // The text and its NUL must both fit: a 5-byte text needs a cbBuf of at least 6.
    if (cbBuf <= 0 || text.size() >= static_cast<size_t>(cbBuf)) {
        return false;
    }
    memcpy(szBuf, text.c_str(), text.size() + 1);
    return true;
}

namespace
{
// Each Put and Get advances the caller's pointer past the bytes it handles.
void Put16(unsigned char *&p, uint16_t v)
{
    *p++ = static_cast<unsigned char>(v >> 8);
    *p++ = static_cast<unsigned char>(v);
}
void Put32(unsigned char *&p, uint32_t v)
{
    Put16(p, static_cast<uint16_t>(v >> 16));
    Put16(p, static_cast<uint16_t>(v));
}
uint16_t Get16(const unsigned char *&p)
{
    uint16_t v = static_cast<uint16_t>(p[0] << 8 | p[1]);
    p += 2;
    return v;
}
uint32_t Get32(const unsigned char *&p)
{
    // The high half is read in its own statement, so the two reads happen in order.
    uint32_t hi = Get16(p);
    return hi << 16 | Get16(p);
}
} // namespace

// The fields add up to 120 bytes: 4+4+16+2+24+32+2+20+12+2+2.
void HeaderToDisk(const QORVEASHEADER &hdr, unsigned char *pOut)
{
    unsigned char *p = pOut;
    Put32(p, hdr.magic);
    Put32(p, hdr.version);
    memcpy(p, hdr.filler, 16);
    p += 16;
    Put16(p, hdr.nDesc);
    // Six descriptor words, then after finderInfo five attribute words, in field order;
    // HeaderFromDisk reads them in the same order.
    for (uint32_t v : {hdr.id1, hdr.off1, hdr.len1, hdr.id2, hdr.off2, hdr.len2}) {
        Put32(p, v);
    }
    memcpy(p, hdr.finderInfo, 32);
    p += 32;
    Put16(p, hdr.pad);
    for (uint32_t v : {hdr.attrMagic, hdr.debugTag, hdr.totalSize, hdr.dataStart, hdr.dataLength}) {
        Put32(p, v);
    }
    memcpy(p, hdr.reserved, 12);
    p += 12;
    Put16(p, hdr.flags);
    Put16(p, hdr.nAttr);
}

void HeaderFromDisk(const unsigned char *pIn, QORVEASHEADER &hdr)
{
    const unsigned char *p = pIn;
    hdr.magic = Get32(p);
    hdr.version = Get32(p);
    memcpy(hdr.filler, p, 16);
    p += 16;
    hdr.nDesc = Get16(p);
    for (uint32_t *pv : {&hdr.id1, &hdr.off1, &hdr.len1, &hdr.id2, &hdr.off2, &hdr.len2}) {
        *pv = Get32(p);
    }
    memcpy(hdr.finderInfo, p, 32);
    p += 32;
    hdr.pad = Get16(p);
    for (uint32_t *pv : {&hdr.attrMagic, &hdr.debugTag, &hdr.totalSize, &hdr.dataStart, &hdr.dataLength}) {
        *pv = Get32(p);
    }
    memcpy(hdr.reserved, p, 12);
    p += 12;
    hdr.flags = Get16(p);
    hdr.nAttr = Get16(p);
}

void NewHeader(QORVEASHEADER &hdr)
{
    // Fields not set below, such as totalSize and nAttr, start at zero; QORVEASWriteHeader fills
    // in the size fields on the first write.
    memset(&hdr, 0, sizeof(hdr));
    hdr.magic = QORV_EAS_MAGIC;
    hdr.version = QORV_EAS_VERSION;
    memcpy(hdr.filler, "Mac OS X        ", 16);
    hdr.nDesc = 2;
    hdr.id1 = 9;
    hdr.off1 = 50;
    hdr.len1 = 32;
    hdr.id2 = 2;
    // off2 is off1 plus len1: 50 + 32 = 82.
    hdr.off2 = 82;
    hdr.len2 = 0;
    hdr.attrMagic = QORV_EAS_ATTR_MAGIC;
    // The table is empty, so the data area starts right after the header.
    hdr.dataStart = QORV_EAS_HEADER_SIZE;
}

bool ReadValues(PQORVEAS pEas, std::vector<std::string> &values)
{
    values.clear();
    for (int i = 0; i < pEas->hdr.nAttr; ++i) {
        const QORVEASENTRY &e = pEas->pEntries[i];
        std::string value(e.cbValue, '\0');
        // Each value is read at its own offset, so overlapping values become separate copies; an
        // empty value is not read.
        if (e.cbValue && pread(pEas->fd, value.data(), e.cbValue, e.offValue) != static_cast<ssize_t>(e.cbValue)) {
            QLIB_ERR_SET(ERR_READ);
            return false;
        }
        values.push_back(std::move(value));
    }
    return true;
}

uint64_t PackedLength(const QORVEAS &eas)
{
    uint64_t cb = 0;
    for (int i = 0; i < eas.hdr.nAttr; ++i) {
        cb += eas.pEntries[i].cbValue;
    }
    return cb;
}

void Relayout(PQORVEAS pEas)
{
    // For example, names with cbName 5 and 9 take 16 and 20 bytes, so data starts 36 bytes after
    // the header. Values of 10 and 7 bytes then get offsets start and start + 10, and dataLength
    // is 17.
    uint32_t start = QORV_EAS_HEADER_SIZE;
    for (int i = 0; i < pEas->hdr.nAttr; ++i) {
        start += EntrySize(pEas->pEntries[i].cbName);
    }
    uint32_t off = start;
    for (int i = 0; i < pEas->hdr.nAttr; ++i) {
        pEas->pEntries[i].offValue = off;
        off += pEas->pEntries[i].cbValue;
    }
    pEas->hdr.dataStart = start;
    pEas->hdr.dataLength = off - start;
}

std::string JoinValues(const std::vector<std::string> &values)
{
    std::string data;
    for (const auto &v : values) {
        data += v;
    }
    return data;
}

bool GrowTable(PQORVEAS pEas)
{
    // Room remains while nAttr is below cEntries; otherwise five entries are added.
    if (pEas->hdr.nAttr < pEas->cEntries) {
        return true;
    }
    return QORVEASAllocEntry(pEas, 5) == 0;
}

} // namespace ea

// Streams are small and copied one by one for every file of a tree, so they
// are copied here rather than by a cp process per stream. Every stream name
// is taken in its folder's descriptor (sharenames::Place): a link put at an
// EA folder's name is never followed, and a stream is read or written only
// as a regular file with one link.
namespace ea
{

bool CopyFd(int fdIn, int fdOut)
{
    char buf[65536];
    for (;;) {
        ssize_t cb = read(fdIn, buf, sizeof(buf));
        if (cb < 0) {
            // An interrupted read or write is retried, and a short write continues from where it
            // stopped.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (cb == 0) {
            return true;
        }
        for (ssize_t off = 0; off < cb;) {
            ssize_t w = write(fdOut, buf + off, static_cast<size_t>(cb - off));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            off += w;
        }
    }
}

int OpenStream(const std::string &path, int flags, mode_t mode)
{
    // The stream's name is opened relative to the folder descriptor that Place holds, through
    // QLIBCFdOpenOneLinkAt.
    sharenames::Place place(path);
    if (!place.Ok()) {
        return -1;
    }
    return QLIBCFdOpenOneLinkAt(place.Dir(), place.Name(), flags, mode);
}

bool CopyPlainFile(const std::string &src, const std::string &dst)
{
    FdGuard in(OpenStream(src, O_RDONLY, 0));
    if (in.fd < 0) {
        return false;
    }
    struct stat st;
    if (fstat(in.fd, &st) != 0) {
        return false;
    }
    // The copy keeps src's permission bits, set-id and sticky bits included, and truncates an
    // existing dst.
    FdGuard out(OpenStream(dst, O_WRONLY | O_CREAT | O_TRUNC, st.st_mode & 07777));
    if (out.fd < 0 || !CopyFd(in.fd, out.fd)) {
        return false;
    }
    // The result of Close counts, so an error reported at close makes the copy fail.
    return out.Close() == 0;
}

bool RemoveStream(const std::string &path)
{
    sharenames::Place place(path);
    // errno is read only when unlinkat failed; an absent name counts as removed.
    return place.Ok() && (unlinkat(place.Dir(), place.Name(), 0) == 0 || errno == ENOENT);
}

bool MoveStream(const std::string &from, const std::string &to)
{
    sharenames::Place placeFrom(from);
    sharenames::Place placeTo(to);
    return placeFrom.Ok() && placeTo.Ok() &&
           renameat(placeFrom.Dir(), placeFrom.Name(), placeTo.Dir(), placeTo.Name()) == 0;
}

std::string ParentFolder(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    // "/a" gives "/", "a/b" gives "a", and "a" gives "".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const char *szPath)
{
    struct stat st;
    // lstat reports a link as a link, so a link to a folder is not a folder here.
    return lstat(szPath, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace ea
