// Shared pieces of the stand-in emulation: which descriptors are stand-ins,
// where their state lives, and the faults a test arms in that state.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <string>

namespace plat
{

// The failure of an emulated system call: errno set, -1 returned, as the
// kernel's own call would.
inline int Fail(int err)
{
    errno = err;
    return -1;
}

// The major number of the kernel's loop devices, through which a stand-in
// image is mounted.
constexpr unsigned kLoopMajor = 7;

// The "/dev/..." path of the regular file behind fd, or "" for anything that
// is not a stand-in (a real device node, a pipe, a file elsewhere). With
// pst, a stand-in's fstat() is given back too.
std::string StandInPath(int fd, struct stat *pst = nullptr);

// The folder holding the emulation state of one stand-in device.
std::string StateDir(const std::string &szDevPath);

// Counts one more operation `op` on the state folder and returns the errno
// armed for this occurrence in its "faults" file (0 when none). A line of
// that file reads "<op> <nth|*> <errno>".
int NextFault(const std::string &szStateDir, const char *op);

// Small readers and writers of state files; missing files give the default.
unsigned long long ReadNumber(const std::string &szPath, unsigned long long defValue);
std::string ReadText(const std::string &szPath);
// A state file that is asked on every emulated call (faults, lock map,
// erase size, the flash layout): read once and kept while nothing changes
// in its folder (inotify tells, whichever process made the change), so a
// chunk costs no lookup of files that are mostly absent. "" when missing.
std::string StateText(const std::string &szPath);
unsigned long long StateNumber(const std::string &szPath, unsigned long long defValue);
// Grows whenever kept state files may have changed, as of the last
// StateText(); what is built from them (the flash layout's windows) is kept
// while it stays the same. Without inotify nothing is kept: it grows at
// every StateText().
unsigned long long StateGeneration();
bool WriteText(const std::string &szPath, const std::string &text);
bool AppendLine(const std::string &szPath, const std::string &line);

// Stand-ins emulated as MTD flash: "/dev/mtd<N>".
bool IsMtdPath(const std::string &szDevPath);
int MtdIoctl(int fd, const std::string &szDevPath, unsigned long request, void *arg);
ssize_t MtdRead(int fd, const std::string &szDevPath, void *buf, size_t cb);
ssize_t MtdWrite(int fd, const std::string &szDevPath, const struct stat &st, const void *buf, size_t cb);
// The erase size of an MTD stand-in and whether any erase block of a range
// is locked.
unsigned MtdEraseSize(const std::string &szDevPath);
bool MtdRangeLocked(int fd, const std::string &szDevPath, unsigned long long off, unsigned long long cb);

// The flash chip behind the MTD stand-ins that are its partitions (state in
// "<root>/flash/layout"): the appliance kernel's partition-size and
// FIS-entry requests, and the sharing of bytes between partitions whose
// windows overlap while one is being moved.
int FlashSetPartition(const std::string &szDevPath, const void *arg);
int FlashSetFisEntry(int fd, const std::string &szDevPath, const void *arg);
// Repeats bytes just written at `off` of the device (erased bytes when
// `data` is null) into every other partition that covers the same place.
void FlashMirror(const std::string &szDevPath, unsigned long long off, const void *data, size_t cb);

} // namespace plat
