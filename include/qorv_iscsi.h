// iSCSI configuration: targets, LUNs, LUN mappings and initiator access
// lists in four section files under "/usr/qorv/etc", which the target daemon
// reads too. Each file is read and changed only under its storage-manager
// lock (qorv_spacelock.h), waited for up to 10 seconds.
//
// "iscsi_target.conf" holds the CHAP secrets in clear for the daemon: a file
// created here is readable by its owner only, and rewrites keep its mode.
#pragma once

#include <cstdint>

#define ISCSI_CONF_DIR "/usr/qorv/etc"
#define ISCSI_TARGET_CONF ISCSI_CONF_DIR "/iscsi_target.conf"
#define ISCSI_LUN_CONF ISCSI_CONF_DIR "/iscsi_lun.conf"
#define ISCSI_MAPPING_CONF ISCSI_CONF_DIR "/iscsi_mapping.conf"
#define ISCSI_ACL_CONF ISCSI_CONF_DIR "/iscsi_acl.conf"

// Longest section name of the four files.
enum : int { ISCSI_SECTION_NAME_MAX = 287 };

// Authentication of a target (iAuthType).
enum : int {
    ISCSI_AUTH_NONE = 0,
    ISCSI_AUTH_CHAP = 1,
    ISCSI_AUTH_MUTUAL_CHAP = 2,
};

// Kinds of LUN (iDevType).
enum : int {
    ISCSI_DEV_FILE = 1,  // root path under "/volume"
    ISCSI_DEV_BLOCK = 2, // root path under "/dev", or none
};

// The lists of a result are circular and doubly linked, in load order; the
// head is the first record (null for an empty list).
struct ISCSI_TARGET {
    int tid;
    int blEnabled;
    int blEnabledLoaded; // the enabled state as loaded; the writer uses blEnabled
    int blHdrDigest;
    int blDataDigest;
    int blBackup;
    char szName[256];
    char szIQN[256];
    int nRecvSegBytes;
    int nSendSegBytes;
    int nMaxSessions;
    int iAuthType; // ISCSI_AUTH_*
    char szUser[64];
    char szPassword[64];
    char szMutualUser[64];
    char szMutualPassword[64];
    ISCSI_TARGET *pNext;
    ISCSI_TARGET *pPrev;
};

struct ISCSI_LUN {
    int lid;
    int blPreAlloc;
    int blBackup;
    int blVAAI;
    uint64_t ullSize; // bytes
    char szName[256];
    char szRootPath[4096];
    int iDevType; // ISCSI_DEV_*
    ISCSI_LUN *pNext;
    ISCSI_LUN *pPrev;
};

struct ISCSI_MAPPING {
    int lun; // the LUN number the initiators see
    int lid;
    int tid;
    ISCSI_LUN *pLun;       // the loaded LUN of lid, or null
    ISCSI_TARGET *pTarget; // the loaded target of tid, or null
    ISCSI_MAPPING *pNext;
    ISCSI_MAPPING *pPrev;
};

// The caller's result, zeroed before the load.
struct ISCSI_CONF {
    int nLunCount;
    int nTargetCount;
    int nMappingCount;
    ISCSI_LUN *pLunList;
    ISCSI_TARGET *pTargetList;
    ISCSI_MAPPING *pMappingList;
};

// Bits of ISCSI_FILTER.iFlags.
enum : int {
    ISCSI_FILTER_TID = 0x1,         // targets and mappings: tid must equal
    ISCSI_FILTER_ROOTPATH = 0x2,    // LUNs: szRootPath must equal "rootpath"
    ISCSI_FILTER_TARGET_NAME = 0x4, // targets: szTargetName must equal "name"
    ISCSI_FILTER_IQN = 0x8,         // targets: szIQN must equal "iqn"
    ISCSI_FILTER_LUN_NAME = 0x10,   // LUNs: szLunName must equal "name"
    ISCSI_FILTER_LID = 0x20,        // LUNs and mappings: lid must equal
    ISCSI_FILTER_LUN = 0x40,        // mappings: lun must equal
    ISCSI_FILTER_LID_LIST = 0x80,   // LUNs (without 0x20): lid one of pLidList
    ISCSI_FILTER_TID_LIST = 0x100,  // targets (without 0x1): tid one of pTidList
    ISCSI_FILTER_RELATED = 0x200,   // keep only related objects
    ISCSI_FILTER_TARGETS = 0x1000,  // load targets
    ISCSI_FILTER_LUNS = 0x2000,     // load LUNs
    ISCSI_FILTER_MAPPINGS = 0x4000, // load mappings
    // Exactly this takes everything but the targets and LUNs marked "bkp_obj".
    ISCSI_FILTER_ALL = 0x7000,
};

struct ISCSI_FILTER {
    int iFlags;
    int tid;
    int lid;
    int lun;
    const char *szRootPath;
    const char *szTargetName;
    const char *szLunName;
    const char *szIQN;
    const int *pTidList;
    const int *pLidList;
    int nTid;
    int nLid;
};

// Loads what the filter asks for into the zeroed result. 0, or -1 with the
// result released.
int QORViSCSIConfGet(const ISCSI_FILTER *pFilter, ISCSI_CONF *pConf);
// Frees the records of the result and zeroes its counts.
void QORViSCSIConfFree(ISCSI_CONF *pConf);
// Removes every access-list section of a target (tid 1 to 256). 0 or -1.
int QORViSCSIConfTargetACLsRemove(int tid);

// Single-section writers: add or replace, remove. 0 or -1.
int QORViSCSIConfTargetAdd(const ISCSI_TARGET *pTarget);
int QORViSCSIConfTargetRemove(const ISCSI_TARGET *pTarget);
int QORViSCSIConfLunAdd(const ISCSI_LUN *pLun);
int QORViSCSIConfLunRemove(const ISCSI_LUN *pLun);
int QORViSCSIConfMappingAdd(int tid, int lid, int lun);
int QORViSCSIConfACLAdd(int tid, const char *szInitiator, int authority);
int QORViSCSIConfACLRemove(int tid, const char *szInitiator);
// The number of configured targets named exactly szName, or -1.
int QORViSCSIIsTargetNameExist(const char *szName);
