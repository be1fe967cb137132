// What the event-log family shares: the class table, opening a log under
// its flock, the header fields, the ring walk over a log's bytes, the
// record packer and the event-text cache.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qlib_fd.h"
#include "qlib_szhash.h"

// Default limits of an append: classes 1 and 2, and every other class.
enum : long {
    LOGI_LIMIT_SYSTEM = 131072,
    LOGI_LIMIT_OTHER = 65536,
    // The size each class gets in a freshly written settings file.
    LOGI_LIMIT_CONF_DEFAULT = 65536,
};

// Opening and locking a log: up to 10 retries one second apart.
enum : int { LOGI_RETRIES = 10 };

// Longest event-text path (without its NUL).
enum : size_t { LOGI_TEXT_PATH_MAX = 127 };

// One row of the class table.
struct LogIClass {
    const char *szFileKey;     // key of the file in QORV_LOG_CONF
    const char *szDefaultFile; // file when the key is absent
    const char *szSizeKey;     // key of the size limit
};
// The row of a class, or null for class 4 and classes outside 1 to 8.
const LogIClass *LogIClassGet(int iClass);
// The default limit of an append to a class.
long LogIClassDefaultLimit(int iClass);

// Sets the process's file-creation mask to 0 while it lives, so files are
// created with exactly the modes asked for, and gives the old one back.
struct LogIUmaskZero {
    LogIUmaskZero();
    ~LogIUmaskZero();
    LogIUmaskZero(const LogIUmaskZero &) = delete;
    LogIUmaskZero &operator=(const LogIUmaskZero &) = delete;
    mode_t old;
};

// Opens a log (open flags as given, mode 0600 when created, the mask 0 for
// the open) and takes its exclusive flock; both are retried as the log's
// writers and readers do. After locking it checks that the path still
// names the file it opened (the size change replaces a log by rename()) and
// starts again on the new file when it does not. 0 with the descriptor in
// *pFd and, when pst is given, the locked file's status in *pst, or -1
// (logged; errno of the last failure).
int LogIOpenLocked(const char *szPath, int flags, FdGuard *pFd, struct stat *pst = nullptr);

// A log held open between appends: every event of a process would
// otherwise open, check and close the same file. The descriptor is kept
// while the file's folder is watched (inotify) and no event names the log:
// a log replaced, renamed or removed by anyone (the size change included)
// is opened again. A truncated or resized log needs no new descriptor: the
// append reads its header and size under the lock every time.
struct LogIHeld {
    int fd = -1;
    bool blKept = false; // the process keeps fd: only the lock is released
    LogIHeld() = default;
    LogIHeld(const LogIHeld &) = delete;
    LogIHeld &operator=(const LogIHeld &) = delete;
    ~LogIHeld() { Release(); }
    void Release();
};
// The log at szPath opened read-write (created with mode 0600) and locked
// as LogIOpenLocked does, kept for the next append where its folder can be
// watched. The caller runs LogIWatchPoll first; a kept log found without a
// name once locked (replaced or removed meanwhile) is opened anew. 0 with
// the locked file's status in *pst, or -1 (logged).
int LogIOpenHeld(const char *szPath, LogIHeld *pHeld, struct stat *pst);

// A settings file as read by a logging call. Every event reads the log
// settings and the remote-logging switch, so each file is read and parsed
// once and kept while one stat() finds the same file (device, inode, size,
// change and modification times) and the file was not changed within the
// last second (a change in the same clock tick leaves the times as they
// were).
struct LogIConf {
    struct Value {
        bool blHas;        // false: the key's first line has nothing after "="
        std::string value; // trimmed as QLIBCFileGetKeyValue trims it
    };
    // The first line of each key, as QLIBCFileGetKeyValue finds it.
    std::vector<std::pair<std::string, Value>> keys;
};
// Reads the changes queued for the watched folders and forgets the kept
// settings and logs they name. A logging call runs it once, before it looks
// at the settings and the log.
void LogIWatchPoll();
// The settings file at szPath, or null with errno set (ENOENT when it does
// not exist). Where the file's folder is watched (inotify), the parsed file
// (or its absence) is kept until an event read by LogIWatchPoll names it,
// with no stat() per call; elsewhere the stat() rule above applies.
std::shared_ptr<const LogIConf> LogIConfGet(const char *szPath);
// The value of szKey when it has one that fits cbMax bytes with its NUL,
// as QLIBCFileGetKeyValue with a buffer of that size gives it.
bool LogIConfValue(const LogIConf *pConf, const char *szKey, size_t cbMax, std::string *pValue);

