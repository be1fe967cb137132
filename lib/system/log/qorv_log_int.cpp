// What the event-log family shares: the class table, opening a log under
// its flock, the header fields, the ring walk and small byte helpers.
#include "qorv_log_int.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_log.h"

namespace
{

const LogIClass kClasses[] = {
    {"syslogfile", "/var/log/qorvsys.log", "syslogfilesize_MAX"},
    {"manlogfile", "/var/log/qorvman1.log", "manlogfilesize_MAX"},
    {"connlogfile", "/var/log/qorvconn.log", "connlogfilesize_MAX"},
    {nullptr, nullptr, nullptr},
    {"bkplogfile", "/var/log/qorvbackup.log", "bkplogfilesize_MAX"},
    {"copylogfile", "/var/log/qorvcopy.log", "copylogfilesize_MAX"},
    {"netbkplogfile", "/var/log/qorvnetbkp.log", "netbkplogfilesize_MAX"},
    {"surlogfile", "/var/log/qorvsur.log", "surlogfilesize_MAX"},
};

timespec Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

bool Passed(const timespec &deadline)
{
    timespec now = Now();
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// Waits for the exclusive flock until the deadline, which gives a log's
// users as long as ten retries one second apart would, but polls often: a
// log's lock is held for a few microseconds, and a writer that slept a
// whole second at every collision would stall busy loggers.
bool WaitLock(int fd, const timespec &deadline)
{
    long pauseUs = 100;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        if (Passed(deadline)) {
            errno = EWOULDBLOCK;
            return false;
        }
        usleep(static_cast<useconds_t>(pauseUs));
        pauseUs = pauseUs < 20000 ? pauseUs * 2 : 20000;
    }
}

// True when the path names the file open on fd, whose status goes to
// *pstOpen.
bool StillNamed(int fd, const char *szPath, struct stat *pstOpen)
{
    struct stat stPath;
    if (fstat(fd, pstOpen) != 0 || stat(szPath, &stPath) != 0) {
        return false;
    }
    return pstOpen->st_dev == stPath.st_dev && pstOpen->st_ino == stPath.st_ino;
}

// Opens for the append without touching the process's file-creation mask
// when the log is there already, which it is but for the first event.
int OpenLog(const char *szPath, int flags)
{
    if (flags & O_CREAT) {
        int fd = open(szPath, (flags & ~O_CREAT) | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) {
            return fd;
        }
    }
    LogIUmaskZero mask;
    return open(szPath, flags | O_CLOEXEC, 0600);
}

// Trimmed as every settings reader trims: blanks, then one pair of quotes.
std::string ConfTrimmed(std::string_view text)
{
    std::string s(text);
    int cb = QLIBCStrTrimSpace(s.data(), nullptr);
    s.resize(cb > 0 ? static_cast<size_t>(cb) : 0);
    return s;
}

// The first line of each key, with the rules of QLIBCFileGetKeyValue: a
// line ends at its first NUL, comment lines hold no key, leading "=" are
// no key, and the key is the trimmed text before the next "=".
void ConfParse(std::string_view text, LogIConf *pConf)
{
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        line = line.substr(0, line.find('\0'));
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        size_t keyStart = line.find_first_not_of('=');
        if (keyStart == std::string_view::npos) {
            continue;
        }
        size_t eq = line.find('=', keyStart);
        std::string key = ConfTrimmed(line.substr(keyStart, eq == std::string_view::npos ? eq : eq - keyStart));
        bool blSeen = false;
        for (const auto &kv : pConf->keys) {
            blSeen = blSeen || kv.first == key;
        }
        if (blSeen) {
            continue;
        }
        std::string_view rest = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        LogIConf::Value value;
        value.blHas = !rest.empty();
        if (value.blHas) {
            value.value = ConfTrimmed(rest);
        }
        pConf->keys.emplace_back(std::move(key), std::move(value));
    }
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct ConfCacheEntry {
    struct stat st;
    bool blSettled; // unchanged for long enough that a later change moves its times
    bool blWatched; // kept until an event names the file; pConf null: no file
    std::shared_ptr<const LogIConf> pConf;
};

std::mutex gConfMutex;
std::map<std::string, ConfCacheEntry> gConfCache;

// The folders of the settings files and of the logs, watched through one
// inotify instance of the process. Events are queued by the call that made
// the change, before it returns, so a change another process finished (a
// rename under the log's lock included) is in the queue when this process
// looks.
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The settings files are also changed in place; the logs are, by every
// append, which needs no new descriptor and is not watched for.
constexpr uint32_t kContentEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
constexpr uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct FolderWatch {
    std::string dir;
    uint32_t mask;
};

struct Watch {
    int fd = -1;
    pid_t pid = 0;
    bool blBroken = false; // no inotify here: every call checks by stat()
    std::map<int, FolderWatch> folders;
    std::map<std::string, int> wdOf;
};
Watch gWatch;

struct HeldLog {
    int fd;
    dev_t dev;
    ino_t ino;
};
std::map<std::string, HeldLog> gHeld;

void HeldClose(std::map<std::string, HeldLog>::iterator it)
{
    close(it->second.fd);
    gHeld.erase(it);
}

bool gForkedChild = false;

void NoteFork()
{
    gForkedChild = true;
}

// A child of fork() shares the parent's inotify queue and open logs: it
// must neither take the parent's events nor lock through the parent's
// open file descriptions (a flock belongs to the description), so it
// leaves them to the parent and starts its own.
void WatchOwn()
{
    if (gWatch.pid != 0 && !gForkedChild) {
        return;
    }
    if (gWatch.pid == 0) {
        (void)pthread_atfork(nullptr, nullptr, NoteFork);
    }
    gForkedChild = false;
    pid_t pid = getpid();
    if (gWatch.fd >= 0) {
        close(gWatch.fd);
    }
    gWatch = Watch();
    gWatch.pid = pid;
    for (auto &held : gHeld) {
        close(held.second.fd);
    }
    gHeld.clear();
    std::lock_guard<std::mutex> lock(gConfMutex);
    for (auto it = gConfCache.begin(); it != gConfCache.end();) {
        it = it->second.blWatched ? gConfCache.erase(it) : std::next(it);
    }
}

std::string FolderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool InFolder(const std::string &path, const std::string &dir)
{
    return FolderOf(path) == dir;
}

// Drops what was kept of the files an event names (every file of a folder
// whose watch ended, everything after an overflow).
void Forget(const std::string *pDir, const std::string *pPath, uint32_t mask)
{
    auto names = [&](const std::string &path) { return !pDir || (pPath ? path == *pPath : InFolder(path, *pDir)); };
    if (!pPath || (mask & kNameEvents)) {
        for (auto it = gHeld.begin(); it != gHeld.end();) {
            if (names(it->first)) {
                auto next = std::next(it);
                HeldClose(it);
                it = next;
            } else {
                ++it;
            }
        }
    }
    std::lock_guard<std::mutex> lock(gConfMutex);
    for (auto it = gConfCache.begin(); it != gConfCache.end();) {
        it = it->second.blWatched && names(it->first) ? gConfCache.erase(it) : std::next(it);
    }
}

} // namespace

