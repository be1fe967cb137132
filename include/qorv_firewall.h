// Connection security: built-in services in the port lists of the firewall
// rule files, and the auto-block list of client addresses blocked after
// failed logins with the settings that drive it.
//
// The deny list "/etc/qorvIPs.deny" is an array of 44-byte records in host
// byte order with no header; migrations of older releases read and write
// it, so the layout never changes. Processes that touch it serialise on
// flock of the list itself. An add holds that lock from before it reads
// the list until its new list has been renamed over the old one, so two
// adds never overlap and nothing written in place meanwhile is lost.
#pragma once

#include <cstdint>

#define QORV_FIREWALL_DIR "/etc/firewall"
#define QORV_AUTOBLOCK_DENY_FILE "/etc/qorvIPs.deny"
#define QORV_AUTOBLOCK_DENY_TMP_FILE "/etc/qorvIPs.deny.tmp"

// Keys of the settings in "/etc/qorvinfo.conf".
#define QORV_AUTOBLOCK_KEY_ATTEMPTS "autoblock_attempts"
#define QORV_AUTOBLOCK_KEY_MINUTES "autoblock_attempt_min"
#define QORV_AUTOBLOCK_KEY_DAYS "autoblock_expriedday"

// The largest value of each setting; a larger or negative stored value
// reads as it.
enum : uint32_t {
    QORV_AUTOBLOCK_ATTEMPTS_MAX = 9999,
    QORV_AUTOBLOCK_MINUTES_MAX = 9999999,
    QORV_AUTOBLOCK_DAYS_MAX = 9999,
};

// Event recorded when an address is newly blocked (class 1, level 2).
enum : uint32_t { QORV_AUTOBLOCK_EVENT_ADD = 0x12A00003 };

enum : int {
    QORV_AUTOBLOCK_IP_SIZE = 40,     // address text with its NUL
    QORV_AUTOBLOCK_REC_SIZE = 44,    // one record of the deny list
    QORV_AUTOBLOCK_WINDOW = 0x2c000, // bytes mapped at a time: 4096 records
    QORV_AUTOBLOCK_OPEN_TRIES = 30,  // open-and-lock attempts, a second apart
    QORV_AUTOBLOCK_DAY_SECONDS = 86400,
};

// The auto-block settings.
struct QORVAUTOBLOCKCONF {
    int32_t iAttempts;   // failed logins that block an address
    int32_t iMinutes;    // within this many minutes
    int32_t iExpireDays; // days an address stays blocked; 0: for ever
};

// One record of the deny list. A time of 0 or an empty address marks an
// empty record. The address is NUL-terminated when written by this system,
// but a record of another writer may fill all 40 bytes.
struct QORVAUTOBLOCKREC {
    uint32_t ulTime; // seconds since 1970 when the address was blocked
    char szIP[QORV_AUTOBLOCK_IP_SIZE];
};
static_assert(sizeof(QORVAUTOBLOCKREC) == QORV_AUTOBLOCK_REC_SIZE, "the deny list's records are 44 bytes");

// A record function of a walk: gets the output descriptor, the record and
// the walk's argument. 0 goes on; 1 ends the walk at once with 1; 2 is
// remembered (mode 1: the address was there); -1 ends the walk with -1 (a
// record could not be written, 0x0B00).
typedef int (*PFNAUTOBLOCKREC)(int fdOut, QORVAUTOBLOCKREC *pRec, void *pArg);

// Walk modes.
enum : int {
    QORV_AUTOBLOCK_WALK_CALLER = 0,           // the caller's record function
    QORV_AUTOBLOCK_WALK_COPY_EXCEPT = 1,      // copy all but one address to the output
    QORV_AUTOBLOCK_WALK_COPY_EXCEPT_LIST = 2, // copy all but a null-ended array of addresses
    QORV_AUTOBLOCK_WALK_CLEAR = 3,            // clear the records of an address in place
    QORV_AUTOBLOCK_WALK_FIND = 4,             // 1 when the address is listed
};

// The parameters of a walk over the deny list.
struct QORVAUTOBLOCKWALK {
    int nProt;              // PROT_READ, or PROT_READ | PROT_WRITE to change records in place
    int nMapFlags;          // MAP_SHARED
    int nMode;              // QORV_AUTOBLOCK_WALK_*
    int nLockOp;            // flock operation taken when the list is opened
    int nOpenFlags;         // open flags of the list
    int64_t llSize;         // size of the list in bytes, above 0 (the walk maps what fstat gives)
    int64_t llStart;        // only records that end at or after this offset are visited
    uint32_t ulNow;         // the current time, seconds since 1970
    uint32_t ulExpire;      // records older than this many seconds are passed over; 0: none
    const char *szPath;     // the deny list
    PFNAUTOBLOCKREC pfnRec; // mode 0's record function
};

// Removes the built-in service from the "SYS:" port lists of every rule
// section of every file in "/etc/firewall"; a section left without a
// service is removed. 0, or -1 (0x0D00; the folder empty or unreadable; a
// file that cannot be read or changed, after which the earlier files stay
// changed).
int QORVFirewallServRemoveRec(const char *szService);

// Reads the settings (a missing key is 0, a value above its largest or
// negative is the largest). 0, or -1 (0x0D00, 0x0200, the info lock, the
// file).
int QORVAutoBlockConfGet(QORVAUTOBLOCKCONF *pConf);
// Writes the settings that differ from the stored ones and reloads the FTP
// server (also when nothing differed). 0, or -1.
int QORVAutoBlockConfSet(const QORVAUTOBLOCKCONF *pConf);
// Blocks an address: rewrites the deny list without expired records and
// without the address's old record, the address's new record last. A newly
// blocked address is recorded in the event log and announced with the
// notification "AutoBlockAdd". 0, or -1 (0x0D00 for a null address or one
// of 40 characters or more; the list is then as it was).
int QORVAutoBlockIPAdd(const char *szIP);

// Walks the deny list window by window. -1, 0 or 1 by mode: mode 1 gives 1
// when no record had the address, mode 4 1 when one had it; a record
// function's 1 ends the walk with 1. Errors: 0x0D00 bad parameters, the
// open's codes, 0x3D00 a window that cannot be mapped, 0x0B00 a record
// that cannot be written.
int AutoBlockIMmapProcess(const QORVAUTOBLOCKWALK *pWalk, int fdOut, void *pArg);

// Opens the file with the flags (a created file gets mode 0644) and takes
// the flock operation, with up to 30 tries a second apart. The descriptor,
// or -1 (0x0D00; 0x0700 the file does not exist; 0x0400 still locked).
int QORVAutoBlockFileOpen(const char *szPath, int nOpenFlags, int nLockOp);
// Unlocks and closes; a negative descriptor is returned unchanged. close()'s
// result.
int QORVAutoBlockFileClose(int fd);

// Reloads the FTP server, which reads the deny list. 0, or -1.
int AutoBlockIServiceReload();

// The record functions of walk modes 1 to 4.
int AutoBlockIRecCopyExcept(int fdOut, QORVAUTOBLOCKREC *pRec, void *pArg);
int AutoBlockIRecCopyExceptList(int fdOut, QORVAUTOBLOCKREC *pRec, void *pArg);
int AutoBlockIRecClear(int fdOut, QORVAUTOBLOCKREC *pRec, void *pArg);
int AutoBlockIRecFind(int fdOut, QORVAUTOBLOCKREC *pRec, void *pArg);
