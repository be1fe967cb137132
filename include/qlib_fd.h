// A descriptor that closes itself, so an early return cannot leak it. Every
// family uses it for the descriptors it opens.
#pragma once

#include <unistd.h>

struct FdGuard {
    int fd = -1;
    FdGuard() = default;
    explicit FdGuard(int fdOpen) : fd(fdOpen) {}
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;
    ~FdGuard()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
    // Closes now and reports the close's result (a failed close may lose data).
    int Close()
    {
        int ret = fd >= 0 ? close(fd) : 0;
        fd = -1;
        return ret;
    }
};
