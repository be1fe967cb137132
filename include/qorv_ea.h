// Extended attributes of the files on the data volumes: every entry of a
// folder DIR keeps its streams, its Mac resource fork and a few per-share
// service files in the hidden folder DIR/@eaDir; Mac clients on FAT and
// NTFS volumes write the companion file DIR/._NAME instead.
//
// The path builders write into the caller's buffer and return 0, or -1
// after setting the error record. Nothing here takes a lock.
#pragma once

#include <dirent.h>

#include <cstdint>

#include "qlib_szlist.h"

// Names inside an EA folder.
#define QORV_EA_DIR "@eaDir"
#define QORV_EA_STREAM "QorvEAStream"
#define QORV_EA_RESOURCE "QorvResource"

// A last component longer than this is folded to exactly this many bytes in
// the stream file names, so that NAME'@ and a 12-byte stream name fit 255.
enum : int { QORV_EA_FOLD_LEN = 242 };

// Error code of a path or name too long for the builders.
enum : int { ERR_NAME_TOO_LONG = 0xC300 };

// Mode 0: DIR/@eaDir/NAME (the per-entry folder); any other: DIR/@eaDir.
int QORVEADirPath(int mode, const char *szPath, char *szBuf, int cbBuf);
// Mode 1: DIR/@eaDir/NAME'@STREAM (NAME folded); mode 0:
// DIR/@eaDir/NAME/STREAM; any other: DIR/@eaDir/STREAM.
int EAPath(int mode, const char *szPath, const char *szStream, char *szBuf, int cbBuf);
// DIR/._NAME. A result that does not fit the buffer is refused with 0xC300.
int QORVEAADPath(const char *szPath, char *szBuf, int cbBuf);

// 1 when the name (or the last component of a path beginning with '/') is
// one of the hidden working folders, ignoring ASCII case; 0 when not; -1
// for a null name or a failed allocation.
int QORVEAIsHiddenDir(const char *szName);
// As QORVEAIsHiddenDir for names beginning with '.' or '@'; 0 for others.
int QORVEAIsHiddenName(const char *szName);
// Appends "@eaDir", "@tmp" and ".QuorvaneWorkingDirectory" to the list.
int QORVEAHiddenDirListGet(PQLIBSZLIST *ppsl);

// Creates the EA folder szDir (DIR/@eaDir) with bWithParent 0, or the
// per-entry folder DIR/@eaDir/NAME together with its EA folder: mode 0777
// as root, and the ACL tool on a new EA folder. 0 also when it exists.
int QORVEAMkdir(int bWithParent, char *szDir);
// Runs the ACL tool's "-set-eadir-acl" on the folder; its exit status is
// not looked at. 0, or -1 for a null path.
int EASetEADirAcl(const char *szDir);
// Removes the EA folder holding szPath (a stream file or per-entry folder
// inside it) when nothing but ".cover" is left in it. 0 when removed.
int EARemoveEADir(const char *szPath);
// Sets the SMB archive attribute of the file: the request's result, or -1.
int EASetArchiveBit(const char *szPath);
// The next entry name other than "." and ".." in a process-wide static
// buffer overwritten by the next call; null at the end.
char *EAReadDirName(DIR *pDir);

// The system's tools that keep the media index and the access control
// lists of the volumes; both take one option and absolute paths.
#define QORV_INDEX_TOOL "/usr/qorv/bin/qorvindex"
#define QORV_ACL_TOOL "/usr/qorv/bin/qorvacltool"

// The stream file DIR/@eaDir/NAME'@QorvEAStream: an AppleDouble file whose
// Finder-info entry holds an "ATTR" table of named attributes and their
// values, all numbers big-endian. Held in memory in host order.
struct QORVEASHEADER {
    uint32_t magic;           // 0x00051607
    uint32_t version;         // 0x00020000
    char filler[16];          // "Mac OS X        "
    uint16_t nDesc;           // 2
    uint32_t id1, off1, len1; // Finder info at 50, to the end of the data
    uint32_t id2, off2, len2; // the empty resource fork at the end
    uint8_t finderInfo[32];
    uint16_t pad;
    uint32_t attrMagic; // "ATTR"
    uint32_t debugTag;
    uint32_t totalSize;  // dataStart + dataLength
    uint32_t dataStart;  // 120 + the sizes of all entries
    uint32_t dataLength; // the values' lengths added up
    uint8_t reserved[12];
    uint16_t flags;
    uint16_t nAttr;
};

// One attribute of the table.
struct QORVEASENTRY {
    uint32_t offValue; // file offset of the value
    uint32_t cbValue;
    uint16_t flags;
    uint8_t cbName; // with the NUL
    char *szName;   // owned by the table
};

// Lock states of a handle.
enum : int { QORV_EAS_RDLOCK = 0, QORV_EAS_WRLOCK = 1, QORV_EAS_UNLOCK = 2 };
// Flags of QORVEASWrite.
enum : int { QORV_EAS_REPLACE = 1, QORV_EAS_MUST_EXIST = 2 };
enum : uint32_t {
    QORV_EAS_MAGIC = 0x00051607,
    QORV_EAS_VERSION = 0x00020000,
    QORV_EAS_ATTR_MAGIC = 0x41545452,
    QORV_EAS_HEADER_SIZE = 120,
};

struct QORVEAS {
    QORVEASHEADER hdr;
    QORVEASENTRY *pEntries;
    int fd;        // the caller's; never closed here
    int cEntries;  // capacity of the table
    int lockState; // QORV_EAS_*LOCK
};
typedef QORVEAS *PQORVEAS;

