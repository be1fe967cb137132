// Creating, changing and deleting shared folders, and the per-share
// recycle bin. Around each change of the share database these carry along
// every setting tied to a share (its folder and encrypted store, the data
// move, the NFS rules, the copy destinations, the anonymous FTP root, the
// default share, the service links, the share right map, the Time Machine
// share, the file index and the access-control defaults) and run the
// "share_set" or "share_delete" plug-in hooks before and after.
#pragma once

#include <cstdint>

#include "qlib_mresult.h"
#include "qorv_plugin.h"
#include "qorv_share.h"

struct QORVCOPYOPTION;

// Error codes of share set and delete beyond the share layer's.
enum : int {
    ERR_SHARE_NO_PATH = 0x0600,       // a record without a path
    ERR_SHARE_UNMOUNT = 0x2C00,       // mounts below the folder could not be removed
    ERR_SHARE_NAME_TOO_LONG = 0xC300, // a name too long for an encrypted store
    ERR_SHARE_WALK = 0xBE00,          // the folder walk failed
    ERR_SHARE_NOT_PROCESSED = 0x2A00, // an item of a delete not (or no longer) processed
};

// Creates the share of the record (szOldName null) or changes the share
// szOldName into it (a rename when the names differ, a move when the path
// differs). The caller's record is not changed. 0, or -1 with the code of
// the first failure. After a failure the share stands as it was.
int QORVShareSet(const char *szOldName, const QORVSHARE *pShare, QORVCOPYOPTION *pCopyOpt);
// Deletes the named shares; one code per name in *ppMResult (0 deleted,
// 0x2A00 not processed, 0x0D00 empty name, 0x1400 no such share, 0x2C00
// mounts below it). clean 1 removes the folders with their data. 0 when at
// least one share was deleted and no follow-up failed, else -1.
int QORVShareDelete(const char *const *rgszNames, int nNames, int blCleanData, PQLIBMRESULT *ppMResult);

// The status word of the hooks: "normal", "encrypt", "decrypt" or "other".
// 0, or -1 (0x0D00 no buffer, 0x0100 too small).
int QORVShareStatusStrGet(uint32_t status, char *szBuf, int cbBuf);
int ShareStatusIsNormal(uint32_t status);
int ShareStatusIsLocked(uint32_t status);
// 1 when the volume of the path is mounted and writable (USB and eSATA
// volumes count as writable), else 0.
int ShareIsVolWritable(const char *szPath);
// Switches off the write-back input/output of the RAID 5 and 6 arrays of
// the share's volume. 0 or -1.
int ShareWriteBioCheckAndSet(const char *szSharePath);
// Stores the record blocked (0x8) under szOldName, dumps the share
// configuration and reloads the file services. 0 or -1.
int ShareForbidAndReload(PQORVSHAREDB pShareDB, PQORVSHARE pShare, const char *szOldName);

// The walk callback of an encrypt change: stops (1) at the first file or
// folder whose name is longer than 142 bytes, after writing its event.
struct stat;
struct FTW;
int ShareEncNameLenCheck(const char *szPath, const struct stat *pst, int iFlag, struct FTW *pFtw);

// The "share_set" hook handle.
struct SHARESETPLUGIN {
    PLUGIN_COMMON_DATA common;
    int32_t result;
    PQORVSHARE pOld;       // owned by the handle
    const QORVSHARE *pNew; // the caller's
};
int ShareSetPluginRun(int nStep, SHARESETPLUGIN *pPlugin);
int ShareSetPluginExit(SHARESETPLUGIN *pPlugin);

// The "share_delete" hook handle.
struct SHAREDELETEPLUGIN {
    PLUGIN_COMMON_DATA common;
    int32_t *pCodes;
    int32_t result;
    int nItems;
    PQORVSHARE *rgpShares;
    int blCleanData;
};
int ShareDeletePluginRun(int nStep, SHAREDELETEPLUGIN *pPlugin);

// Recycle bin of a share (the name "home": the user home service). 0 or -1.
int QORVShareRecycleStatusSet(const char *szShare, int enable);
int ShareHomeRecycleBinSet(int enable);
int QORVShareRecycleAdminOnlySet(const char *szShare, int enable);
// Turns the old global switch "cifs_recycle_bin_enabled" into the recycle
// bin of every share and the home service. 0, or -1 (the key stays).
int QORVShareRecycleBinUpgrade();
