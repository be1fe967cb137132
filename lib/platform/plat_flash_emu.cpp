// The flash chip behind the MTD partition stand-ins, and the appliance
// kernel's two requests on it.
//
// A partition is a window of the chip: its stand-in file holds the bytes of
// the window, "<root>/flash/layout" says where each window starts. Moving
// or resizing a partition changes only the window, as the kernel does: the
// file then holds the chip's bytes at the new place, taken from the
// partition itself, from a neighbour whose window covers them, or from
// "<root>/flash/spare", which keeps the bytes no window covers. Faults:
// "resize" and "fisentry" in the device's "faults" file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "plat_emu.h"
#include "platform.h"

namespace plat
{

namespace
{

constexpr size_t kFisEntrySize = 256;
constexpr size_t kFisNameSize = 16;

std::string FlashDir()
{
    return std::string(PLAT_EMU_ROOT) + "/flash";
}

// "base <address>", "size <bytes>", then "<device path> <address>" lines.
struct Layout {
    unsigned long long ullBase = 0;
    unsigned long long cbChip = 0;
    std::vector<std::pair<std::string, unsigned long long>> parts;

    const unsigned long long *Find(const std::string &szDevPath) const
    {
        for (const auto &part : parts) {
            if (part.first == szDevPath) {
                return &part.second;
            }
        }
        return nullptr;
    }
};

bool ParseLayout(const std::string &text, Layout &layout)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        unsigned long long value = 0;
        if (!(words >> key >> value)) {
            continue;
        }
        if (key == "base") {
            layout.ullBase = value;
        } else if (key == "size") {
            layout.cbChip = value;
        } else {
            layout.parts.emplace_back(key, value);
        }
    }
    return layout.cbChip > 0;
}

bool ReadLayout(Layout &layout)
{
    return ParseLayout(ReadText(FlashDir() + "/layout"), layout);
}

bool WriteLayout(const Layout &layout)
{
    std::string text = "base " + std::to_string(layout.ullBase) + "\nsize " + std::to_string(layout.cbChip) + "\n";
    for (const auto &[szDevPath, ullAddr] : layout.parts) {
        text += szDevPath + " " + std::to_string(ullAddr) + "\n";
    }
    return WriteText(FlashDir() + "/layout", text);
}

// A partition's window on the chip: [ullStart, ullEnd) in flash addresses.
struct Window {
    std::string szDevPath;
    unsigned long long ullStart;
    unsigned long long ullEnd;
};