// Header fields. The getters give -1 when 4 bytes cannot be read; the
// setters write the word and sync the file (the oldest-record offset is
// synced after its write, the next-write offset before it, so the records
// it covers are on disk first). 0 or -1 (logged).
int32_t LogIFirstGet(int fd);
int32_t LogINextGet(int fd);
int LogIFirstSet(int fd, int32_t off);
int LogINextSet(int fd, int32_t off);
// Makes sure the file starts with the magic, writing an empty ring's header
// when it does not: 12 (the bytes written), 0 when the magic was there, -1.
int LogIHeaderCheck(int fd);

// Builds a record in a new zero-filled heap block (*ppRecord, freed with
// free()). Texts are cut, at a UTF-8 character boundary, so that the record
// stays within QORV_LOG_RECORD_MAX. The record's length, or 0 when the block
// cannot be allocated.
int LogIRecordPack(char **ppRecord, int iLevel, uint32_t ulEventId, const char *szText1, const char *szText2,
                   const char *szText3, const char *szText4);
// The user name for a record (process-wide buffer, at most 255 bytes).
const char *LogIUserNameGet();
// The writing program's short name.
const char *LogIProgramNameGet();

// Appends one record to the log at szPath with the size limit cbLimit.
// With blShrinkFirst a log larger than cbLimit is first brought down to it
// under the append's own lock, as QORVLogChangeSize would (for a class's
// default file, whose size the append learns anyway). 0, or -1 (the event
// is lost; the ring stays well formed).
int LogIRecordAppend(const char *szPath, int iLevel, uint32_t ulEventId, const char *szText1, const char *szText2,
                     const char *szText3, const char *szText4, long cbLimit, bool blShrinkFirst = false);
// Rewrites the log at szPath without its oldest records, so that it is at
// most cbLimit bytes, unwrapped with its oldest record at 16. 0, or -1.
int LogIShrink(long cbLimit, const char *szPath);
// The same on a log the caller opened and locked (fd); the path names a
// new file afterwards when anything was dropped.
int LogIShrinkLocked(int fd, long cbLimit, const char *szPath);
// Writes the default settings file when there is none. 0, or -1.
int LogIConfDefaultWrite();

// How a walk of the records ended.
struct LogIWalkEnd {
    int32_t pos;  // where it ended
    bool damaged; // true when a bad record ended it before the next-write offset
};
// Walks the records of a log's bytes in ring order (unwrapped: from the
// oldest record to the next-write offset; wrapped: from the oldest record
// to the end marker or the end of the bytes, then from 16 to the next-write
// offset), calling fn with each record's offset and length; every record
// handed over lies inside the bytes and its segment and is at least 2 bytes
// long. fn returning false stops the walk (not counted as damage). A log
// whose header is not sane (offsets outside [16, size]) has no records.
LogIWalkEnd LogIRingWalk(std::string_view log, int32_t first, int32_t next,
                         const std::function<bool(int32_t, int32_t)> &fn);
// True when the header's offsets can be walked: both in [16, cbSize].
bool LogIOffsetsSane(int32_t first, int32_t next, long cbSize);

// Reads a whole file from its descriptor into *pData. 0, or -1.
int LogIReadAll(int fd, std::string *pData);

// Little-endian words of a log.
uint16_t LogIGet16(const char *p);
uint32_t LogIGet32(const char *p);
void LogIPut16(char *p, uint16_t v);
void LogIPut32(char *p, uint32_t v);

// The export's work: writes the lines of the log at szLog into szOutput.
int LogIExportFile(const char *szLog, const char *szOutput, const char *szLang);
// Writes one record's line; pRecord points behind the length field and
// cbRecord is the whole record's length. 1 written, 0 skipped (a record
// whose lengths do not fit, or an event without text), -1 write failure.
int LogIRecordToText(FILE *fp, const char *pRecord, const char *szLang, int cbRecord);
// The display name of a level in a language (process-wide buffer).
const char *LogILevelNameGet(int iLevel, const char *szLang);

// True for a language code that names a folder of its own: not null,
// without '/' and "..".
bool LogILangOk(const char *szLang);
// The cached text of an event in a language, loading its section on a
// miss: the text (empty when the key is missing from its section), or null
// when the file or the section cannot be had or the cache cannot be made.
const char *LogIEventTextLookup(uint32_t ulEventId, const char *szLang);
// The cache itself: language, '/' and the id in "%X" to the text.
PQLIBSZHASH &LogIEventTextCache();
