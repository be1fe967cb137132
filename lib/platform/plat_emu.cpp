// State files of the stand-in emulation. Every process of a run shares them,
// so counters are updated under flock.
#include "plat_emu.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "platform.h"

namespace plat
{

namespace
{

// Paths of the regular files seen lately, by file identity: the emulation
// asks for the path on every call, and the kernel's answer through
// /proc/self/fd costs more than the request itself. A stand-in replaced at
// its path is a new file and is looked up again.
struct PathCacheEntry {
    dev_t dev;
    ino_t ino;
    std::string szPath; // "" for a regular file that is no stand-in
};
constexpr size_t kPathCacheSize = 16;
PathCacheEntry gPathCache[kPathCacheSize];
size_t gnPathCache = 0;
size_t gnPathCacheNext = 0;

} // namespace

std::string StandInPath(int fd, struct stat *pst)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return "";
    }
    if (pst) {
        *pst = st;
    }
    for (size_t i = 0; i < gnPathCache; ++i) {
        if (gPathCache[i].dev == st.st_dev && gPathCache[i].ino == st.st_ino) {
            return gPathCache[i].szPath;
        }
    }
    std::string szLink = "/proc/self/fd/" + std::to_string(fd);
    char szPath[4096];
    ssize_t cb = readlink(szLink.c_str(), szPath, sizeof(szPath) - 1);
    if (cb <= 0) {
        return "";
    }
    szPath[cb] = '\0';
    std::string szFound = strncmp(szPath, "/dev/", 5) == 0 ? szPath : "";
    gPathCache[gnPathCacheNext] = {st.st_dev, st.st_ino, szFound};
    gnPathCacheNext = (gnPathCacheNext + 1) % kPathCacheSize;
    if (gnPathCache < kPathCacheSize) {
        ++gnPathCache;
    }
    return szFound;
}

std::string StateDir(const std::string &szDevPath)
{
    return std::string(PLAT_EMU_ROOT) + szDevPath;
}

static bool MkdirParents(const std::string &szDir)
{
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = szDir.find('/', pos + 1);
        std::string part = szDir.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

int NextFault(const std::string &szStateDir, const char *op)
{
    std::string faults = StateText(szStateDir + "/faults");
    if (faults.empty()) {
        return 0;
    }
    if (!MkdirParents(szStateDir)) {
        return 0;
    }
    std::string szCount = szStateDir + "/count." + op;
    int fd = open(szCount.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return 0;
    }
    flock(fd, LOCK_EX);
    char buf[32] = {0};
    ssize_t cb = pread(fd, buf, sizeof(buf) - 1, 0);
    unsigned long long nth = (cb > 0 ? strtoull(buf, nullptr, 10) : 0) + 1;
    int cbOut = snprintf(buf, sizeof(buf), "%llu\n", nth);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, buf, cbOut, 0) != cbOut) {
        nth = 0;
    }
    flock(fd, LOCK_UN);
    close(fd);

    std::istringstream lines(faults);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string opName, when;
        int err = 0;
        if (!(words >> opName >> when >> err) || opName != op) {
            continue;
        }
        if (when == "*" || strtoull(when.c_str(), nullptr, 10) == nth) {
            return err;
        }
    }
    return 0;
}