void LogIWatchPoll()
{
    WatchOwn();
    if (gWatch.fd < 0) {
        return;
    }
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
        ssize_t cb = read(gWatch.fd, buf, sizeof(buf));
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb <= 0) {
            // EAGAIN: the queue is empty. Anything else: the watch cannot be
            // trusted any more.
            if (cb < 0 && errno != EAGAIN) {
                Forget(nullptr, nullptr, 0);
                close(gWatch.fd);
                pid_t pid = gWatch.pid;
                gWatch = Watch();
                gWatch.pid = pid;
                gWatch.blBroken = true;
            }
            return;
        }
        for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(struct inotify_event)) <= cb;) {
            const auto *ev = reinterpret_cast<const struct inotify_event *>(buf + off);
            off += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                Forget(nullptr, nullptr, 0);
                continue;
            }
            auto itFolder = gWatch.folders.find(ev->wd);
            if (itFolder == gWatch.folders.end()) {
                continue;
            }
            const std::string dir = itFolder->second.dir;
            if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                // The folder went away or moved: its files are found anew.
                Forget(&dir, nullptr, 0);
                if (ev->mask & IN_IGNORED) {
                    gWatch.wdOf.erase(dir);
                    gWatch.folders.erase(itFolder);
                } else {
                    (void)inotify_rm_watch(gWatch.fd, ev->wd);
                }
                continue;
            }
            if (ev->len > 0) {
                std::string path = (dir == "/" ? "" : dir) + "/" + ev->name;
                Forget(&dir, &path, ev->mask);
            }
        }
    }
}

