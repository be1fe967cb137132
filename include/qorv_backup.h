// Helpers of the backup library beside its set files: the archive bit of
// files and folders, the share-to-share tools' view of shared folders, a
// per-process working folder under "/tmp/backup", recursive counting and
// removal without following links, a few volume and share lookups, and the
// registry of which shared folders a process backs up or restores.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "qlib_szlist.h"

struct QORVSHARE;
struct QORVHOSTADDR;

#define QORV_BKP_WORK_ROOT "/tmp/backup"
#define QORV_BKP_SHARE_WORKING_LIST "/tmp/backup/share_working.list"
#define QORV_BKP_STATE_BACKINGUP "backingup"
#define QORV_BKP_STATE_RESTORING "restoring"
#define QORV_S2S_RM_TOOL "/usr/qorv/bin/s2s_rmWatchedShare"
#define QORV_S2S_ADD_TOOL "/usr/qorv/bin/s2s_addWatchedShare"
#define QORV_S2S_SYNC_TOOL "/usr/qorv/bin/s2s_syncShareRealtimeTask"

// Clears the archive bit of a file or folder after its copy. 0 or -1
// (0x0D00 null, 0x0900 cannot be opened).
int QORVBackupCleanFileArchiveBit(const char *szFile);
int QORVBackupCleanDirArchiveBit(const char *szDir);

// Share-to-share tools: told after a shared folder changed (records before
// and after) or was deleted. 0 or -1 (0x0D00 null).
int QORVBackupS2SWatchedShareUpdate(const QORVSHARE *pOld, const QORVSHARE *pNew);
int QORVBackupS2SWatchedShareDelete(const QORVSHARE *pShare);

// The working folder "/tmp/backup/<pid>": a new heap path, or null.
char *QORVBkpPrepareDir(void);
// Removes the tree and frees the path. 0 or -1.
int QORVBkpRemoveWorkDir(char *szPath);
// mkdir -p with mode 0777 less the umask, links not followed. 0 or -1.
int QORVBkpMkdirP(const char *szPath);
// Removes a file or a tree without following links. 0 or -1.
int QORVBkpRemoveDir(const char *szPath);
// Called before each folder is read; non-zero stops the walk.
typedef int (*QORVBKPCHECKFN)(const char *szPath, uint64_t ullCount);
// Adds the count and bytes of the regular files below szPath. 0 or -1.
int QORVBkpGetFileNumberAndSize(const char *szPath, uint64_t *pullCount, uint64_t *pullBytes, QORVBKPCHECKFN pfnCheck);
// Available bytes of the volume holding szPath; 0 on failure.
uint64_t QORVBkpVolumeAvailableSize(const char *szPath);
// The path of the writable internal volume with the most free bytes (new
// heap string), or null.
char *QORVBkpLargestWritableVolume(void);
// The share names of a ":"-separated folder list appended to *ppsl.
int QORVBkpFolderListToShares(const char *szFolders, PQLIBSZLIST *ppsl);
// The share folders ("@NAME@" when encrypted) of a list of folder paths,
// into a new list (*ppsl must be null). 0 or -1.
int QORVBkpFoldersToShareDirs(PQLIBSZLIST pslFolders, PQLIBSZLIST *ppsl);
// 1 encrypted, 0 not, -1 the share cannot be read.
int checkIsEncryptShare(const char *szName);
// "NAME_n" for the first n from 1 to 99 that names no share (heap), or null.
char *QORVBkpFreeShareName(const char *szName);
// Asks for a media-index run and a file-index rebuild of a share. 0 or -1.
int QORVBkpReindexShare(const char *szName);
// Remounts the eCryptfs mount of a share whose status is exactly
// "encrypted"; a failure is logged, recorded in the event log and locks
// the share, and still gives 0. -1 when the share cannot be read.
int QORVBkpRemountEncryptShare(const char *szShare, const char *szSource, const char *szTarget);
// The addresses to use for a backup server (see the records). Their count,
// or -1 (0x0100 when szAddr is longer than a record's address).
int QORVBkpResolveServerAddr(const char *szHost, const char *szAddr, QORVHOSTADDR *pOut, int cOut);
// A shell line with each "%s" argument double-quoted and escaped. 0 or -1.
int QORVBkpFormatQuotedCommand(char *szBuf, size_t cbBuf, const char *szFormat, ...);

// The share working list: marks the calling process as using the shares
// in a state unless a live process holds one of them in the conflicting
// state (1: busy, nothing marked). 0, 1 or -1.
int QORVBkpShareWorkingListMark(PQLIBSZLIST pslShares, const char *szState, const char *szConflict);
int QORVBkpShareWorkingListSet(PQLIBSZLIST pslShares, const char *szState);
// Drops the calling process and every dead one from the shares. 0 or -1.
int QORVBkpShareWorkingListUnmark(PQLIBSZLIST pslShares);
// Called while a share is being restored; non-zero gives up.
typedef int (*QORVBKPCANCELFN)(int);
// Waits (15 s a round) until no live process restores the shares, then
// marks them backing up. 0, 1 cancelled, -1.
int QORVCheckIfShareRestoring(PQLIBSZLIST pslShares, const char *szTask, QORVBKPCANCELFN pfnCancel);