std::vector<Window> Windows(const Layout &layout)
{
    std::vector<Window> windows;
    for (const auto &[szDevPath, ullAddr] : layout.parts) {
        struct stat st;
        if (stat(szDevPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            windows.push_back({szDevPath, ullAddr, ullAddr + static_cast<unsigned long long>(st.st_size)});
        }
    }
    return windows;
}

bool PreadAll(int fd, unsigned char *p, size_t cb, unsigned long long off)
{
    while (cb > 0) {
        ssize_t got = pread(fd, p, cb, static_cast<off_t>(off));
        if (got <= 0) {
            return false;
        }
        p += got;
        cb -= static_cast<size_t>(got);
        off += static_cast<unsigned long long>(got);
    }
    return true;
}

bool PwriteAll(int fd, const unsigned char *p, size_t cb, unsigned long long off)
{
    while (cb > 0) {
        ssize_t put = pwrite(fd, p, cb, static_cast<off_t>(off));
        if (put <= 0) {
            return false;
        }
        p += put;
        cb -= static_cast<size_t>(put);
        off += static_cast<unsigned long long>(put);
    }
    return true;
}

// Copies the bytes of `from`'s window that fall into [ullStart, ullStart +
// out.size()) into `out`.
bool CopyOverlap(const Window &from, unsigned long long ullStart, std::vector<unsigned char> &out)
{
    unsigned long long lo = std::max(from.ullStart, ullStart);
    unsigned long long hi = std::min(from.ullEnd, ullStart + out.size());
    if (lo >= hi) {
        return true;
    }
    int fd = open(from.szDevPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    bool ok = PreadAll(fd, out.data() + (lo - ullStart), hi - lo, lo - from.ullStart);
    close(fd);
    return ok;
}

// The parts of [lo, hi) that none of `windows` covers.
std::vector<std::pair<unsigned long long, unsigned long long>> Uncovered(unsigned long long lo, unsigned long long hi,
                                                                         const std::vector<Window> &windows)
{
    std::vector<std::pair<unsigned long long, unsigned long long>> gaps{{lo, hi}};
    for (const Window &w : windows) {
        std::vector<std::pair<unsigned long long, unsigned long long>> next;
        for (auto [a, b] : gaps) {
            if (w.ullEnd <= a || w.ullStart >= b) {
                next.emplace_back(a, b);
                continue;
            }
            if (a < w.ullStart) {
                next.emplace_back(a, w.ullStart);
            }
            if (w.ullEnd < b) {
                next.emplace_back(w.ullEnd, b);
            }
        }
        gaps.swap(next);
    }
    return gaps;
}

// The lock state follows the erase blocks to their new place in the file;
// blocks new to the partition start unlocked.
void MoveLocks(const std::string &szDevPath, unsigned cbErase, const Window &oldWin, unsigned long long ullStart,
               unsigned long long cbSize)
{
    std::string oldMap = ReadText(StateDir(szDevPath) + "/locked");
    if (oldMap.find('1') == std::string::npos) {
        return;
    }
    std::string newMap(cbSize / cbErase, '0');
    for (size_t blk = 0; blk < newMap.size(); ++blk) {
        unsigned long long addr = ullStart + blk * cbErase;
        if (addr >= oldWin.ullStart && addr < oldWin.ullEnd && (addr - oldWin.ullStart) % cbErase == 0) {
            size_t oldBlk = (addr - oldWin.ullStart) / cbErase;
            newMap[blk] = oldBlk < oldMap.size() ? oldMap[oldBlk] : '0';
        }
    }
    WriteText(StateDir(szDevPath) + "/locked", newMap);
}

} // namespace

int FlashSetPartition(const std::string &szDevPath, const void *arg)
{
    uint32_t aul[2];
    memcpy(aul, arg, sizeof(aul));
    unsigned long long ullStart = aul[0], cbSize = aul[1];
    if (int err = NextFault(StateDir(szDevPath), "resize")) {
        return Fail(err);
    }
    Layout layout;
    if (!ReadLayout(layout) || !layout.Find(szDevPath)) {
        return Fail(ENOTTY); // not a partition of a chip: a kernel without the request
    }
    unsigned cbErase = MtdEraseSize(szDevPath);
    if (cbSize == 0 || ullStart % cbErase != 0 || cbSize % cbErase != 0 || ullStart < layout.ullBase ||
        ullStart + cbSize > layout.ullBase + layout.cbChip) {
        return Fail(EINVAL);
    }

    std::vector<Window> others = Windows(layout);
    auto self = std::find_if(others.begin(), others.end(), [&](const Window &w) { return w.szDevPath == szDevPath; });
    if (self == others.end()) {
        return Fail(ENODEV);
    }
    Window oldWin = *self;
    others.erase(self);

    // The chip's bytes at the new place: the spare image below, neighbours
    // over it (the lowest device last, so it wins), the partition's own old
    // bytes on top.
    std::string szSpare = FlashDir() + "/spare";
    std::string spare = ReadText(szSpare);
    spare.resize(layout.cbChip, '\xFF');
    std::vector<unsigned char> content(spare.begin() + static_cast<long>(ullStart - layout.ullBase),
                                       spare.begin() + static_cast<long>(ullStart - layout.ullBase + cbSize));
    for (auto it = others.rbegin(); it != others.rend(); ++it) {
        if (!CopyOverlap(*it, ullStart, content)) {
            return Fail(EIO);
        }
    }
    if (!CopyOverlap(oldWin, ullStart, content)) {
        return Fail(EIO);
    }

    // Bytes the partition gives up that no other window covers stay on the
    // chip: keep them in the spare image.
    std::vector<Window> keepers = others;
    keepers.push_back({szDevPath, ullStart, ullStart + cbSize});
    bool fSpareChanged = false;
    for (auto [lo, hi] : Uncovered(oldWin.ullStart, oldWin.ullEnd, keepers)) {
        std::vector<unsigned char> bytes(hi - lo);
        if (!CopyOverlap(oldWin, lo, bytes)) {
            return Fail(EIO);
        }
        std::copy(bytes.begin(), bytes.end(), spare.begin() + static_cast<long>(lo - layout.ullBase));
        fSpareChanged = true;
    }
    if (fSpareChanged && !WriteText(szSpare, spare)) {
        return Fail(EIO);
    }

    int fd = open(szDevPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return -1;
    }
    bool ok = PwriteAll(fd, content.data(), content.size(), 0) && ftruncate(fd, static_cast<off_t>(cbSize)) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        return Fail(EIO);
    }
    MoveLocks(szDevPath, cbErase, oldWin, ullStart, cbSize);
    for (auto &part : layout.parts) {
        if (part.first == szDevPath) {
            part.second = ullStart;
        }
    }
    return WriteLayout(layout) ? 0 : Fail(EIO);
}

