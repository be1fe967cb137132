// Backup set files: the backup tasks of the appliance, one file per kind of
// destination (network rsync server, local volume or disk, S3 bucket), read
// into records, written back one set at a time, and the host identifier that
// names a set's default destination folder and task id.
//
// Every string field of a record built here is a heap block the record owns
// and is never null. The files hold reversible passwords and secret keys:
// a file this library creates is readable by its owner only.
#pragma once

#include <cstdarg>

#include "qlib_szhash.h"

// Kinds of backup set (the `type` argument).
enum : int {
    QORV_BKP_TYPE_NET = 0,
    QORV_BKP_TYPE_LOCAL = 1,
    QORV_BKP_TYPE_S3 = 2,
};

#define QORV_NETBKP_CONF "/etc/qorvnetbkp.conf"
#define QORV_LOCALBKP_CONF "/etc/qorvlocalbkp.conf"
#define QORV_NETBKPS3_CONF "/etc/qorvnetbkps3.conf"

// Longest set name of a section header.
enum : int { QORV_BKP_SET_NAME_MAX = 194 };

// One network (rsync server) set.
struct QORVNETBKPCONF {
    int iLastBkpStatus;    // "last_bkp_status", -1 when absent
    int blSsh;             // "ssh"
    int blCompression;     // written as "data_compression"
    int blBlockBkp;        // "blockbkp"
    int blIncrBkp;         // "incrbkp"
    int blMetadataBkp;     // "metadatabkp", 1 when absent, not written
    int blQorvEaBkp;       // "qorveabkp", 1 when absent, not written
    int iServerType;       // "server_type", 1 when absent
    char *szSetName;       // the section name
    char *szBkpServer;     // "bkp_server"
    char *szBkpIP;         // "bkp_ip"
    char *szBkpAuthUser;   // "bkp_auth_user"
    char *szServerPass;    // "server_pass"
    char *szLastBkpTime;   // "last_bkp_time"
    char *szBkpModule;     // "bkp_module"
    char *szServerPass2;   // "server_pass2": Base64 of the scrambled password
    char *szBkpFolders;    // "bkp_folders"
    char *szBkpApps;       // "bkp_apps"
    int iDataVersion;      // "data_version": 1 ("kxm_3_0") or 2 ("kxm_3_1")
    char *szPlainPass;     // derived from "server_pass2", not written
    char *szLastBkpUser;   // "last_bkp_user"
    char *szDestDirectory; // "dest_directory", the host identifier when absent, not written
    char *szTaskId;        // "task_id", host identifier + "_0" when absent, not written
    int nMaxConfVersion;   // "maxConfVersion", 1 when absent
    int nBandwidthLimit;   // "bandwidthlimit"
    int blBandwidthLimit;  // 1 when "bandwidthlimit" is present, not empty and not "0"
};

// One S3 set.
struct QORVNETBKPS3CONF {
    int iLastBkpStatus;    // "last_bkp_status", -1 when absent
    int blSsh;             // "ssh"
    int blIncrBkp;         // "incrbkp"
    int blMetadataBkp;     // "metadatabkp", 1 when absent, not written
    int blQorvEaBkp;       // "qorveabkp", 1 when absent, not written
    int blRRS;             // "RRS"
    char *szSetName;       // the section name
    char *szAccessKey;     // "accesskey"
    char *szSecretKey;     // "secretkey", stored form
    char *szLastBkpTime;   // "last_bkp_time"
    char *szBucketName;    // "bucket_name"
    char *szBkpFolders;    // "bkp_folders"
    char *szBkpApps;       // "bkp_apps"
    char *szDestDirectory; // "dest_directory", the host identifier when absent, not written
    char *szTaskId;        // "task_id", host identifier + "_0" when absent, not written
    int nMaxConfVersion;   // "maxConfVersion", 1 when absent
};

// Destination kinds of a local set ("dest_type").
enum : int {
    QORV_LOCALBKP_DEST_NONE = -1,
    QORV_LOCALBKP_DEST_INTERNAL = 0,
    QORV_LOCALBKP_DEST_USB = 1,
    QORV_LOCALBKP_DEST_ESATA = 2,
    QORV_LOCALBKP_DEST_USBBKP = 3,
    QORV_LOCALBKP_DEST_ESATABKP = 4,
};

