// Extended attributes of the files on the data volumes: every entry of a
// folder DIR keeps its streams, its Mac resource fork and a few per-share
// service files in the hidden folder DIR/@eaDir; Mac clients on FAT and
// NTFS volumes write the companion file DIR/._NAME instead.
//
// The path builders write into the caller's buffer and return 0, or -1
// after setting the error record. Nothing here takes a lock.
#pragma once

#include <dirent.h>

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
