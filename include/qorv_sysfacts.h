// System facts: byte order, alignment and platform of a system root, the
// patch file list, kernel flags, the junior-model test, serial numbers,
// memory figures and the updater's notice line. Each is one read-only query
// over one file or one fixed table; none keeps state.
#pragma once

// Byte-order codes of QORVSystemEndianGet.
enum : int {
    QORV_ENDIAN_BIG = 1,
    QORV_ENDIAN_LITTLE = 2,
};

// Facts kept by a system root (the installed system, or an old one kept
// for a migration).
#define QORV_SYSTEM_ENDIAN_FILE "%s/.system_info/endian"
#define QORV_SYSTEM_ALIGNMENT_FILE "%s/.system_info/pgsql_alignment"
#define QORV_PGSQL_CONTROLDATA "/usr/qorv/pgsql/bin/pg_controldata"

// The appliance kernel's files.
#define SZF_SYS_HAS_DYN_MODULE "/proc/sys/kernel/qorv_dyn_module"
#define SZF_SYS_HW_VERSION "/proc/sys/kernel/qorv_hw_version"
#define SZF_SYS_SERIAL "/proc/sys/kernel/qorv_serial"
#define SZF_SYS_CUSTOM_SERIAL "/proc/sys/kernel/qorv_custom_serial"

// The patch files kept for a later system migration: four names of 64
// bytes each ("zImage", "rd.bin", "updater", "VERSION").
enum : int {
    QORV_PATCH_FILE_COUNT = 4,
    QORV_PATCH_FILE_NAME_SIZE = 64,
    QORV_PATCH_FILE_LIST_SIZE = QORV_PATCH_FILE_COUNT * QORV_PATCH_FILE_NAME_SIZE,
};

// Kinds of QORVExternalGetSerialNumber.
enum : int {
    QORV_SERIAL = 0,
    QORV_SERIAL_CUSTOM = 1,
};

// Memory figures of the kernel, in KiB.
struct QORVMEMINFO {
    unsigned long MemTotal;
    unsigned long MemFree;
    unsigned long Buffers;
    unsigned long Cached;
};

// Byte order of a system root's platform (1 big, 2 little, -1 unknown):
// from the root's "endian" file, else from the platform name's prefix;
// with neither, the running system (little-endian).
int QORVSystemEndianGet(const char *szRoot, const char *szPlatform);
// Database alignment (4 or 8, or the number the system reports; -1 unknown):
// with neither argument from pg_controldata of the running system, with a
// root from its "pgsql_alignment" file, else from the platform name.
int QORVSystemMaxAlignGet(const char *szRoot, const char *szPlatform);
// The platform name: the text between the first and the second '_' of
// "unique" in the info file szInfoFile. 0, or -1.
int QORVSystemPlatformGet(const char *szInfoFile, char *szBuf, int cbBuf);
// The patch file list (QORV_PATCH_FILE_LIST_SIZE bytes) into szBuf and 4
// into *pnCount. 0, or -1.
int QORVSystemPatchFileGet(char *szBuf, int cbBuf, int *pnCount);
// 1 when the kernel reports dynamic modules (a boot-partition layout).
int QORVManUtilIsUsbBoot();
// 1 for a junior (or SDK debug) model, which uses the small flash layout.
int QORVManUtilIsJuniorModel();
// The unit's serial number of a kind, cut at its first line feed. 0, or -1.
int QORVExternalGetSerialNumber(char *szSerial, int cbSize, int kind);
int QORVSerialNumberGet(char *szSerial, int cbSize);
int QORVCustomSerialNumberGet(char *szSerial, int cbSize);
// MemTotal, MemFree, Buffers and Cached of "/proc/meminfo". 0, or -1.
int QORVSystemMemInfoGet(QORVMEMINFO *pstMemInfo);

// Prints the notice line that comes before the updater's usage text.
void QORVSystemNoticePrint();
