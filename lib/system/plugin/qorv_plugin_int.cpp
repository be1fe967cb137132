// Shared steps of the plug-in functions.
#include "qorv_plugin_int.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_str.h"

namespace
{

struct PluginModule {
    const char *szName;
    int nMajor;
    int nMinor;
};

// Each module name the plug-ins know and the version its hooks must speak; a name not listed makes
// PluginIModuleVersion return false.
constexpr PluginModule kModules[] = {
    {"share", 2, 0}, {"user", 1, 0}, {"service", 1, 0}, {"net", 1, 0}, {"group", 1, 0},
};

bool IsScanBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d" conversion: blanks, an optional sign, at least one digit.
bool ScanInt(const char **ppsz, int *pnValue)
{
    const char *p = *ppsz;
    while (IsScanBlank(*p)) {
        ++p;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The bound is INT_MAX + 1 so that "-2147483648" can still reach INT_MIN after negation;
        // "2147483648" passes here but fails the range check below.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN) {
        return false;
    }
    *pnValue = static_cast<int>(value);
    *ppsz = p;
    return true;
}

double SecondsSince(const timespec &start)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// Milliseconds left of the limit, 0 once it has passed.
int MsLeft(const timespec &start)
{
    double left = static_cast<double>(static_cast<unsigned>(QORV_PLUGIN_TIME_LIMIT)) - SecondsSince(start);
    // The +1 keeps a remainder under a millisecond from rounding to 0: with 0.4 ms left this gives
    // 1, so poll still waits once before the limit counts as passed.
    return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

[[noreturn]] void AskVersionChild(const char *szPath, int fdOut)
{
    // stdin and stderr go to /dev/null and stdout to the pipe. The pipe's own descriptors are
    // close-on-exec, so of the pipe the hook keeps only the copy on stdout.
    int fdNull = open("/dev/null", O_RDWR);
    if (fdNull >= 0) {
        dup2(fdNull, STDIN_FILENO);
        dup2(fdNull, STDERR_FILENO);
    }
    dup2(fdOut, STDOUT_FILENO);
    QLIBCFileLockCloseAll();
    // Its own group, so whatever the hook starts goes with it at the limit.
    setsid();
    if (chdir("/") != 0) {
        // Exits with 255 on a failed chdir or exec, having written nothing.
        _exit(255);
    }
    clearenv();
    setenv("PATH", QORV_PLUGIN_ENV_PATH, 1);
    execl(szPath, szPath, "--sdk-mod-ver", static_cast<char *>(nullptr));
    _exit(255);
}

} // namespace

bool PluginIModuleVersion(const char *szModule, int *pnMajor, int *pnMinor)
{
    if (!szModule) {
        return false;
    }
    for (const PluginModule &module : kModules) {
        if (strcmp(module.szName, szModule) == 0) {
            *pnMajor = module.nMajor;
            *pnMinor = module.nMinor;
            return true;
        }
    }
    return false;
}

bool PluginIParseVersion(const std::string &line, int *pnMajor, int *pnMinor)
{
    // The answer is text: it ends at a NUL byte as at the end of the line.
    std::vector<char> text(line.c_str(), line.c_str() + strlen(line.c_str()) + 1);
    if (QLIBCStrTrimSpace(text.data(), nullptr) < 0) {
        return false;
    }
    const char *p = text.data();
    int nMajor = 0, nMinor = 0;
    // The answer must read "<major>.<minor>": "1.0\n" gives 1 and 0, while "1" or "1,0" fail.
    // Nothing after the minor number is checked.
    if (!ScanInt(&p, &nMajor) || *p != '.') {
        return false;
    }
    ++p;
    if (!ScanInt(&p, &nMinor)) {
        return false;
    }
    *pnMajor = nMajor;
    *pnMinor = nMinor;
    return true;
}

bool PluginIVersionFits(const std::string &line, int nMajor, int nMinor)
{
    int nHookMajor = 0, nHookMinor = 0;
    // The major must match and the hook's minor may not exceed the module's: for share 2.0, a hook
    // answering "2.0" fits, while "2.1" and "1.0" do not.
    return PluginIParseVersion(line, &nHookMajor, &nHookMinor) && nHookMajor == nMajor && nHookMinor <= nMinor;
}

int PluginICheckFile(const char *szPath)
{
    struct stat st;
    // stat follows symbolic links, so the link's target is checked; a missing file or one that is
    // not regular gives ERR_NOT_EXIST.
    if (!szPath || stat(szPath, &st) != 0 || !S_ISREG(st.st_mode)) {
        return ERR_NOT_EXIST;
    }
    // Root must own the file, and neither group nor others may write it.
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        return ERR_ACCESS;
    }
    return 0;
}

bool PluginIAskVersion(const char *szPath, std::string *pLine)
{
    pLine->clear();
    int fds[2];
    // Close-on-exec, so the read end never reaches the hook.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    ReapableChildren reapable;
    pid_t pid = fork();
    if (pid == 0) {
        AskVersionChild(szPath, fds[1]);
    }
    // The parent closes its write end at once, so read sees end of file once every process holding
    // that end has closed it.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }

    // The first line, up to the limit of bytes and of time.
    bool eol = false;
    // Any bytes after the first newline in the same read are dropped, and the line keeps its
    // newline.
    while (!eol && pLine->size() < QORV_PLUGIN_VERSION_MAX) {
        pollfd pfd = {fds[0], POLLIN, 0};
        int ms = MsLeft(start);
        if (ms == 0) {
            break;
        }
        int ready = poll(&pfd, 1, ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char buf[256];
        // Never asks for more than is left below QORV_PLUGIN_VERSION_MAX.
        size_t cbWant = std::min(sizeof(buf), QORV_PLUGIN_VERSION_MAX - pLine->size());
        ssize_t cb = read(fds[0], buf, cbWant);
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb <= 0) {
            break;
        }
        const char *pNl = static_cast<const char *>(memchr(buf, '\n', static_cast<size_t>(cb)));
        if (pNl) {
            pLine->append(buf, static_cast<size_t>(pNl - buf) + 1);
            eol = true;
        } else {
            pLine->append(buf, static_cast<size_t>(cb));
        }
    }
    close(fds[0]);

    // The hook gets what is left of its time to end; then it goes, with
    // whatever it started in its session.
    int status = 0;
    pid_t ended;
    for (;;) {
        ended = waitpid(pid, &status, WNOHANG);
        // The loop goes on only while the child still runs (0) or waitpid was interrupted; a
        // reaped child or any other error ends the wait.
        if (ended != 0 && !(ended < 0 && errno == EINTR)) {
            break;
        }
        if (MsLeft(start) == 0) {
            // The negative pid reaches the group that setsid made; the second kill covers a child
            // stopped before setsid ran. The blocking wait then reaps it.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        poll(nullptr, 0, 10);
    }
    // A program that could not start ends with 255 and prints nothing.
    return !pLine->empty();
}

// Saves the current error code, file and line; the destructor puts them back, so an error set
// within the keeper's scope does not remain after it.
PluginIErrKeeper::PluginIErrKeeper() : code(QLIBCErrGet()), szFile(QLIBCErrGetFile()), line(QLIBCErrGetLine()) {}

PluginIErrKeeper::~PluginIErrKeeper()
{
    QLIBCErrSet(code, szFile, line);
}