namespace
{

// Watches the folder of szPath for the events asked; true when it is
// watched from now on. The caller made sure the watch is this process's.
bool WatchFolder(const char *szPath, uint32_t events)
{
    if (gWatch.blBroken) {
        return false;
    }
    if (gWatch.fd < 0) {
        gWatch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (gWatch.fd < 0) {
            gWatch.blBroken = true;
            return false;
        }
    }
    const std::string dir = FolderOf(szPath);
    auto it = gWatch.wdOf.find(dir);
    if (it != gWatch.wdOf.end() && (gWatch.folders[it->second].mask & events) == events) {
        return true;
    }
    uint32_t mask = events | kFolderEvents;
    int wd = inotify_add_watch(gWatch.fd, dir.c_str(), mask | IN_MASK_ADD);
    if (wd < 0) {
        return false;
    }
    FolderWatch &folder = gWatch.folders[wd];
    folder.dir = dir;
    folder.mask |= mask;
    gWatch.wdOf[dir] = wd;
    return true;
}

int SetWord(int fd, int32_t off, int32_t value)
{
    char word[4];
    LogIPut32(word, static_cast<uint32_t>(value));
    return pwrite(fd, word, sizeof(word), off) == static_cast<ssize_t>(sizeof(word)) ? 0 : -1;
}

int32_t GetWord(int fd, int32_t off)
{
    char word[4];
    if (pread(fd, word, sizeof(word), off) != static_cast<ssize_t>(sizeof(word))) {
        return -1;
    }
    return static_cast<int32_t>(LogIGet32(word));
}

} // namespace

PQLIBSZHASH &LogIEventTextCache()
{
    static PQLIBSZHASH pshCache = nullptr;
    return pshCache;
}

const LogIClass *LogIClassGet(int iClass)
{
    if (iClass < 1 || iClass > 8 || !kClasses[iClass - 1].szFileKey) {
        return nullptr;
    }
    return &kClasses[iClass - 1];
}

long LogIClassDefaultLimit(int iClass)
{
    return iClass == QORV_LOG_SYSTEM || iClass == QORV_LOG_MANAGEMENT ? LOGI_LIMIT_SYSTEM : LOGI_LIMIT_OTHER;
}

LogIUmaskZero::LogIUmaskZero() : old(umask(0)) {}

LogIUmaskZero::~LogIUmaskZero()
{
    umask(old);
}

int LogIOpenLocked(const char *szPath, int flags, FdGuard *pFd, struct stat *pst)
{
    timespec deadline = Now();
    deadline.tv_sec += LOGI_RETRIES;
    // A file replaced by a size change is opened again: each round means
    // another process got on, so only the deadline ends the rounds.
    for (;;) {
        FdGuard fd;
        for (int count = 0;; ++count) {
            fd.fd = OpenLog(szPath, flags);
            if (fd.fd >= 0) {
                break;
            }
            if (count >= LOGI_RETRIES) {
                return -1;
            }
            sleep(1);
            syslog(LOG_ERR, "count=%d, errno=%d/%m", count + 1, errno);
        }
        if (!WaitLock(fd.fd, deadline)) {
            int err = errno;
            QLIB_LOGERR("logfile %s lock failed, errno=%d", szPath, err);
            errno = err;
            return -1;
        }
        struct stat stOpen;
        if (StillNamed(fd.fd, szPath, &stOpen)) {
            if (pst) {
                *pst = stOpen;
            }
            pFd->Close();
            pFd->fd = fd.fd;
            fd.fd = -1;
            return 0;
        }
        if (Passed(deadline)) {
            QLIB_LOGERR("logfile %s keeps being replaced", szPath);
            errno = EAGAIN;
            return -1;
        }
    }
}

void LogIHeld::Release()
{
    if (fd < 0) {
        return;
    }
    if (blKept) {
        (void)flock(fd, LOCK_UN);
    } else {
        close(fd);
    }
    fd = -1;
    blKept = false;
}

