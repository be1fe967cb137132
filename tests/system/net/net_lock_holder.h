// Another process holding lock files while the holder lives, for the tests
// of readers and writers that must wait for them.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "qlib_lock.h"

namespace nettest
{

class LockHolder
{
  public:
    explicit LockHolder(uint32_t uLock)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            char c = QLIBCFileLock(uLock, 0) == 0 ? 'y' : 'n';
            if (write(fds[1], &c, 1) == 1) {
                pause();
            }
            _exit(0);
        }
        close(fds[1]);
        char c = 'n';
        held_ = pid_ > 0 && read(fds[0], &c, 1) == 1 && c == 'y';
        close(fds[0]);
    }
    ~LockHolder()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    bool Held() const { return held_; }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
};

} // namespace nettest
