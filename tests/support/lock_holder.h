// Lock files held or probed by other processes, for the lock tests.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "qlib_lock.h"

namespace locktest
{

// A child process that takes a lock argument with QLIBCFileLock and holds
// it until Release() (or the end of the holder), or for holdUs only.
class Holder
{
  public:
    explicit Holder(uint32_t uLock, long holdUs = -1)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            char c = QLIBCFileLock(uLock, 0) == 0 ? 'y' : 'n';
            if (write(fromChild[1], &c, 1) != 1) {
                _exit(2);
            }
            if (holdUs >= 0) {
                usleep(static_cast<useconds_t>(holdUs));
            } else {
                read(toChild[0], &c, 1); // until the parent closes its end
            }
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        fdRelease_ = toChild[1];
        char c = 'n';
        held_ = read(fromChild[0], &c, 1) == 1 && c == 'y';
        close(fromChild[0]);
    }
    ~Holder() { Release(); }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    bool Held() const { return held_; }
    void Release()
    {
        if (fdRelease_ >= 0) {
            close(fdRelease_);
            fdRelease_ = -1;
            int status;
            waitpid(pid_, &status, 0);
        }
    }

  private:
    pid_t pid_ = -1;
    int fdRelease_ = -1;
    bool held_ = false;
};

// Whether another process could take the lock file now with flock
// operation op (LOCK_SH or LOCK_EX), without waiting.
inline bool OtherCanTake(const char *szPath, int op)
{
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(szPath, O_RDONLY);
        _exit(fd >= 0 && flock(fd, op | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace locktest