// A handle on the open stream file fd with the record lock taken (no wait)
// and the table read; an empty file gets a new header in memory. A file
// whose table, data area or values do not fit its size is refused (0x4000)
// and never rewritten. Null on failure.
PQORVEAS QORVEASOpen(int fd, int lockType);
int QORVEASClose(PQORVEAS pEas);
int QORVEASLockSet(PQORVEAS pEas, int lockType);
// Index of the attribute, the last of equal names; -1 (0x2000) when absent.
int QORVEASSearch(PQORVEAS pEas, const char *szName);
// Writes cbValue bytes at uOffset of the attribute's value (created or
// grown) and the whole file back, synced; cbValue or -1. Names of 255
// bytes or more do not fit the table (0xC300).
int QORVEASWrite(PQORVEAS pEas, const char *szName, const void *pValue, uint32_t cbValue, uint32_t uOffset, int flags);
int QORVEASWriteHeader(PQORVEAS pEas);
// Moves attribute idx to the end of the table and the data area (or drops
// it), reading the data area in its new order into pBuf.
int QORVEASUpdateEntry(PQORVEAS pEas, int idx, void *pBuf, uint32_t cbBuf, int bDelete);
int QORVEASAllocEntry(PQORVEAS pEas, int n);
int QORVEASFlush(PQORVEAS pEas);

// 0 when the companion "._NAME" is an AppleDouble file of an existing NAME;
// -1 bad argument, -2 not a "._" name, -3 no AppleDouble file, -4 no NAME.
int QORVEACheckADFile(const char *szPath);
// Brings one stream of an entry from the older layouts into the current
// one: 0 converted, 1 already current, 2 nothing to convert, -1 failure.
int QORVEAUpgrade(const char *szPath, const char *szStream);

// Streams follow their entry when it is copied, moved, renamed or removed.
// File-system codes are those of QORVGetFSType (-1: look it up); FAT (1)
// and NTFS or FUSE (4) volumes keep a file's streams in its "._" companion.
// Index options: {file index, media indexer}, null meaning both.

// One descriptor of an AppleDouble file: entry id, offset, length.
struct QORVADDESC {
    uint32_t id;
    uint32_t offset;
    uint32_t length;
};
enum : uint32_t {
    QORV_AD_MAGIC = 0x00051607,
    QORV_AD_VERSION1 = 0x00010000,
    QORV_AD_VERSION2 = 0x00020000,
    QORV_AD_ID_RESOURCE = 2,
    QORV_AD_ID_FINDER = 9,
    QORV_AD_HEADER_SIZE = 26,
    QORV_AD_FINDER_SIZE = 32,
};
// EACopyAdoubleV2 modes and failures.
enum : int {
    QORV_AD_EXPORT = 0, // resource-fork stream to companion file
    QORV_AD_IMPORT = 1, // companion file to resource-fork stream
    QORV_AD_COPY = 2,
    QORV_AD_CHECK_COPY = 3,
};
enum : int {
    QORV_AD_ERR_OPEN = -2,
    QORV_AD_ERR_RW = -5,
    QORV_AD_ERR_NOSPACE = -9,
    QORV_AD_ERR_IO = -13,
    QORV_AD_ERR_CHMOD = -14,
    QORV_AD_ERR_ICON = -32,
    QORV_AD_ERR_FATCHAR = -33,
};
// QORVEAIndex modes.
enum : int {
    QORV_EA_INDEX_ADD = 1,
    QORV_EA_INDEX_DEL = 2,
    QORV_EA_INDEX_ADD_DIR = 3,
    QORV_EA_INDEX_RENAME = 4,
    QORV_EA_INDEX_DEL_DIR = 7,
};

// Carries the streams of szSrc to szDst (bMove: and removes the source's
// once carried). 0 also when a name was too long for a companion file; -1;
// or the result of the source's stream upgrade.
int QORVEACopy(const char *szSrc, const char *szDst, int bMove, int bKeepEADir, int iSrcType, int iDstType,
               int bFileIndex, int bMediaIndex);
// Converts between a resource-fork stream and a companion file (modes
// above); 0 done or nothing to do, or a QORV_AD_ERR_* or -1.
int EACopyAdoubleV2(const char *szSrc, const char *szDst, int mode);
// Mode 0: the per-entry folder of szPath, emptied; 1: its EA folder, kept.
// Its path into szBuf, the folder made when missing. 0 or -1.
int EACopyPrepareDir(int mode, const char *szPath, char *szBuf, int cbBuf);
// Writes the Finder-info and resource-fork descriptors of a two-descriptor
// file at the current offset of fd; the resource fork's length out. 0, -5,
// -9 or -13.
int EACopyAdoubleEntryWrite(int fd, const QORVADDESC *pDescs, int cDescs, uint32_t *pcbResource);
int QORVEARemove(const char *szPath, int iFSType, const int *pIndexOpt);
// Mode 0: the per-entry folder; 1: the stream files. 0 or -1.
int EARemoveStreams(int mode, const char *szPath);
// QORVEARemove without notices, keeping the resource-fork stream (which
// makes the stream step report failure).
int QORVEARemoveKeepResource(const char *szPath, int iFSType);
// 0, or the sum of the failed steps' results.
int QORVEARename(const char *szOld, const char *szNew, int iFSType, const int *pIndexOpt);
// Mode 0: the per-entry folder; 1: the stream szStream. 0 or -1.
int EARenameStream(int mode, const char *szOld, const char *szNew, const char *szStream);
// Tells the media indexer, from a detached grandchild, about a change.
void QORVEAIndex(const char *szPath, const char *szOldPath, int mode);
