// Finds the processes of a program in the process list, which "/bin/ps"
// writes into a work file of this process in "/tmp". Any local user may
// put names there, and a process id is easy to guess, so the work file gets
// a name no one can know beforehand ("/tmp/tempQLIBCPs<pid>.XXXXXX") and
// loses it at once: a name planted for this process can neither redirect
// the list nor stop it, and nothing is left behind.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qlib_proc_int.h"

namespace
{

// The work file, open for reading and writing, without a name; -1 when it
// cannot be made.
int CreateWorkFile()
{
    std::string path = "/tmp/tempQLIBCPs" + std::to_string(static_cast<unsigned>(getpid())) + ".XXXXXX";
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) {
        unlink(path.c_str());
    }
    return fd;
}

} // namespace

int QLIBCPs(const char *szName, int *rgPid, int cPid)
{
    if (!szName || cPid < 0 || (!rgPid && cPid > 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard work(CreateWorkFile());
    if (work.fd < 0) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    int fd = work.fd;

    {
        ReapableChildren reapable;
        pid_t pid = ProcIStartPs(QLIB_PS_LONG_OPTION, fd);
        int status = 0;
        if (pid < 0 || ProcIWaitChild(pid, &status) != pid || ProcIExitResult(status) != 0) {
            // Without the list nothing can be said about any process.
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
    }

    int fdRead = dup(fd);
    FilePtr fp(fdRead < 0 ? nullptr : fdopen(fdRead, "r"));
    if (!fp) {
        if (fdRead >= 0) {
            close(fdRead);
        }
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    rewind(fp.get());

    // A search for the name itself is no process of that name.
    std::string grepPlain = std::string("grep ") + szName;
    std::string grepQuoted = std::string("grep '") + szName + "'";
    int cFound = 0;
    char *szLine = nullptr;
    size_t cbLine = 0;
    while (getline(&szLine, &cbLine, fp.get()) >= 0) {
        std::string_view line(szLine);
        if (!ProcILineRunsProgram(line, szName) || line.find(grepPlain) != std::string_view::npos ||
            line.find(grepQuoted) != std::string_view::npos) {
            continue;
        }
        if (cFound < cPid) {
            rgPid[cFound] = static_cast<int>(strtol(szLine, nullptr, 10));
        }
        ++cFound;
    }
    free(szLine);
    return cFound;
}
