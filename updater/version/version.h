// Version records of the installed system and of a patch, and the analysis
// that decides, before anything is written, whether the patch fits the
// system it is about to replace. Every failure leaves the exit code of the
// run and, where the user must act, a sentence in the message file.
#pragma once

#include <cstdint>

// Exit codes of the analysis (and of the "-d" disk check).
enum : int {
    UPDT_ERR_MOUNT_ROOT = 5,     // the disk's root partition could not be mounted
    UPDT_ERR_SYSTEM_VERSION = 6, // the installed version file lacks a key or holds a bad version
    UPDT_ERR_PATCH_VERSION = 7,  // the patch's "VERSION" is missing, unreadable or bad
    UPDT_ERR_SYSTEM_UNIQUE = 8,  // the installed model identifier could not be read
    UPDT_ERR_PATCH_UNIQUE = 9,   // the patch's model identifier could not be read
    UPDT_ERR_BUILD = 10,         // the patch's build is not newer than the installed one
    UPDT_ERR_MODEL = 12,         // the patch is for another model
    UPDT_ERR_MAJOR = 13,         // a major version below 2
    UPDT_ERR_SPACE = 16,         // the system partition or no data volume can hold it
    UPDT_ERR_RELEASE_GATE = 20,  // an intermediate release must be installed first
};

// Where the system on the disk is mounted during a network installation.
#define UPDT_ROOT_MOUNT "/tmpRoot"
// The installed system's files, below a root folder ("%s/%s": the root "/"
// gives "//etc.defaults/VERSION").
#define UPDT_SYSTEM_INFO_FILE "etc.defaults/qorvinfo.conf"
#define UPDT_SYSTEM_VERSION_FILE "etc.defaults/VERSION"
// The patch's version file, in the patch folder.
#define UPDT_PATCH_VERSION_FILE "VERSION"

enum : int { UPDT_UNIQUE_SIZE = 33 };

// The installed system. version = major * 100 + minor % 100.
struct SystemVersionInfo {
    char szUnique[UPDT_UNIQUE_SIZE];
    int major;
    int minor;
    int version;
    int build;
    int phase;
};

// A patch: the same numbers as SystemVersionInfo with version and phase in
// the other order, and the room it needs (KiB): the extracted system payload
// and the extracted packages.
struct PatchVersionInfo {
    char szUnique[UPDT_UNIQUE_SIZE];
    int major;
    int minor;
    int phase;
    int build;
    int version;
    int64_t extractsize;
    int64_t packageextractsize;
};

// Reads the system installed below szRoot ("/" or UPDT_ROOT_MOUNT). 0, or -1
// with *pCode 8 (no model identifier) or 6; null arguments give -1 and no code.
int UPDTGetSystemVersion(const char *szRoot, SystemVersionInfo *pInfo, int *pCode);
// Reads "VERSION" of a patch folder. 0, or -1 with *pCode 9 (no model
// identifier) or 7; null arguments give -1 and no code.
int UPDTGetPatchVersion(const char *szFolder, PatchVersionInfo *pInfo, int *pCode);
// 0 when the patch may replace the installed system, else -1 with *pCode 13,
// 20 (release gates, skipped for a network installation) or 10. fEqualBuild
// lets a patch of the installed build pass.
int UPDTCompareVersion(const SystemVersionInfo *pSystem, const PatchVersionInfo *pPatch, int fNetworkInstall,
                       int fEqualBuild, int *pCode);
// 1 when the system partition holds an extracted payload of llExtractKiB
// with 10 MiB to spare, else 0.
int UPDTCheckSysPartitionSize(int64_t llExtractKiB);
// 1 when the system disk has one of the two system-partition layouts that
// can be resized, judged by the size of partition 1 in sectors.
int UPDTIsSysPartitionResizable(uint64_t ullPart1Sectors);
// The whole analysis of the patch in gszUpdaterPath against the running
// system; fills *pPatch for the payload step. 0, or the exit code (-1 for
// a null record).
int UPDTAnalyze(int fNetworkInstall, PatchVersionInfo *pPatch);

// Force-unmounts a path. The exit code of umount (0 on success).
int UPDTUmountForce(const char *szPath);
// Makes sure szDevice is mounted at szPath (created when missing). 0, or
// the non-zero exit code of the step that failed.
int UPDTMountRootPartition(const char *szDevice, const char *szPath);
