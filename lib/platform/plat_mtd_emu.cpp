// MTD flash emulated on a regular file: NOR semantics (erase sets bytes to
// 0xFF, a write can only clear bits), erase-block alignment, per-block
// lock state, and faults armed per operation. The erase size is the
// "erasesize" state file (64 KiB when absent); the lock map is "locked",
// one '0' or '1' per erase block. The appliance kernel's own requests on
// partitions of the flash chip are in plat_flash_emu.cpp.
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "plat_emu.h"
#include "platform.h"

namespace plat
{

namespace
{

constexpr unsigned kDefaultEraseSize = 64 * 1024;

struct MtdGeometry {
    unsigned long long cbSize;
    unsigned cbErase;
};

bool Geometry(int fd, const std::string &szDevPath, MtdGeometry &geo)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    geo.cbSize = static_cast<unsigned long long>(st.st_size);
    geo.cbErase = MtdEraseSize(szDevPath);
    return true;
}

std::string LockMap(const std::string &szDevPath, const MtdGeometry &geo)
{
    std::string map = StateText(StateDir(szDevPath) + "/locked");
    map.resize((geo.cbSize + geo.cbErase - 1) / geo.cbErase, '0');
    return map;
}

bool RangeLocked(const std::string &map, const MtdGeometry &geo, unsigned long long off, unsigned long long cb)
{
    if (cb == 0) {
        return false;
    }
    for (unsigned long long blk = off / geo.cbErase; blk <= (off + cb - 1) / geo.cbErase && blk < map.size(); ++blk) {
        if (map[blk] == '1') {
            return true;
        }
    }
    return false;
}

int SetLock(const std::string &szDevPath, const MtdGeometry &geo, const erase_info_user &ei, char state)
{
    if (static_cast<unsigned long long>(ei.start) + ei.length > geo.cbSize) {
        return Fail(EINVAL);
    }
    std::string map = LockMap(szDevPath, geo);
    if (ei.length > 0) {
        for (unsigned long long blk = ei.start / geo.cbErase; blk <= (ei.start + ei.length - 1ULL) / geo.cbErase;
             ++blk) {
            map[blk] = state;
        }
    }
    return WriteText(StateDir(szDevPath) + "/locked", map) ? 0 : Fail(EIO);
}

} // namespace

unsigned MtdEraseSize(const std::string &szDevPath)
{
    auto cbErase = static_cast<unsigned>(StateNumber(StateDir(szDevPath) + "/erasesize", kDefaultEraseSize));
    return cbErase == 0 ? kDefaultEraseSize : cbErase;
}

bool MtdRangeLocked(int fd, const std::string &szDevPath, unsigned long long off, unsigned long long cb)
{
    MtdGeometry geo;
    return !Geometry(fd, szDevPath, geo) || RangeLocked(LockMap(szDevPath, geo), geo, off, cb);
}

