// What the storage families share inside: the mount-table guard, copying a
// result into a caller's buffer, running a tool with an argument vector to
// read what it prints, and reading the files other processes of the
// appliance keep in "/tmp".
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

// Files that root's processes keep in "/tmp" (the hot-plug tables, the
// tools' progress files, the layer and space files), where any user may
// plant a name first. Only a regular file of root's own with one link is
// believed; a link, a hard link or another user's file or folder at the
// name is refused with a log line and left as it stands.

// Opens such a file for reading: the stream, or null with errno (ENOENT
// when there is none; ELOOP, EPERM or EMLINK when it was refused).
FILE *OwnFileOpen(const char *szPath);
// Whether the file may be read by a reader that takes a path: 1 it is
// root's own, 0 there is none (errno ENOENT), -1 it was refused or cannot
// be looked at (errno). The sticky bit of "/tmp" keeps every other user
// from removing or renaming a file of root's, so what the reader then opens
// by the name is still root's file.
int OwnFileCheck(const char *szPath);

} // namespace storage
