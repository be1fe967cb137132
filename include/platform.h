// The platform layer: the one place that reaches the appliance kernel's own
// interfaces (MTD and vendor device requests, the appliance system calls).
//
// On a real device node or a kernel that has the call, each operation is the
// plain kernel call. On a stand-in (a regular file in place of a device
// under "/dev/", or a system call the running kernel lacks) it answers
// from an emulation whose state lives below PLAT_EMU_ROOT, so the callers'
// logic runs unchanged. Results follow the kernel's: -1 with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// State of the emulation: "<root><device path>/..." per stand-in device,
// "<root>/syscall/<number>" per emulated system call.
#define PLAT_EMU_ROOT "/run/qorvemu"

// Appliance system calls.
enum : long {
    PLAT_SYS_COPY_TIMES = 402,
    PLAT_SYS_EA_UPGRADE = 403,
    PLAT_SYS_MTD_BUFFER = 405,
    PLAT_SYS_SHARE_PREPARE = 413,
};

// The appliance kernel's own MTD requests (magic 'M'): move or resize the
// partition of the device ({start, size}, 8 bytes), and rewrite the entry of
// that name in the FIS directory on the device ({name[16], flash base, size,
// data length}, 28 bytes).
enum : unsigned long {
    PLAT_MTD_SET_PARTITION = 0x40084D16UL,
    PLAT_MTD_SET_FIS_ENTRY = 0x401C4D17UL,
};

// The appliance md driver's own requests on an md device: the array status
// (an int: 0 normal, 1 degraded, 2 crashed) and the sync status (three
// 64-bit words: activity, done, total).
enum : unsigned long {
    PLAT_MD_ARRAY_STATUS = 0x80040961UL,
    PLAT_MD_SYNC_STATUS = 0x80180960UL,
};

int PLATIoctl(int fd, unsigned long request, void *arg);
ssize_t PLATRead(int fd, void *buf, size_t cb);
ssize_t PLATWrite(int fd, const void *buf, size_t cb);
// fstat(2); a stand-in md array reads as the block device it stands for
// (major 9 and its number, or the "mdp" major for "/dev/md_dN").
int PLATFstat(int fd, struct stat *pst);
long PLATSyscall(long number, long arg1 = 0, long arg2 = 0, long arg3 = 0);
// Mounts a block device at a folder, as mount(2). A stand-in image file at
// a "/dev/" path is mounted through a loop device of its own that goes away
// with the mount; while another mount holds the image it answers EBUSY.
int PLATMount(const char *szDevice, const char *szTarget, const char *szType, unsigned long flags, const void *data);
// Whether the file system mounted at szTarget is that of szDevice (a stand-in
// image file: mounted through PLATMount's loop device over that file). 1
// yes, 0 no (nothing mounted there, or another device), -1 with errno.
int PLATMountedFrom(const char *szTarget, const char *szDevice);

// Opens a kernel file for reading (O_RDONLY with flags such as O_CLOEXEC).
// A kernel file this machine's kernel cannot show is answered from the
// emulation: the bonding driver's status "/proc/net/bonding/<bond>". The
// mount table "/proc/mounts" also lists the emulated mounts of stand-in
// mount tools (eCryptfs).
int PLATOpenKernelFile(const char *szPath, int flags);
// Opens a device node as open(2); a stand-in answers the faults armed for
// "open" (ENOMEDIUM: a card reader without a card).
int PLATOpenDevice(const char *szPath, int flags);
// Sets the kernel's time zone, as settimeofday() without a time does. Where
// the clock is this machine's and not the appliance's (the emulation's
// "<root>/clock" folder exists), the zone is kept there instead.
int PLATSetTimeZone(int minutesWest, int dstTime);

// The appliance kernel's SMB attributes of a file: bits of its stat word
// that the file-control requests below set or clear on a descriptor.
enum : int {
    PLAT_SMB_ARCHIVE = 0x2,
    PLAT_SMB_HIDDEN = 0x4,
    PLAT_SMB_SYSTEM = 0x8,
};
enum : int {
    PLAT_F_CLRSMB_ARCHIVE = 0x201,
    PLAT_F_SETSMB_ARCHIVE = 0x202,
    PLAT_F_SETSMB_HIDDEN = 0x203,
    PLAT_F_SETSMB_SYSTEM = 0x204,
};
// fcntl(fd, request) of an SMB attribute request. Where the kernel does not
// know the request (EINVAL), the bits are kept per file (device and inode)
// in "<emu root>/smbattr/".
int PLATFcntlSmbAttr(int fd, int request);
// The SMB attribute bits of a file (links not followed), or -1 when it
// cannot be examined.
int PLATSmbAttrGet(const char *szPath);

// The further time stamp the appliance kernel keeps in a file's stat word,
// read from the stat record a caller already has; 0 or -1 mean none. On
// this machine's kernel the emulation keeps it per file (device and inode)
// in "<emu root>/furthertime/", where system call 402 on a kernel without
// it stores it.
long PLATFurtherTimeOfStat(const struct stat *pst);
// The SMB attribute bits of the file with this stat record.
int PLATSmbAttrOfStat(const struct stat *pst);
// statfs(2) and fstatfs(2). A folder listed in "<emu root>/fsmagic" (lines
// "<mount point> <magic>") answers that magic for itself and everything
// below it: this machine's kernel mounts no FAT, so a test marks a mount.
struct statfs;
int PLATStatfs(const char *szPath, struct statfs *pst);
int PLATFstatfs(int fd, struct statfs *pst);
