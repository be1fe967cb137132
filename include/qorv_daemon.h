// Service daemon control: stopping, starting, restarting and reloading the
// appliance's daemons by service mask, in a fixed order, under the
// service-manager lock ("/tmp/lock/lock_srvmgr"); the small FTP and DDNS
// service functions; and the bulk reload of the file services.
//
// A change record makes a run announce the change to the "service"
// plug-in hooks ("--pre" under the lock, "--post" after releasing it) and
// widens the request to the services the change affects.
#pragma once

#include <cstdint>

#include "qorv_plugin.h"

// Actions. Any other code does nothing and succeeds for no service.
enum : int {
    QORV_SRV_STOP = 1,
    QORV_SRV_START = 2,
    QORV_SRV_RESTART = 3,
    QORV_SRV_RELOAD = 4,
};

// Request bits of QLIBNetService, in the order the services are handled.
// Bits 0x200 and 0x800 select two entries without a daemon; 0x200000,
// 0x1000000, 0x8000000, 0x10000000, 0x20000000 and 0x40000000 select
// nothing.
enum : uint32_t {
    QORV_SRV_AFP = 0x1,
    QORV_SRV_SMB = 0x4,
    QORV_SRV_FTP = 0x10,
    QORV_SRV_SFTP = 0x4000000,
    QORV_SRV_DMS = 0x2,       // only without QORV_SRV_DATABASE
    QORV_SRV_INDEXD = 0x1000, // only without QORV_SRV_DATABASE
    QORV_SRV_DATABASE = 0x20, // the database group
    QORV_SRV_NETBKP = 0x100,
    QORV_SRV_SYS_WEB = 0x80000000, // system web server
    QORV_SRV_USER_WEB = 0x40,      // user web server
    QORV_SRV_WEBDAV = 0x400000,
    QORV_SRV_PRINT = 0x400,
    QORV_SRV_CROND = 0x8,
    QORV_SRV_THUMBD = 0x80,
    QORV_SRV_FLVD = 0x4000,
    QORV_SRV_SURVEILLANCE = 0x2000, // only without QORV_SRV_DATABASE
    QORV_SRV_NFS = 0x8000,
    QORV_SRV_RECOVERY = 0x10000, // stop removes the recovery markers; never reported
    QORV_SRV_AVAHI = 0x20000,
    QORV_SRV_RELAYD = 0x40000,
    QORV_SRV_LOGD = 0x80000,
    QORV_SRV_ISCSI = 0x100000,
    QORV_SRV_NSLCD = 0x800000,
    QORV_SRV_SLAPD = 0x2000000,
};

// Bits of the result mask of QLIBNetService.
enum : uint32_t {
    QORV_SRV_DONE_AFP = 0x1,
    QORV_SRV_DONE_SMB = 0x4,
    QORV_SRV_DONE_FTP = 0x8,
    QORV_SRV_DONE_MYSQL = 0x10,
    QORV_SRV_DONE_PGSQL = 0x20,
    QORV_SRV_DONE_NODAEMON_200 = 0x40,
    QORV_SRV_DONE_NETBKP = 0x80,
    QORV_SRV_DONE_DMS = 0x100,
    QORV_SRV_DONE_WEB = 0x200, // any of the three web servers
    QORV_SRV_DONE_PRINT = 0x800,
    QORV_SRV_DONE_NODAEMON_800 = 0x1000,
    QORV_SRV_DONE_INDEXD = 0x2000,
    QORV_SRV_DONE_CROND = 0x4000,
    QORV_SRV_DONE_THUMBD = 0x8000,
    QORV_SRV_DONE_SURVEILLANCE = 0x10000,
    QORV_SRV_DONE_FLVD = 0x20000,
    QORV_SRV_DONE_NFS = 0x40000,
    QORV_SRV_DONE_AVAHI = 0x80000,
    QORV_SRV_DONE_RELAYD = 0x100000,
    QORV_SRV_DONE_LOGD = 0x200000,
    QORV_SRV_DONE_ISCSI = 0x400000,
    QORV_SRV_DONE_NSLCD = 0x1000000,
    QORV_SRV_DONE_SLAPD = 0x8000000,
    QORV_SRV_DONE_SFTP = 0x10000000,
};

// Change bits of a change record, and the services each adds to a request.
enum : int32_t {
    QORV_SRV_CHANGE_IP = 0x1,
    QORV_SRV_CHANGE_HOSTNAME = 0x2,
    QORV_SRV_CHANGE_MTU = 0x4,
};
enum : uint32_t {
    QORV_SRV_WIDEN_IP = 0x160005,      // AFP, SMB, Avahi, relay daemon, iSCSI target
    QORV_SRV_WIDEN_HOSTNAME = 0x20005, // AFP, SMB, Avahi
    QORV_SRV_WIDEN_MTU = 0x7C7FD7FD,
    QORV_SRV_FILE_SERVICES = 0x4008015, // AFP, SMB, FTP, NFS, SFTP
};

// The service hook record: the plug-in handle, then the change bits, the
// daemon action and the result. A caller's change record has the same
// layout; only its change bits are read.
struct SERVICE_PLUGIN_DATA {
    PLUGIN_COMMON_DATA stPlugin;
    int32_t nChange;
    int32_t nAction;
    int32_t nResult;
};

// Runs the action on every service of the request mask (widened by the
// change record's bits) and returns the mask of those that succeeded, or -1
// (0x0D00 for an empty request without change bits; the lock not taken; the
// hooks not set up).
int QLIBNetService(uint32_t uMask, int nAction, const SERVICE_PLUGIN_DATA *pstChange);
// Hands the record's change bits, action and result to the "service" hooks
// and runs them with run code 4 or 5. 0, or -1 (record not set up, a
// variable not set, the run failed).
int NetServiceIPluginRun(int nRunCode, SERVICE_PLUGIN_DATA *pstServicePlugin);
// Reloads the daemons that serve shared folders (AFP, SMB, FTP, NFS, SFTP).
// The result mask, or -1.
int QORVServiceFileServicesReload();

// Controls the DDNS daemon: stop, start or restart (both restart it), or
// reload (SIGHUP to the heartbeat and DDNS daemons). 1 when done, 0 when a
// stop or reload finds no daemon, -1 on failure; 1 for another action.
int QORVServiceDDNSDaemonAction(int nAction);

// Switches the FTP server on (1) or off (0): "runftpd" and its start script.
// 0, or -1 (0x0D00 for another flag).
int QORVServiceFTPEnable(int blEnable);
// 1 when "runftpd" is "yes" (any case), read under the info lock; 0
// otherwise, also when the lock or the key cannot be had.
int QORVServiceFTPIsEnabled();
// 1 when FTP is switched on and an "ftpd" runs, 0 when not, -1 when the
// lock, the process lookup or the unlock fails.
int QORVServiceFTPIsRunning();
// Kills every process of the program with SIGKILL, looking again until none
// is listed, for a bounded number of rounds. 0, or -1 (0x0D00, a failed
// lookup, or 0x8100 when one is still listed after the last round).
int QORVServiceProcKillAll(const char *szName);
