// Shared by the boot-device operations: their log lines, the install flag
// and the copy that replaces a file through a temporary one.
#pragma once

#include <syslog.h>

#include <string>
#include <vector>

#include "updater_log.h"

// Lines of the image operations carry the updater's tag (UPDT_MAIN_LOG);
// those of the device lock the lock's own name in another shape,
// "boot_lock(<line>): ", which log readers and the lock's tests look for.
#define BOOT_LOCK_LOG(fmt, ...) syslog(LOG_ERR, "%s(%d): " fmt, "boot_lock", __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// Results of BootInstallFlagWrite.
enum : int {
    BOOT_FLAG_WRITTEN = 0,
    BOOT_FLAG_OPEN_FAILED = 1,
    BOOT_FLAG_WRITE_FAILED = 2,
};
// Writes the one character chValue ('1' or '0') to the kernel's install flag.
int BootInstallFlagWrite(char chValue);

// Copies szSrc to szDst through a temporary file in szDst's folder, synced
// and renamed into place, so szDst holds either its old bytes or all the new
// ones, never a mix. The new file keeps szDst's old permissions, or takes
// szSrc's. 0, or -1 with errno.
int BootCopyReplace(const std::string &szSrc, const std::string &szDst);
// Copies szSrc over szDst in place: truncated, written, synced. Only for a
// partition without room beside the old file, and only where a saved copy
// can put szDst back should the copy stop half-way. 0, or -1 with errno.
int BootCopyInPlace(const std::string &szSrc, const std::string &szDst);
// Copies szSrc over szDst through a temporary file beside it; when the
// partition has no room for that and szSaved can put szDst back as it is
// now (BootCovers), in place. 0, or -1 with errno.
int BootCopyOver(const std::string &szSrc, const std::string &szDst, const std::string &szSaved);
// Whether szSaved can put szInstalled back as it is now: both hold the same
// bytes, or neither exists (the restore then removes what was put there).
bool BootCovers(const std::string &szSaved, const std::string &szInstalled);
// Whether the two files hold the same bytes (false when either is unreadable).
bool BootSameContent(const std::string &szA, const std::string &szB);
// The disk space a file takes (st_blocks x 512), or -1 with errno.
long long BootDiskSpace(const std::string &szPath);

// Removes from szFolder the temporary files a run cut off between writing
// one and renaming it left there: ".<name>.<pid>.<n>" of the files the
// boot table and the manifest name, regular files only (links stay). Each
// removal is logged.
void BootRemoveStaleTemps(const std::string &szFolder);

// What a backup saves and a restore puts back, in the order of the
// installation: the image of every row to be replaced, then the
// partition's manifest, which the installation replaces last.
struct BootSavedFile {
    const char *szFile;
    bool fMandatory; // the partition must have it
};
std::vector<BootSavedFile> BootSavedFiles();