bool IsMtdPath(const std::string &szDevPath)
{
    const char *p = szDevPath.c_str();
    if (strncmp(p, "/dev/mtd", 8) != 0 || p[8] == '\0') {
        return false;
    }
    for (p += 8; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

int MtdIoctl(int fd, const std::string &szDevPath, unsigned long request, void *arg)
{
    std::string szState = StateDir(szDevPath);
    MtdGeometry geo;
    if (!Geometry(fd, szDevPath, geo)) {
        return -1;
    }
    switch (request) {
    case MEMGETINFO: {
        if (int err = NextFault(szState, "getinfo")) {
            return Fail(err);
        }
        mtd_info_user info{};
        info.type = MTD_NORFLASH;
        info.flags = MTD_CAP_NORFLASH;
        info.size = static_cast<__u32>(geo.cbSize);
        info.erasesize = geo.cbErase;
        info.writesize = 1;
        memcpy(arg, &info, sizeof(info));
        return 0;
    }
    case MEMERASE: {
        erase_info_user ei;
        memcpy(&ei, arg, sizeof(ei));
        if (int err = NextFault(szState, "erase")) {
            return Fail(err);
        }
        if (ei.start % geo.cbErase != 0 || ei.length % geo.cbErase != 0 ||
            static_cast<unsigned long long>(ei.start) + ei.length > geo.cbSize) {
            return Fail(EINVAL);
        }
        if (RangeLocked(LockMap(szDevPath, geo), geo, ei.start, ei.length)) {
            return Fail(EROFS);
        }
        std::vector<unsigned char> ff(geo.cbErase, 0xFF);
        for (unsigned long long off = ei.start; off < static_cast<unsigned long long>(ei.start) + ei.length;
             off += geo.cbErase) {
            if (pwrite(fd, ff.data(), ff.size(), static_cast<off_t>(off)) != static_cast<ssize_t>(ff.size())) {
                return Fail(EIO);
            }
        }
        FlashMirror(szDevPath, ei.start, nullptr, ei.length);
        return 0;
    }
    case MEMLOCK:
    case MEMUNLOCK: {
        erase_info_user ei;
        memcpy(&ei, arg, sizeof(ei));
        if (int err = NextFault(szState, request == MEMLOCK ? "lock" : "unlock")) {
            return Fail(err);
        }
        return SetLock(szDevPath, geo, ei, request == MEMLOCK ? '1' : '0');
    }
    case MEMISLOCKED: {
        erase_info_user ei;
        memcpy(&ei, arg, sizeof(ei));
        if (static_cast<unsigned long long>(ei.start) + ei.length > geo.cbSize) {
            return Fail(EINVAL);
        }
        return RangeLocked(LockMap(szDevPath, geo), geo, ei.start, ei.length) ? 1 : 0;
    }
    case PLAT_MTD_SET_PARTITION:
        return FlashSetPartition(szDevPath, arg);
    case PLAT_MTD_SET_FIS_ENTRY:
        return FlashSetFisEntry(fd, szDevPath, arg);
    default:
        return Fail(ENOTTY);
    }
}

ssize_t MtdRead(int fd, const std::string &szDevPath, void *buf, size_t cb)
{
    if (int err = NextFault(StateDir(szDevPath), "read")) {
        return Fail(err);
    }
    return read(fd, buf, cb);
}

namespace
{

// A descriptor to read the cells of the stand-in last written, kept open
// across calls: the writer's own may be write-only, and an image is written
// in many chunks.
int CellReader(const std::string &szDevPath, const struct stat &st)
{
    static struct {
        dev_t dev;
        ino_t ino;
        int fd = -1;
    } reader;
    if (reader.fd >= 0 && reader.dev == st.st_dev && reader.ino == st.st_ino) {
        return reader.fd;
    }
    if (reader.fd >= 0) {
        close(reader.fd);
        reader.fd = -1;
    }
    int fd = open(szDevPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat stRead;
    if (fd < 0 || fstat(fd, &stRead) != 0 || stRead.st_dev != st.st_dev || stRead.st_ino != st.st_ino) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    reader = {st.st_dev, st.st_ino, fd};
    return fd;
}

} // namespace

ssize_t MtdWrite(int fd, const std::string &szDevPath, const struct stat &st, const void *buf, size_t cb)
{
    if (int err = NextFault(StateDir(szDevPath), "write")) {
        return Fail(err);
    }
    off_t off = lseek(fd, 0, SEEK_CUR);
    if (off < 0) {
        return -1;
    }
    unsigned long long cbSize = static_cast<unsigned long long>(st.st_size);
    unsigned long long pos = static_cast<unsigned long long>(off);
    if (pos >= cbSize) {
        return cb == 0 ? 0 : Fail(ENOSPC);
    }
    if (cb > cbSize - pos) {
        cb = static_cast<size_t>(cbSize - pos);
    }
    // The erase size matters only when some block is locked.
    std::string locked = StateText(StateDir(szDevPath) + "/locked");
    if (locked.find('1') != std::string::npos) {
        MtdGeometry geo{cbSize, MtdEraseSize(szDevPath)};
        locked.resize((geo.cbSize + geo.cbErase - 1) / geo.cbErase, '0');
        if (RangeLocked(locked, geo, pos, cb)) {
            return Fail(EROFS);
        }
    }
    // NOR flash only clears bits: what lands is the old content AND the data.
    // The cells' buffer is kept: filling a new one for every chunk of an
    // image would cost as much as the chunk's own copy.
    static std::vector<unsigned char> cell;
    if (cell.size() < cb) {
        cell.resize(cb);
    }
    int fdRead = CellReader(szDevPath, st);
    ssize_t got = pread(fdRead >= 0 ? fdRead : fd, cell.data(), cb, off);
    if (got != static_cast<ssize_t>(cb)) {
        return Fail(EIO);
    }
    const auto *src = static_cast<const unsigned char *>(buf);
    for (size_t i = 0; i < cb; ++i) {
        cell[i] &= src[i];
    }
    // write() lands at the descriptor's position and moves it on.
    if (write(fd, cell.data(), cb) != static_cast<ssize_t>(cb)) {
        lseek(fd, off, SEEK_SET);
        return Fail(EIO);
    }
    FlashMirror(szDevPath, pos, cell.data(), cb);
    return static_cast<ssize_t>(cb);
}

} // namespace plat
