// File-index and media-index requests: the system's side of the file-index
// daemon (a request queue and an SQLite index database per share, and a
// local socket to tell the daemon when an index comes or goes) and of the
// media indexer tool. The model's support flags decide whether any of it
// happens; each is read once per process.
#pragma once

// Per-share files in the share's per-entry EA folder, the daemon's socket,
// the sqlite3 tool and the template of a new index database.
#define QORV_FINDEX_QUEUE "QORV@file_index_queue"
#define QORV_FINDEX_DB "QORV@.fileindexdb"
#define QORV_FINDEX_SOCKET "/tmp/fileindexd.sck"
#define QORV_FINDEX_SQLITE "/usr/qorv/bin/sqlite3"
#define QORV_FINDEX_SQL_TEMPLATE "/usr/qorv/etc.defaults/fileindex.sql"

// Queue request modes (QORVIndexFindexAdd) and media indexer modes
// (QORVIndexIndexAdd: 1, 2, 3, 8 and 9).
enum : int {
    QORV_FINDEX_ADD = 1,     // "a:"
    QORV_FINDEX_DEL = 2,     // "d:"
    QORV_FINDEX_RESTORE = 3, // "A:"
    QORV_FINDEX_RENAME = 4,  // "N:new:old"
    QORV_FINDEX_UPDATE = 5,  // "U:"
    QORV_FINDEX_REMOVE = 6,  // "D:"
    QORV_FINDEX_NONE = 7,    // nothing
    QORV_FINDEX_REINDEX = 8, // "R:"
    QORV_FINDEX_INDEX_O = 9, // the media indexer's "-o"
};

// Operations of the daemon request.
enum : int { QORV_FINDEX_OP_CREATED = 0, QORV_FINDEX_OP_DROP = 1 };

enum : int {
    ERR_FINDEX_NOT_SUPPORTED = 0xD100, // no file index on this model
    ERR_FINDEX_OFF = 0xD200,           // the share's file index is off
};

// Appends one request line to the queue of the share holding szPath (szOther:
// the old path of a rename). A request that cannot be queued is logged.
void QORVIndexFindexAdd(const char *szPath, const char *szOther, int mode);
// Runs the media indexer on a media-indexed path and waits for it.
void QORVIndexIndexAdd(const char *szPath, int mode);
// Tells the daemon about a share's index; 0 when it answered 0 or more.
int QORVIndexFindexNotify(const char *szShare, int op);
// 1 when the volume of the share's index database has 10 MiB free, 0 when
// less, -1 on error.
int QORVIndexFindexIsSpaceEnough(const char *szSharePath);
// Mode 1 creates the share's index database (counted only when sqlite3
// built it) and asks for a full index; any other mode drops it. 0 or -1.
int QORVShareFindexSet(int mode, const char *szName);
// The paths of a share's queue file and index database; their length or -1.
int QORVShareFindexQueuePathGet(const char *szName, char *szOut, int cbOut);
int QORVShareFindexDBPathGet(const char *szName, char *szOut, int cbOut);

// A new heap string: the path made absolute, links resolved where it can.
char *IndexFindexRealPath(const char *szPath);
// 1 when the file index may hold the path, else 0.
int IndexFindexIsIndexablePath(const char *szPath);
// 1 when the share holding the path has its file index on, else 0.
int IndexFindexShareEnabled(const char *szPath);
// 1 when the path lies in its share's "#recycle" folder, else 0.
int IndexFindexIsInRecycle(const char *szPath);
// An absolute form of the path in the caller's buffer (or the path itself).
const char *IndexAbsPath(const char *szPath, char *szBuf, int cbBuf);
// 1 when the media indexer keeps the path; *pbInRecycle tells whether it
// lies in a recycle bin.
int IndexIsMediaIndexedPath(const char *szPath, int *pbInRecycle);
// 1 when the path lies in the folder szFolder of a user's home folder in the
// "homes" share; the user's name into szUser.
int IndexIsPersonalFolder(const char *szPath, const char *szFolder, char *szUser, int cbUser);

// The model's support flags, cached per process.
int IndexSupportFileIndex();
int IndexSupportPhotoPersonal();
int IndexSupportVideo();
int IndexSupportMediaService();
int IndexSupportPhoto();
int IndexSupportLoad();
int IndexMediaIndexSupported();