namespace
{

// The kept state files and the inotify instance that watches their
// folders (or, for a folder not made yet, its nearest existing parent).
// Any event drops everything kept: changes are rare, chunks are many.
struct StateCache {
    int fdNotify = -1;
    bool fTried = false;
    unsigned long long ullGeneration = 1;
    std::vector<std::pair<std::string, std::string>> files;
};
StateCache gState;

// A child made by fork shares the instance's queue with its parent: it
// takes one of its own, so neither reads the other's events.
void ForgetAfterFork()
{
    if (gState.fdNotify >= 0) {
        close(gState.fdNotify);
    }
    gState.fdNotify = -1;
    gState.fTried = false;
    gState.files.clear();
    ++gState.ullGeneration;
}

bool NotifyReady()
{
    if (!gState.fTried) {
        gState.fTried = true;
        static bool fAtFork = false;
        if (!fAtFork) {
            fAtFork = pthread_atfork(nullptr, nullptr, ForgetAfterFork) == 0;
        }
        int savedErrno = errno;
        gState.fdNotify = fAtFork ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
        errno = savedErrno;
    }
    return gState.fdNotify >= 0;
}

// Drops what was kept when some watched folder changed since the last look.
void TakeEvents()
{
    int savedErrno = errno;
    alignas(struct inotify_event) char buf[4096];
    while (read(gState.fdNotify, buf, sizeof(buf)) > 0) {
        gState.files.clear();
        ++gState.ullGeneration;
    }
    errno = savedErrno;
}

bool IsFolder(const std::string &szPath)
{
    struct stat st;
    return stat(szPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Watches the folder of szPath, or its nearest existing parent while the
// folder is not there: its creation is then the change that tells.
bool Watch(const std::string &szPath)
{
    constexpr uint32_t kMask =
        IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    std::string szFolder = szPath.substr(0, szPath.rfind('/'));
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string szWatched = szFolder;
        while (!szWatched.empty() && !IsFolder(szWatched)) {
            szWatched.erase(szWatched.rfind('/'));
        }
        if (szWatched.empty()) {
            szWatched.assign(1, '/');
        }
        if (inotify_add_watch(gState.fdNotify, szWatched.c_str(), kMask) < 0) {
            return false;
        }
        // The folder made between the look and the watch: watch it instead.
        if (szWatched == szFolder || !IsFolder(szFolder)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string StateText(const std::string &szPath)
{
    if (!NotifyReady()) {
        ++gState.ullGeneration;
        return ReadText(szPath);
    }
    TakeEvents();
    for (const auto &[szKept, text] : gState.files) {
        if (szKept == szPath) {
            return text;
        }
    }
    int savedErrno = errno;
    bool fWatched = Watch(szPath);
    errno = savedErrno;
    if (!fWatched) {
        ++gState.ullGeneration;
        return ReadText(szPath);
    }
    gState.files.emplace_back(szPath, ReadText(szPath));
    return gState.files.back().second;
}

unsigned long long StateNumber(const std::string &szPath, unsigned long long defValue)
{
    std::string text = StateText(szPath);
    return text.empty() ? defValue : strtoull(text.c_str(), nullptr, 0);
}

unsigned long long StateGeneration()
{
    return gState.ullGeneration;
}

unsigned long long ReadNumber(const std::string &szPath, unsigned long long defValue)
{
    std::string text = ReadText(szPath);
    if (text.empty()) {
        return defValue;
    }
    return strtoull(text.c_str(), nullptr, 0);
}

std::string ReadText(const std::string &szPath)
{
    // State files are looked up on every emulated call; a missing one must
    // not leave its errno behind for a caller that succeeded.
    int savedErrno = errno;
    int fd = open(szPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errno = savedErrno;
        return "";
    }
    std::string text;
    char buf[4096];
    ssize_t cb;
    while ((cb = read(fd, buf, sizeof(buf))) > 0) {
        text.append(buf, cb);
    }
    close(fd);
    errno = savedErrno;
    return text;
}

bool WriteText(const std::string &szPath, const std::string &text)
{
    std::string tmp = szPath + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The state folders are made on first use only: most writes go to a
    // folder that is there.
    if (fd < 0 && errno == ENOENT && MkdirParents(szPath.substr(0, szPath.rfind('/')))) {
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = close(fd) == 0 && ok;
    return ok && rename(tmp.c_str(), szPath.c_str()) == 0;
}

bool AppendLine(const std::string &szPath, const std::string &line)
{
    if (!MkdirParents(szPath.substr(0, szPath.rfind('/')))) {
        return false;
    }
    int fd = open(szPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    std::string text = line + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

} // namespace plat
