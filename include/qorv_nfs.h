// NFS export rules of shared folders in the exports files "/etc/exports"
// and "/etc/exports_map": the rule of one path read, written, removed and
// moved to a new path, and the board capability that decides whether the
// mapping file holds every share's rule.
//
// The files are read through the export-entry library "/lib/libexportent.so",
// which is not part of the system and is loaded at run time; they are
// written here, whole, through a temporary file renamed over the old one.
// Nothing here takes a lock: the callers serialise changes of shares.
#pragma once

#include <cstdio>

#define QORV_EXPORTS_FILE "/etc/exports"
#define QORV_EXPORTS_MAP_FILE "/etc/exports_map"
#define QORV_EXPORTENT_LIBRARY "/lib/libexportent.so"

// The board capability request of "/dev/qorvbios": a 32-bit integer to fill.
enum : unsigned long { QORV_BIOS_REQ_CAPABILITY = 0x80044B29UL };

// One client of a rule; a separate heap block each, in file order.
struct QORVNFSCLIENT {
    char szHost[1024]; // host, network or wildcard as the exports file has it
    int iPrivilege;    // 0 read-only, else read-write
    int iSquash;       // QORV_NFS_SQUASH_*
    int blSync;        // 1 synchronous writes, 0 asynchronous
    QORVNFSCLIENT *pNext;
};
typedef QORVNFSCLIENT *PQORVNFSCLIENT;

// The rule of one path; one heap block, released with QORVNFSRuleFree.
struct QORVNFSRULE {
    char szPath[508];
    PQORVNFSCLIENT pClient; // first client, or null
};
typedef QORVNFSRULE *PQORVNFSRULE;

enum : int {
    QORV_NFS_SQUASH_NONE = 0,  // root not squashed
    QORV_NFS_SQUASH_ADMIN = 1, // root squashed to uid 1024, gid 100
    QORV_NFS_SQUASH_GUEST = 2, // root squashed to uid 1025, gid 100
};

// The export-entry record the library hands out, one entry (a path and one
// client) at a time.
struct EXPORTENT {
    char *e_hostname;
    char e_path[1025]; // the layout pads it to 1028 bytes
    int e_flags;       // NFSEXP_* bits
    int e_anonuid;
    int e_anongid;
    int *e_squids; // squashed uid ranges: pairs (first, last)
    int e_nsquids; // number of ints in e_squids (two per range)
    int *e_sqgids;
    int e_nsqgids;
    int e_fsid;
    char *e_mountpoint; // null: none; "": "mountpoint" without a value
    int e_fslocmethod;  // FSLOC_*
    char *e_fslocdata;
    char *e_uuid; // null: none
};

// The kernel's export flags.
enum : int {
    NFSEXP_READONLY = 0x1,
    NFSEXP_INSECURE_PORT = 0x2,
    NFSEXP_ROOTSQUASH = 0x4,
    NFSEXP_ALLSQUASH = 0x8,
    NFSEXP_ASYNC = 0x10,
    NFSEXP_NOHIDE = 0x200,
    NFSEXP_NOSUBTREECHECK = 0x400,
    NFSEXP_NOAUTHNLM = 0x800,
    NFSEXP_FSID = 0x2000,
    NFSEXP_CROSSMOUNT = 0x4000,
    NFSEXP_NOACL = 0x8000,
};
enum : int {
    FSLOC_NONE = 0,
    FSLOC_REFER = 1,
    FSLOC_REPLICA = 2,
};

// The library's three functions.
typedef void (*PFNSETEXPORTENT)(const char *szFile, const char *szMode);
typedef EXPORTENT *(*PFNGETEXPORTENT)(int fromKernel, int fromExports);
typedef void (*PFNENDEXPORTENT)();

// 1 with a new rule in *ppRule when the file holds entries of the path
// (compared byte for byte), 0 when it holds none, -1.
int QORVNFSRuleGet(const char *szExportsFile, const char *szPath, PQORVNFSRULE *ppRule);
// Rewrites the file without the entries of the path (compared without
// regard to case) and, with a rule, with the rule's entries appended under
// its own szPath. 0, or -1 (0x0D00 also for a client host with white space,
// a control character or one of '(', ')', '"', '#', ',').
int QORVNFSRuleSet(const char *szExportsFile, const char *szPath, const QORVNFSRULE *pRule);
int QORVNFSRuleRemove(const char *szExportsFile, const char *szPath);
// QORVNFSRuleSet of "/etc/exports" and, when that succeeds and the board
// capability is there or the path is on a USB volume, of "/etc/exports_map".
int QORVNFSRuleSetAll(const char *szPath, const QORVNFSRULE *pRule);
// Moves the rule of a path to a new path. 0 (also when there was none), -1.
int QORVNFSRuleChangePath(const char *szExportsFile, const char *szOldPath, const char *szNewPath);
void QORVNFSRuleFree(PQORVNFSRULE pRule);

// The writers of the exports files: a new path line (a line feed, then the
// path with control characters, white space, '"', '#' and '\' as "\ooo"),
// and one client entry after a tab. 0, or -1 when the stream failed.
int NFSExportPathWrite(FILE *fp, const char *szPath);
int NFSExportClientWrite(FILE *fp, const EXPORTENT *pEntry);

// Loads the export-entry library (kept process-wide) and resolves its
// three functions; -1 (logged) when it cannot. NFSDlClose unloads it.
int NFSDlOpenFunc(PFNSETEXPORTENT *ppfnSet, PFNGETEXPORTENT *ppfnGet, PFNENDEXPORTENT *ppfnEnd);
void NFSDlClose();

// 1 when the board reports the capability that makes the mapping files hold
// every share; a yes is kept for the process, a no is asked again.
int QORVBiosCapabilityGet();
// Forgets a kept answer.
void QORVBiosCapabilityCacheReset();
// 1 when the path is not empty and begins with "/volume".
int NFSIsVolumePath(const char *szPath);
