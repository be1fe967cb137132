// What the emulation tests of this folder share: a descriptor on a stand-in
// device that closes with its scope, and the stand-in flash's erase block.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

struct Fd {
    int fd;
    Fd(const std::string &path, int flags) : fd(open(path.c_str(), flags)) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
};

inline constexpr unsigned kErase = 4096;