int FlashSetFisEntry(int fd, const std::string &szDevPath, const void *arg)
{
    char szName[kFisNameSize + 1] = {0};
    uint32_t aulValues[3];
    memcpy(szName, arg, kFisNameSize);
    memcpy(aulValues, static_cast<const unsigned char *>(arg) + kFisNameSize, sizeof(aulValues));
    if (int err = NextFault(StateDir(szDevPath), "fisentry")) {
        return Fail(err);
    }
    Layout layout;
    if (!ReadLayout(layout) || !layout.Find(szDevPath)) {
        return Fail(ENOTTY);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    // Names are matched as the updater matches them: without regard to case.
    size_t cbName = strlen(szName);
    unsigned char entry[kFisEntrySize];
    for (unsigned long long off = 0; off + kFisEntrySize <= static_cast<unsigned long long>(st.st_size);
         off += kFisEntrySize) {
        if (!PreadAll(fd, entry, sizeof(entry), off)) {
            return Fail(EIO);
        }
        if (entry[0] == 0xFF) {
            break;
        }
        const char *szEntry = reinterpret_cast<const char *>(entry);
        if (strnlen(szEntry, kFisNameSize) != cbName || strncasecmp(szEntry, szName, cbName) != 0) {
            continue;
        }
        if (MtdRangeLocked(fd, szDevPath, off, sizeof(entry))) {
            return Fail(EROFS);
        }
        // flash base, size and data length: words 0, 2 and 4 after the name
        memcpy(entry + kFisNameSize, &aulValues[0], 4);
        memcpy(entry + kFisNameSize + 8, &aulValues[1], 4);
        memcpy(entry + kFisNameSize + 16, &aulValues[2], 4);
        if (!PwriteAll(fd, entry, sizeof(entry), off)) {
            return Fail(EIO);
        }
        FlashMirror(szDevPath, off, entry, sizeof(entry));
        return 0;
    }
    return Fail(ENOENT);
}

namespace
{

// The layout and the windows as the mirror last saw them. Every change of
// the layout rewrites its file (the chip's own requests and the fixture
// alike), and a window changes its size only with the layout, so both are
// read again only once the kept state files may have changed; writes in
// many chunks then cost no lookup of the layout or of any window.
struct MirrorView {
    bool fValid = false;
    unsigned long long ullGeneration = 0;
    Layout layout;
    std::vector<Window> windows;
};

const MirrorView *CurrentView()
{
    static MirrorView view;
    std::string text = StateText(FlashDir() + "/layout");
    unsigned long long ullGeneration = StateGeneration();
    if (view.ullGeneration != ullGeneration) {
        view = MirrorView{};
        view.ullGeneration = ullGeneration;
        if (ParseLayout(text, view.layout)) {
            view.windows = Windows(view.layout);
            view.fValid = true;
        }
    }
    return view.fValid ? &view : nullptr;
}

} // namespace

void FlashMirror(const std::string &szDevPath, unsigned long long off, const void *data, size_t cb)
{
    const MirrorView *view = cb == 0 ? nullptr : CurrentView();
    if (!view) {
        return;
    }
    const unsigned long long *pullAddr = view->layout.Find(szDevPath);
    if (!pullAddr) {
        return;
    }
    unsigned long long lo = *pullAddr + off, hi = lo + cb;
    for (const Window &w : view->windows) {
        if (w.szDevPath == szDevPath || w.ullEnd <= lo || w.ullStart >= hi) {
            continue;
        }
        unsigned long long a = std::max(lo, w.ullStart), b = std::min(hi, w.ullEnd);
        int fd = open(w.szDevPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        if (data) {
            PwriteAll(fd, static_cast<const unsigned char *>(data) + (a - lo), b - a, a - w.ullStart);
        } else {
            std::vector<unsigned char> ff(b - a, 0xFF);
            PwriteAll(fd, ff.data(), ff.size(), a - w.ullStart);
        }
        close(fd);
    }
}

} // namespace plat
