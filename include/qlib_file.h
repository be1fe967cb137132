// Configuration files of the appliance: key=value info files, [section]
// files and line files, plus the small file primitives they share.
//
// Every writer that changes an existing file copies it into a temporary
// file "<file>.XXXXXX" beside it, syncs that to disk, gives it the old
// owner and mode and renames it over the file, so a reader sees either the
// whole old or the whole new file. The writers take no lock: callers that
// share a file with other processes hold its lock file (qlib_lock.h).
//
// In a folder others may write ("/tmp", a share, a folder of another user,
// or one below a folder whose name they can replace) a file is used only
// when it is a regular file of root's own (or this process's user's) with
// one link, opened without following a link. Readers refuse anything else
// there with a log line and the open failure code (0x0900); writers that
// create a missing file put a new file of their own in its place, through
// the temporary file and rename(), and never read or append to what was
// planted. A path that runs through a link others could have put there is
// refused. In folders only root may write nothing changes: a link there is
// root's own and is followed.
#pragma once

#include <cstdio>

#include "qlib_szhash.h"
#include "qlib_szlist.h"

// Line formats of the writers: two "%s", the key and the value.
#define QLIB_KV_FORMAT "%s=%s\n"
#define QLIB_INFO_FORMAT "%s=\"%s\"\n"

// QLIBCFileGetKeyValue: take the last matching line that has a value.
#define QLIB_KV_LAST 0x1

// Key=value files.
int QLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szBuf, int cbBuf, int flags);
int QLIBCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szValue, int nDefault);
int QLIBCFileGetPair(const char *szFile, PQLIBSZHASH *ppsh);
int QLIBCFileGetKeys(const char *szFile, PQLIBSZLIST pslKeys, PQLIBSZHASH *ppsh, const char *szSep);
int QLIBCFileLineKeyMatch(char *szLine, const char *szKey);
int QLIBCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue, const char *szFormat);
int QLIBCFileRemoveKey(const char *szFile, const char *szKey);
int QLIBCFileSetKeys(const char *szFile, PQLIBSZHASH pshSet, PQLIBSZHASH pshDrop, const char *szFormat);
int QLIBCFileCheckFormat(const char *szFormat);

// File primitives.
int QLIBCFileExist(const char *szPath);
int QLIBCFileCheckDir(const char *szPath);
int QLIBCFileTouch(const char *szPath);
FILE *QLIBCFileTempfileOpen(char *szTemplate);
int QLIBCFileTmpName(const char *szPrefix, char *szBuf, int cbBuf);
int QLIBCFileRemove(const char *szPath);
int QLIBCFileRename(const char *szOld, const char *szNew);
int QLIBCFileUnlink(const char *szPath);

// Section files.
int QLIBCFileEnumSection(const char *szFile, PQLIBSZLIST *ppsl);
int QLIBCFileGetSection(const char *szFile, const char *szSection, PQLIBSZHASH *ppsh);
int QLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey, char *szValue, int cbValue);
int QLIBCFileAddSection(const char *szFile, const char *szSection, PQLIBSZHASH psh, const char *szFormat);
int QLIBCFileModifySection(const char *szFile, const char *szSection, const char *szNewName, PQLIBSZHASH psh, int flags,
                           const char *szFormat);
int QLIBCFileSetSection(const char *szFile, const char *szSection, const char *szNewName, PQLIBSZHASH psh,
                        const char *szFormat);
int QLIBCFileRemoveSection(const char *szFile, const char *szSection);
int QLIBCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey, const char *szValue,
                             const char *szFormat);
int QLIBCFileIsSectionLine(const char *szLine, int cbLine);
int QLIBCFileMatchSection(const char *szLine, int cbLine, const char *szSection);
int QLIBCSzHashToFile(FILE *fp, const char *szSection, PQLIBSZHASH psh, const char *szFormat);

// QLIBCFileModifySection: write the new section in place of the old one.
#define QLIB_SECTION_REPLACE 0x1

// Line matching flags of the line functions and the folder listing.
enum : int {
    QLIB_LINE_LAST = 0x1,     // take the last matching line, not the first
    QLIB_LINE_BEGIN = 0x2,    // the line begins with the pattern
    QLIB_LINE_END = 0x4,      // the line ends with the pattern (before its line feed)
    QLIB_DIR_FOLDERS = 0x40,  // QLIBCFileEnumDir: list folders
    QLIB_DIR_FILES = 0x80,    // QLIBCFileEnumDir: list regular files
    QLIB_LINE_AFTER = 0x200,  // QLIBCFileAddLine: after the line, or at the end
    QLIB_LINE_NOCASE = 0x400, // compare upper-cased in UTF-8
};

// Line files and folder listing.
int QLIBCFileLineMatch(const char *szLine, const char *szPattern, int flags);
int QLIBCFileGetLine(const char *szFile, const char *szPattern, char *szBuf, int cbBuf, int flags);
int QLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szNewLine, int flags);
int QLIBCFileAddLine(const char *szFile, const char *szPattern, const char *szLine, int flags);
int QLIBCFileRemoveLine(const char *szFile, const char *szLine);
int QLIBCFileReplaceSubStr(const char *szFile, const char *szOld, const char *szNew);
int QLIBCFileReadLines(const char *szFile, PQLIBSZLIST *ppsl);
int QLIBCFileEnumDir(const char *szDir, const char *szPattern, PQLIBSZLIST *ppsl, int flags);