int LogIOpenHeld(const char *szPath, LogIHeld *pHeld, struct stat *pst)
{
    pHeld->Release();
    WatchOwn();
    auto it = gHeld.find(szPath);
    if (it != gHeld.end()) {
        timespec deadline = Now();
        deadline.tv_sec += LOGI_RETRIES;
        if (!WaitLock(it->second.fd, deadline)) {
            int err = errno;
            QLIB_LOGERR("logfile %s lock failed, errno=%d", szPath, err);
            errno = err;
            return -1;
        }
        // The caller read the queued changes before; a log replaced or
        // removed while this process waited for the lock (the size change
        // renames its new file over the log under that lock) has no name
        // left, which its status tells.
        struct stat st;
        if (fstat(it->second.fd, &st) == 0 && st.st_nlink > 0 && st.st_dev == it->second.dev &&
            st.st_ino == it->second.ino) {
            pHeld->fd = it->second.fd;
            pHeld->blKept = true;
            *pst = st;
            return 0;
        }
        HeldClose(it);
    }
    // The watch comes first: a replacement after the open's own check is
    // then an event.
    const bool blWatched = WatchFolder(szPath, kNameEvents);
    FdGuard fd;
    if (LogIOpenLocked(szPath, O_RDWR | O_CREAT, &fd, pst) != 0) {
        return -1;
    }
    pHeld->fd = fd.fd;
    if (blWatched) {
        gHeld[szPath] = HeldLog{fd.fd, pst->st_dev, pst->st_ino};
        pHeld->blKept = true;
    }
    fd.fd = -1;
    return 0;
}

int32_t LogIFirstGet(int fd)
{
    return GetWord(fd, QORV_LOG_OFF_FIRST);
}

int32_t LogINextGet(int fd)
{
    return GetWord(fd, QORV_LOG_OFF_NEXT);
}

int LogIFirstSet(int fd, int32_t off)
{
    if (SetWord(fd, QORV_LOG_OFF_FIRST, off) != 0 || fsync(fd) != 0) {
        syslog(LOG_ERR, "sdk/qorvlog1.c: line 160");
        return -1;
    }
    return 0;
}

int LogINextSet(int fd, int32_t off)
{
    if (fsync(fd) != 0 || SetWord(fd, QORV_LOG_OFF_NEXT, off) != 0) {
        syslog(LOG_ERR, "sdk/qorvlog1.c: line 138");
        return -1;
    }
    return 0;
}

int LogIHeaderCheck(int fd)
{
    char magic[4];
    if (pread(fd, magic, sizeof(magic), 0) == static_cast<ssize_t>(sizeof(magic)) &&
        memcmp(magic, QORV_LOG_MAGIC, sizeof(magic)) == 0) {
        return 0;
    }
    if (pwrite(fd, QORV_LOG_MAGIC, 4, 0) != 4) {
        syslog(LOG_ERR, "sdk/qorvlog1.c: line 99");
        return -1;
    }
    if (SetWord(fd, QORV_LOG_OFF_FIRST, QORV_LOG_HEADER_SIZE) != 0) {
        syslog(LOG_ERR, "sdk/qorvlog1.c: line 104");
        return -1;
    }
    if (SetWord(fd, QORV_LOG_OFF_NEXT, QORV_LOG_HEADER_SIZE) != 0) {
        syslog(LOG_ERR, "sdk/qorvlog1.c: line 110");
        return -1;
    }
    return 12;
}

bool LogIOffsetsSane(int32_t first, int32_t next, long cbSize)
{
    return first >= QORV_LOG_HEADER_SIZE && next >= QORV_LOG_HEADER_SIZE && first <= cbSize && next <= cbSize;
}

