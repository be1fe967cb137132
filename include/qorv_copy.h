// Copying and moving files and folder trees between volumes with all that
// the appliance attaches to a file: owner, times, the further time stamp,
// the SMB attribute bits, the ACL and the extended-attribute streams; and
// the rule that makes a name fit a FAT volume.
//
// The operations return 0 (also for a skipped or cancelled copy) or -1
// after setting the error record. Neither follows a symbolic link: a link
// planted at a destination is refused, never written through.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

// Error codes of the copies.
enum : int {
    ERR_COPY_DQUOT = 0x2400,     // quota exceeded
    ERR_COPY_IS_DIR = 0xA200,    // a folder where a file was expected
    ERR_COPY_FAT_SIZE = 0xA400,  // file too large for a FAT destination
    ERR_COPY_CANCELLED = 0xA600, // the caller asked the copy to stop
    ERR_COPY_NAME_LONG = 0xC300, // a name too long for the destination
};

// The most bytes of a file on a FAT volume, and the size above which the
// copy first checks the destination's free space.
enum : int64_t {
    QORV_COPY_FAT_LIMIT = 4294967296LL,
    QORV_COPY_SPACE_CHECK = 134217728LL,
};
enum : int { QORV_COPY_CHUNK = 1048576, QORV_COPY_PATH_MAX = 4096 };

// Owner of new files when the caller names none.
enum : uint32_t { QORV_COPY_DEFAULT_UID = 1024, QORV_COPY_DEFAULT_GID = 100 };

// The bytes of this step and the bytes copied so far; the result is ignored.
typedef int (*QORVCOPYPROGRESS)(int64_t cbStep, int64_t cbDone);
// A path and the error code of a failed step.
typedef int (*QORVCOPYERROR)(const char *szPath, int err);
// Non-zero asks the copy to stop.
typedef int (*QORVCOPYCANCEL)(void);
// On a name clash: the destination and a buffer for a new name; 0 retries
// with the name in the buffer.
typedef int (*QORVCOPYRENAME)(const char *szPath, char *szBuf, int cbBuf);

// The caller's options, zeroed and then set; a null block acts as a zeroed
// one. Callbacks are pointers, so the block is wider than fifteen 32-bit
// words on a 64-bit host; the order of the words is kept.
struct QORVCOPYOPTION {
    int iOverwrite;          // 0: keep an existing destination
    int blMove;              // move: rename, else copy and remove
    int blStopOnError;       // folder walk: stop at the first failing entry
    int blKeepOwner;         // 1: the source's owner, else uidOwner:gidOwner as root
    int blCopyACL;           // copy the ACL with the ACL tool
    int blEnforceACLInherit; // QORVCopyFileCopyAndFinish: inherit the folder's ACL
    int blClearArchiveBit;   // clear the source's archive bit after its copy
    QORVCOPYPROGRESS pfnProgress;
    QORVCOPYERROR pfnError;
    QORVCOPYCANCEL pfnCancel;
    QORVCOPYRENAME pfnRename;
    int blKeepEADir;    // handed to QORVEACopy
    uint32_t uidOwner;  // 0: 1024
    uint32_t gidOwner;  // 0: 100
    int blNoMediaIndex; // 1: no media-index notices
};
typedef QORVCOPYOPTION *PQORVCOPYOPTION;

// Copies or moves one regular file. iDstType is the QORVGetFSType code of
// the destination's folder, or -1 to look it up; blFileIndex asks for
// file-index requests. A copy that cannot carry every byte of the source
// fails (0x3B00) and a move then keeps its source.
int QORVCopyFileCopy(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt, int iDstType, int blFileIndex);
// QORVCopyFileCopy with the umask 0 around it, then the archive bit of the
// source and the ACL inheritance of the destination as the block asks.
int QORVCopyFileCopyAndFinish(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt);
// The data loop through one 1 MiB buffer: copies cbSize bytes. Fewer bytes
// than cbSize from the source fail (0x3B00).
int QORVCopyFileCopyFd(int fdSrc, int fdDst, int64_t cbSize, QORVCOPYPROGRESS pfnProgress, QORVCOPYCANCEL pfnCancel);
// Writes the whole buffer; cb, or -1 when a write fails.
ssize_t QORVCopyWriteAll(int fd, const void *pBuf, size_t cb);
// A descriptor of a regular file opened with the flags (O_NOFOLLOW added),
// its stat record in *pst; -1 (errno kept; 0x0900 when open failed). A file
// opened for writing must have one link (errno EMLINK otherwise): another
// name of it may lie where the copy's caller never meant to write.
int QORVCopyOpenAndCheckIsRegular(const char *szPath, int flags, mode_t mode, struct stat *pst);
// A name clash helper of the pfnRename form: "x (n).ext" for the first n
// from 1 to 98 whose path does not exist.
int QORVCopyPickFreeName(const char *szPath, char *szBuf, int cbBuf);

// Copies or moves a folder tree into szDst (merged into an existing one).
// A destination inside the source is refused (0x0D00). Without
// blStopOnError the walk goes past a failed entry but ends with -1
// (0x3B00); a move removes no source folder whose content was not all
// carried.
int QORVCopyFileCopyDirectory(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt);
int QORVCopyDirectoryRecurse(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt, int iSrcType,
                             int iDstType, int blFileIndex);
// The path with the FAT-reserved characters of its last component replaced
// by '-'. A result that does not fit the buffer fails (0xC300).
int QORVCopyStrReplaceFATReservedChar(const char *szPath, char *szBuf, int cbBuf);
