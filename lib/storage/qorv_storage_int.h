// What the disk and file-system families share inside: the mount-table
// guard, copying a result into a caller's buffer, and running a
// tool with an argument vector to read what it prints.
#pragma once

#include <mntent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "qlib_fd.h"

namespace storage
{

// "/proc/mounts" opened with the standard mount-table reader.
struct MountTable {
    FILE *fp;
    MountTable() : fp(setmntent("/proc/mounts", "r")) {}
    MountTable(const MountTable &) = delete;
    MountTable &operator=(const MountTable &) = delete;
    ~MountTable()
    {
        if (fp) {
            endmntent(fp);
        }
    }
};

// The text after the last '/' of a path.
const char *LastComponent(const char *szPath);
// The path without a leading "/dev/".
const char *WithoutDev(const char *szPath);
// Copies text and its NUL into the caller's buffer; -1 with 0x0100 when it
// does not fit (nothing written), 0 otherwise.
int CopyOut(const std::string &text, char *szBuf, size_t cbBuf);

// Runs argv[0] with the vector (no shell): standard input and error on
// "/dev/null", standard output read back, lock files closed, in "/" with only
// PATH in the environment. Returns the exit code (255 when the program could
// not be started), or -1 when it could not be run or was ended by a signal.
int RunRead(const std::vector<std::string> &argv, std::string &output);

} // namespace storage