LogIWalkEnd LogIRingWalk(std::string_view log, int32_t first, int32_t next,
                         const std::function<bool(int32_t, int32_t)> &fn)
{
    const long cbSize = static_cast<long>(log.size());
    if (!LogIOffsetsSane(first, next, cbSize)) {
        return {next, false};
    }
    // Walks [pos, end) of one segment; an end marker ends a segment only
    // where the segment may hold one (the wrapped ring's first part).
    int32_t pos = first;
    bool stopped = false;
    auto segment = [&](int32_t end, bool markerEnds) -> bool {
        while (pos < end) {
            if (pos + 2 > end) {
                return false;
            }
            uint16_t cb = LogIGet16(log.data() + pos);
            if (cb == 0 && markerEnds) {
                return true;
            }
            if (cb < 2) {
                syslog(LOG_ERR, "Log format error line%d", __LINE__);
                return false;
            }
            if (static_cast<long>(pos) + cb > end) {
                return false;
            }
            if (!fn(pos, cb)) {
                stopped = true;
                return true;
            }
            pos += cb;
        }
        return true;
    };
    if (first <= next) {
        if (!segment(next, false)) {
            return {pos, true};
        }
        return {pos, false};
    }
    if (!segment(static_cast<int32_t>(cbSize), true)) {
        return {pos, true};
    }
    if (stopped) {
        return {pos, false};
    }
    pos = QORV_LOG_HEADER_SIZE;
    if (!segment(next, false)) {
        return {pos, true};
    }
    return {pos, false};
}

int LogIReadAll(int fd, std::string *pData)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    pData->assign(static_cast<size_t>(st.st_size), '\0');
    size_t cbDone = 0;
    while (cbDone < pData->size()) {
        ssize_t cb = pread(fd, pData->data() + cbDone, pData->size() - cbDone, static_cast<off_t>(cbDone));
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb < 0) {
            return -1;
        }
        if (cb == 0) {
            break;
        }
        cbDone += static_cast<size_t>(cb);
    }
    pData->resize(cbDone);
    return 0;
}

uint16_t LogIGet16(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t LogIGet32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

void LogIPut16(char *p, uint16_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

void LogIPut32(char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

bool LogILangOk(const char *szLang)
{
    return szLang && !strchr(szLang, '/') && !strstr(szLang, "..");
}

const char *LogIProgramNameGet()
{
    return program_invocation_short_name ? program_invocation_short_name : "";
}

std::shared_ptr<const LogIConf> LogIConfGet(const char *szPath)
{
    WatchOwn();
    const bool blWatched = WatchFolder(szPath, kNameEvents | kContentEvents);
    if (blWatched) {
        std::lock_guard<std::mutex> lock(gConfMutex);
        auto it = gConfCache.find(szPath);
        if (it != gConfCache.end() && it->second.blWatched) {
            if (!it->second.pConf) {
                errno = ENOENT;
            }
            return it->second.pConf;
        }
    }
    struct stat st = {};
    if (stat(szPath, &st) != 0) {
        int err = errno;
        if (blWatched && err == ENOENT) {
            std::lock_guard<std::mutex> lock(gConfMutex);
            gConfCache[szPath] = ConfCacheEntry{st, false, true, nullptr};
        }
        errno = err;
        return nullptr;
    }
    if (!blWatched) {
        std::lock_guard<std::mutex> lock(gConfMutex);
        auto it = gConfCache.find(szPath);
        if (it != gConfCache.end() && it->second.blSettled && SameFile(it->second.st, st)) {
            return it->second.pConf;
        }
    }
    // The clock is read before the file: a change after this moment is
    // either in what is read or moves the times past it.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    FdGuard fd(open(szPath, O_RDONLY | O_CLOEXEC));
    std::string text;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || LogIReadAll(fd.fd, &text) != 0) {
        return nullptr;
    }
    auto pConf = std::make_shared<LogIConf>();
    ConfParse(text, pConf.get());
    // Timestamps move in clock ticks: a file changed within the last second
    // may change again without a new time, so it is read again next time.
    const time_t tLatest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    bool blSettled = tLatest + 1 < now.tv_sec;
    std::lock_guard<std::mutex> lock(gConfMutex);
    gConfCache[szPath] = ConfCacheEntry{st, blSettled, blWatched, pConf};
    return pConf;
}

bool LogIConfValue(const LogIConf *pConf, const char *szKey, size_t cbMax, std::string *pValue)
{
    if (!pConf) {
        return false;
    }
    for (const auto &kv : pConf->keys) {
        if (kv.first == szKey) {
            if (!kv.second.blHas || kv.second.value.size() + 1 > cbMax) {
                return false;
            }
            *pValue = kv.second.value;
            return true;
        }
    }
    return false;
}
