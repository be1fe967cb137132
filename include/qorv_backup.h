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
