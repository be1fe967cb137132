// Shared pieces of the stand-in emulation: which descriptors are stand-ins,
// where their state lives, and the faults a test arms in that state.
#pragma once

#include <sys/types.h>

#include <string>

namespace plat {

// The "/dev/..." path of the regular file behind fd, or "" for anything that
// is not a stand-in (a real device node, a pipe, a file elsewhere).
std::string StandInPath(int fd);

// The folder holding the emulation state of one stand-in device.
std::string StateDir(const std::string &szDevPath);

// Counts one more operation `op` on the state folder and returns the errno
// armed for this occurrence in its "faults" file (0 when none). A line of
// that file reads "<op> <nth|*> <errno>".
int NextFault(const std::string &szStateDir, const char *op);

// Small readers and writers of state files; missing files give the default.
unsigned long long ReadNumber(const std::string &szPath, unsigned long long defValue);
std::string ReadText(const std::string &szPath);
bool WriteText(const std::string &szPath, const std::string &text);
bool AppendLine(const std::string &szPath, const std::string &line);

// Stand-ins emulated as MTD flash: "/dev/mtd<N>".
bool IsMtdPath(const std::string &szDevPath);
int MtdIoctl(int fd, const std::string &szDevPath, unsigned long request, void *arg);
ssize_t MtdRead(int fd, const std::string &szDevPath, void *buf, size_t cb);
ssize_t MtdWrite(int fd, const std::string &szDevPath, const void *buf, size_t cb);

}  // namespace plat