// One local set.
struct QORVLOCALBKPCONF {
    int iDestType;         // "dest_type" by its word, -1 when absent or unknown
    int blIncrBkp;         // "incrbkp"
    int blMetadataBkp;     // "metadatabkp", 1 when absent, not written
    int blQorvEaBkp;       // "qorveabkp", 1 when absent, not written
    char *szSetName;       // the section name
    char *szDestId;        // "dest_id"
    char *szDestShare;     // "dest_share"
    char *szBkpFolders;    // "bkp_folders"
    char *szBkpApps;       // "bkp_apps"
    char *szLastBkpTime;   // "last_bkp_time"
    char *szLastBkpResult; // "last_bkp_result"
    char *szDestDirectory; // "dest_directory", "LocalBackup" when absent, not written
    char *szTaskId;        // "task_id", host identifier + "_0" when absent, not written
    int nMaxConfVersion;   // "maxConfVersion", 1 when absent
};

// Reads every set of a kind into a new array of record pointers in *out:
// the number of sets (0 with *out null for a missing file or no section),
// or -1 (0x0D00 for a null out; 0x0200, 0x0900 as the step that failed).
int QORVBackupConfGetAll(void ***out, int type);
// Frees count records of the kind and the array; nothing for a null array
// or a count below 1; another kind is logged and nothing is freed.
void QORVBackupConfFreeAll(void **array, int count, int type);
// The number of section header lines of a file; 0 when it cannot be
// examined; -1 (0x0D00 null path, 0x0900 it exists but cannot be opened).
int QORVBackupConfSectionCount(const char *szPath);

// One record from a set name and its section's pairs, or null (0x0D00,
// 0x0200, or the host identifier could not be made).
QORVNETBKPCONF *QORVNetBkpConfAlloc(const char *szName, PQLIBSZHASH psh);
QORVNETBKPS3CONF *QORVNetBkpS3ConfAlloc(const char *szName, PQLIBSZHASH psh);
QORVLOCALBKPCONF *QORVLocalBkpConfAlloc(const char *szName, PQLIBSZHASH psh);

// Writes one set under the record's name; old_section is its section before
// (null or empty: a new set). Replacing keeps the keys the record does not
// write; adding refuses a name already present. 0 or -1.
int QORVNetBkpConfSetOne(const char *old_section, const QORVNETBKPCONF *rec);
int QORVNetBkpS3ConfSetOne(const char *old_section, const QORVNETBKPS3CONF *rec);
int QORVLocalBkpConfSetOne(const char *old_section, const QORVLOCALBKPCONF *rec);

// Free every string of the record, then the record (null: nothing; the S3
// kind sets 0x0D00).
void QORVNetBkpConfFree(QORVNETBKPCONF *rec);
void QORVNetBkpS3ConfFree(QORVNETBKPS3CONF *rec);
void QORVLocalBkpConfFree(QORVLOCALBKPCONF *rec);
// Free each record, clearing its slot, then the array.
void QORVNetBkpConfFreeAll(QORVNETBKPCONF **array, int count);
void QORVNetBkpS3ConfFreeAll(QORVNETBKPS3CONF **array, int count);
void QORVLocalBkpConfFreeAll(QORVLOCALBKPCONF **array, int count);

// The host identifier "<host>_<MAC as 12 upper-case hex digits>" of the
// host name without its domain and the first interface, cut to size - 1
// characters. 0, or -1 (logged).
int QORVBkpCreateHostMac(char *buf, int size);

// Callers of QORVBkpLog (the module argument; it does not change the text).
enum : int {
    QORV_BKP_MOD_COMMON = 0,
    QORV_BKP_MOD_LOCAL = 1,
    QORV_BKP_MOD_NET = 2,
    QORV_BKP_MOD_S3 = 3,
};
// Writes the message to syslog at error priority when level is at most 1.
void QORVBkpLog(int level, int module, const char *format, ...) __attribute__((format(printf, 3, 4)));
