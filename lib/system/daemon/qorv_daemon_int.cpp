// The services of the daemon control, in the order they are handled, with
// what each action runs and what counts as success.
//
// A service whose action runs nothing because of how things stand (its
// switch is off, its daemon is not there) counts as done: there was nothing
// to stop or reload. An action a service does not list does nothing and
// leaves its result bit clear.
#include "qorv_daemon_int.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_proc.h"
#include "qorv_afp.h"
#include "qorv_daemon.h"
#include "qorv_domainlist.h"
#include "qorv_ftp.h"
#include "qorv_netbkp.h"
#include "qorv_win.h"

// Runs a start script under QORV_RC_DIR with one argument, e.g. ("S99ftpd.sh", "start"). The value
// is whatever QLIBCProcExec returns, which the handlers below compare with 0 or -1.
int DaemonIScript(const char *szScript, const char *szArg)
{
    std::string path = std::string(QORV_RC_DIR) + szScript;
    return QLIBCProcExec(path.c_str(), szArg);
}

namespace
{

// What one service's action came to.
enum class Outcome { Done, Failed, Nothing };

Outcome OkIf(bool ok)
{
    return ok ? Outcome::Done : Outcome::Failed;
}

// Maps an action to the word the start scripts take. Any other value gives null, which Printing
// treats as nothing to do.
const char *Word(int nAction)
{
    switch (nAction) {
    case QORV_SRV_STOP:
        return "stop";
    case QORV_SRV_START:
        return "start";
    case QORV_SRV_RESTART:
        return "restart";
    case QORV_SRV_RELOAD:
        return "reload";
    default:
        return nullptr;
    }
}

// How a plain start-script service restarts and reloads.
enum class Restart { Script, StopThenStart };
// What a reload runs for a Plain row. Restart and Hup call the script with that word, and PidFile
// sends SIGHUP to the pid recorded in szPidFile.
enum class Reload { None, Restart, Hup, PidFile, Exportfs };

// Declared ahead so that Handler, which Row holds, can take a Row.
struct Row;
using Handler = Outcome (*)(const Row &row, int nAction);

// The fields are laid out widest first; the constructor takes them in the
// order the table below reads best, with the rarely set ones last.
struct Row {
    // Null only for the database row, which DaemonIRunServices hands to DatabaseGroup instead.
    Handler pfnHandle;
    const char *szScript;
    const char *szPidFile;
    // Tested against the caller's mask. uResult is set when the handler reports Done. Several rows
    // share one result bit (the three web servers share QORV_SRV_DONE_WEB), so that bit is set if
    // any of them succeeded.
    uint32_t uRequest;
    uint32_t uResult;
    Restart restart;
    Reload reload;
    bool blNotWithDatabase; // skipped when the database group is requested
    bool blZeroOnly;        // success is 0, not any exit code

    // Rows that omit the trailing arguments get no script, a script restart, no reload, no pid
    // file, and any non-negative exit as success.
    constexpr Row(uint32_t uRequestIn, uint32_t uResultIn, bool blNotWithDatabaseIn, Handler pfnHandleIn,
                  const char *szScriptIn = nullptr, Restart restartIn = Restart::Script, Reload reloadIn = Reload::None,
                  const char *szPidFileIn = nullptr, bool blZeroOnlyIn = false)
        : pfnHandle(pfnHandleIn), szScript(szScriptIn), szPidFile(szPidFileIn), uRequest(uRequestIn),
          uResult(uResultIn), restart(restartIn), reload(reloadIn), blNotWithDatabase(blNotWithDatabaseIn),
          blZeroOnly(blZeroOnlyIn)
    {
    }
};

// Stop and start pass the action word to the script. Success is ret >= 0 unless blZeroOnly demands
// exactly 0; ret starts at -1, so a path that runs nothing fails.
Outcome Plain(const Row &row, int nAction)
{
    int ret = -1;
    switch (nAction) {
    case QORV_SRV_STOP:
    case QORV_SRV_START:
        ret = DaemonIScript(row.szScript, Word(nAction));
        break;
    case QORV_SRV_RESTART:
        if (row.restart == Restart::Script) {
            ret = DaemonIScript(row.szScript, "restart");
        } else {
            // With StopThenStart, start runs only when stop did not fail, so a failed stop becomes
            // the row's result.
            ret = DaemonIScript(row.szScript, "stop");
            if (ret >= 0) {
                ret = DaemonIScript(row.szScript, "start");
            }
        }
        break;
    case QORV_SRV_RELOAD:
        switch (row.reload) {
        case Reload::None:
            // A row with no reload method leaves its bit clear instead of reporting done.
            return Outcome::Nothing;
        case Reload::Restart:
            ret = DaemonIScript(row.szScript, "restart");
            break;
        case Reload::Hup:
            ret = DaemonIScript(row.szScript, "hup");
            break;
        case Reload::PidFile:
            ret = QLIBCProcSignalByPidFile(row.szPidFile, SIGHUP);
            break;
        case Reload::Exportfs:
            // Without a running [nfsd] there is nothing to re-export, and the 0 counts as success.
            ret = QLIBCProcIsProcAlive("[nfsd]") == 1 ? QLIBCProcExec("/usr/sbin/exportfs", "-ar") : 0;
            break;
        }
        break;
    default:
        return Outcome::Nothing;
    }
    return OkIf(row.blZeroOnly ? ret == 0 : ret >= 0);
}

// Start reports Done whatever the script returns. Stop and restart need exit 0, and restart runs
// start even after a failed stop. Reload counts as done when AFP has no network or is not running.
// Otherwise afpd gets SIGHUP, and papd gets it only if that worked.
Outcome Afp(const Row &row, int nAction)
{
    switch (nAction) {
    case QORV_SRV_STOP:
        return OkIf(DaemonIScript(row.szScript, "stop") == 0);
    case QORV_SRV_START:
        DaemonIScript(row.szScript, "start");
        return Outcome::Done;
    case QORV_SRV_RESTART:
        DaemonIScript(row.szScript, "stop");
        return OkIf(DaemonIScript(row.szScript, "start") == 0);
    case QORV_SRV_RELOAD: {
        if (QORVAfpUtilQueryNetwork() <= 0 || QORVAfpUtilIsRunning() != 1) {
            return Outcome::Done;
        }
        int ret = QLIBCProcSignalByPidFile(QORV_AFPD_PID_FILE, SIGHUP);
        if (ret == 0) {
            ret = QLIBCProcExec("/usr/bin/killall", "-HUP", "papd");
        }
        return OkIf(ret == 0);
    }
    default:
        return Outcome::Nothing;
    }
}

// Only -1 counts as failure here. Restart and reload run both steps even when the first fails, and
// success needs both. A reload with Samba disabled counts as done. Every action except stop and
// unknown ones cleans the domain cache, whether or not it succeeded.
Outcome Smb(const Row &row, int nAction)
{
    bool ok = true;
    switch (nAction) {
    case QORV_SRV_STOP:
        return OkIf(DaemonIScript(row.szScript, "stop") != -1);
    case QORV_SRV_START:
        ok = DaemonIScript(row.szScript, "start") != -1;
        break;
    case QORV_SRV_RESTART:
        ok = DaemonIScript(row.szScript, "stop") != -1;
        ok = DaemonIScript(row.szScript, "start") != -1 && ok;
        break;
    case QORV_SRV_RELOAD:
        if (QORVWinIsSambaEnabled()) {
            ok = QLIBCProcSignalByPidFile("/var/run/nmbd.pid", SIGHUP) == 0;
            ok = QLIBCProcSignalByPidFile("/var/run/smbd.pid", SIGHUP) == 0 && ok;
        }
        break;
    default:
        return Outcome::Nothing;
    }
    // The cached domain share lists are stale once the daemons start anew.
    QORVWinWebfmDomainCacheClean();
    return OkIf(ok);
}

// Stop kills ftpd directly instead of using the script. With FTP disabled, start and reload run
// nothing and count as done, since ret stays 0. Restart kills ftpd, then waits a second and starts
// only if the kill did not fail and FTP is enabled.
Outcome Ftp(const Row &row, int nAction)
{
    int ret = 0;
    switch (nAction) {
    case QORV_SRV_STOP:
        return OkIf(QORVServiceProcKillAll("ftpd") == 0);
    case QORV_SRV_START:
        if (QORVServiceFTPIsEnabled()) {
            ret = DaemonIScript(row.szScript, "start");
        }
        return OkIf(ret != -1);
    case QORV_SRV_RESTART:
        ret = QLIBCProcKill("ftpd", 0);
        if (ret != -1 && QORVServiceFTPIsEnabled()) {
            sleep(1);
            ret = DaemonIScript(row.szScript, "start");
        }
        return OkIf(ret != -1);
    case QORV_SRV_RELOAD:
        if (QORVServiceFTPIsEnabled()) {
            ret = QLIBCProcExec("/usr/bin/killall", "-HUP", "ftpd");
        }
        return OkIf(ret == 0);
    default:
        return Outcome::Nothing;
    }
}

// Only maps the action onto the SFTP service's own codes; the row's script is not used.
Outcome Sftp(const Row &, int nAction)
{
    int nSftpAction;
    switch (nAction) {
    case QORV_SRV_STOP:
        nSftpAction = QORV_SFTP_STOP;
        break;
    case QORV_SRV_START:
        nSftpAction = QORV_SFTP_START;
        break;
    case QORV_SRV_RESTART:
        nSftpAction = QORV_SFTP_RESTART;
        break;
    case QORV_SRV_RELOAD:
        nSftpAction = QORV_SFTP_RELOAD;
        break;
    default:
        return Outcome::Nothing;
    }
    return OkIf(QORVSFTPService(nSftpAction) == 0);
}

// Entries without a daemon: done at once for the actions they take.
Outcome AnyAction(const Row &, int nAction)
{
    // Every value from QORV_SRV_STOP to QORV_SRV_RELOAD inclusive counts as done.
    return nAction >= QORV_SRV_STOP && nAction <= QORV_SRV_RELOAD ? Outcome::Done : Outcome::Nothing;
}

Outcome StopOrStart(const Row &, int nAction)
{
    return nAction == QORV_SRV_STOP || nAction == QORV_SRV_START ? Outcome::Done : Outcome::Nothing;
}

// On stop, pending backup tasks are cancelled first when the cancel tool exists, whether or not
// network backup is enabled. Restart and reload return Nothing after that check. With the service
// disabled, stop and start count as done.
Outcome NetBkp(const Row &, int nAction)
{
    if (nAction == QORV_SRV_STOP && QLIBCFileExist("/usr/qorv/bin/backup_taskcancel_all") == 1) {
        QLIBCProcExec("/usr/qorv/bin/backup_taskcancel_all");
    }
    if (nAction != QORV_SRV_STOP && nAction != QORV_SRV_START) {
        return Outcome::Nothing;
    }
    int ret = 0;
    if (QORVNetBkpIsEnabled()) {
        ret = QORVNetBkpService(nAction == QORV_SRV_STOP ? QORV_NETBKP_STOP : QORV_NETBKP_START);
    }
    return OkIf(ret == 0);
}

// Both print daemons are always run, even when the first fails, and the result needs exit 0 from
// both.
Outcome Printing(const Row &, int nAction)
{
    const char *szWord = Word(nAction);
    if (!szWord) {
        return Outcome::Nothing;
    }
    bool ok = DaemonIScript("S55cupsd.sh", szWord) == 0;
    ok = DaemonIScript("S56gcpd.sh", szWord) == 0 && ok;
    return OkIf(ok);
}

// Stop removes the recovery markers, but every action returns Nothing and the row's result bit is
// 0, so it never shows in the result mask.
Outcome Recovery(const Row &, int nAction)
{
    if (nAction == QORV_SRV_STOP) {
        unlink("/tmp/do_recover.chk");
        unlink("/tmp/do_recover_status.chk");
    }
    return Outcome::Nothing;
}

// The database group: each member reports under its own bit. A restart or
// reload stops the members that use the databases, restarts the two
// database servers and starts the members again.
struct Member {
    const char *szScript;
    uint32_t uResult;
};
constexpr Member kSurveillance = {"S82surveillance.sh", QORV_SRV_DONE_SURVEILLANCE};
constexpr Member kDms = {"S86qorvdms.sh", QORV_SRV_DONE_DMS};
constexpr Member kIndexd = {"S66qorvindexd.sh", QORV_SRV_DONE_INDEXD};
constexpr Member kLogd = {"S23qorvlogd.sh", QORV_SRV_DONE_LOGD};
constexpr Member kPgsql = {"S20pgsql.sh", QORV_SRV_DONE_PGSQL};
constexpr Member kMysql = {"S21mysql.sh", QORV_SRV_DONE_MYSQL};

// Runs the members in the listed order and ORs in the bit of each whose script did not return a
// negative value.
uint32_t RunMembers(std::initializer_list<Member> members, const char *szWord)
{
    uint32_t uDone = 0;
    for (const Member &member : members) {
        if (DaemonIScript(member.szScript, szWord) >= 0) {
            uDone |= member.uResult;
        }
    }
    return uDone;
}

// Stop goes from the database users down to the two servers, and start goes from the servers up.
// For restart and reload the users' stop results are dropped: a user's bit comes from its start,
// and a server's bit from its restart. Any other action returns 0.
uint32_t DatabaseGroup(int nAction)
{
    switch (nAction) {
    case QORV_SRV_STOP:
        return RunMembers({kSurveillance, kDms, kIndexd, kLogd, kPgsql, kMysql}, "stop");
    case QORV_SRV_START:
        return RunMembers({kPgsql, kMysql, kLogd, kIndexd, kDms, kSurveillance}, "start");
    case QORV_SRV_RESTART:
    case QORV_SRV_RELOAD: {
        RunMembers({kSurveillance, kDms, kIndexd, kLogd}, "stop");
        uint32_t uDone = RunMembers({kPgsql, kMysql}, "restart");
        return uDone | RunMembers({kLogd, kIndexd, kDms, kSurveillance}, "start");
    }
    default:
        return 0;
    }
}

// Rows are handled top to bottom in this order. Rows with true in the third column are skipped
// whenever QORV_SRV_DATABASE is in the mask; DMS, indexd and surveillance are members of that
// group as well.
const Row kRows[] = {
    {QORV_SRV_AFP, QORV_SRV_DONE_AFP, false, Afp, "S81atalk.sh"},
    {QORV_SRV_SMB, QORV_SRV_DONE_SMB, false, Smb, "S80samba.sh"},
    {QORV_SRV_FTP, QORV_SRV_DONE_FTP, false, Ftp, "S99ftpd.sh"},
    {QORV_SRV_SFTP, QORV_SRV_DONE_SFTP, false, Sftp},
    {QORV_SRV_DMS, QORV_SRV_DONE_DMS, true, Plain, "S86qorvdms.sh", Restart::Script, Reload::Restart},
    {0x800, QORV_SRV_DONE_NODAEMON_800, true, AnyAction},
    {QORV_SRV_INDEXD, QORV_SRV_DONE_INDEXD, true, Plain, "S66qorvindexd.sh", Restart::Script, Reload::Restart},
    {QORV_SRV_DATABASE, 0, false, nullptr}, // the database group, by DatabaseGroup
    {QORV_SRV_NETBKP, QORV_SRV_DONE_NETBKP, false, NetBkp},
    {QORV_SRV_SYS_WEB, QORV_SRV_DONE_WEB, false, Plain, "S97apache-sys.sh", Restart::Script, Reload::PidFile,
     "/var/run/httpd-sys.pid"},
    {QORV_SRV_USER_WEB, QORV_SRV_DONE_WEB, false, Plain, "S97apache-user.sh", Restart::Script, Reload::PidFile,
     "/var/run/httpd-user.pid"},
    {QORV_SRV_WEBDAV, QORV_SRV_DONE_WEB, false, Plain, "S97apache-webdav.sh", Restart::Script, Reload::PidFile,
     "/var/run/httpd-webdav.pid"},
    {0x200, QORV_SRV_DONE_NODAEMON_200, true, StopOrStart},
    {QORV_SRV_PRINT, QORV_SRV_DONE_PRINT, false, Printing},
    {QORV_SRV_CROND, QORV_SRV_DONE_CROND, false, Plain, "S04crond.sh", Restart::StopThenStart},
    {QORV_SRV_THUMBD, QORV_SRV_DONE_THUMBD, false, Plain, "S77qorvmkthumbd.sh", Restart::StopThenStart},
    {QORV_SRV_FLVD, QORV_SRV_DONE_FLVD, false, Plain, "S88qorvmkflvd.sh", Restart::StopThenStart},
    {QORV_SRV_SURVEILLANCE, QORV_SRV_DONE_SURVEILLANCE, true, Plain, "S82surveillance.sh", Restart::StopThenStart},
    {QORV_SRV_NFS, QORV_SRV_DONE_NFS, false, Plain, "S83nfsd.sh", Restart::Script, Reload::Exportfs},
    {QORV_SRV_RECOVERY, 0, false, Recovery},
    {QORV_SRV_AVAHI, QORV_SRV_DONE_AVAHI, false, Plain, "S99avahi.sh"},
    {QORV_SRV_RELAYD, QORV_SRV_DONE_RELAYD, false, Plain, "S13qorvrelayd.sh", Restart::Script, Reload::Hup},
    {QORV_SRV_LOGD, QORV_SRV_DONE_LOGD, false, Plain, "S23qorvlogd.sh", Restart::Script, Reload::None, nullptr, true},
    {QORV_SRV_ISCSI, QORV_SRV_DONE_ISCSI, false, Plain, "S78iscsitrg.sh"},
    {QORV_SRV_NSLCD, QORV_SRV_DONE_NSLCD, false, Plain, "S11nslcd.sh"},
    {QORV_SRV_SLAPD, QORV_SRV_DONE_SLAPD, false, Plain, "S10slapd.sh"},
};

} // namespace

// Each requested row runs once. For example, QORV_SRV_SMB|QORV_SRV_FTP with QORV_SRV_START gives
// QORV_SRV_DONE_SMB, QORV_SRV_DONE_FTP, both or neither, depending on which handlers report Done.
// Mask bits that no row requests are ignored. Nothing and Failed both leave the bit clear.
uint32_t DaemonIRunServices(uint32_t uMask, int nAction)
{
    uint32_t uResult = 0;
    bool blDatabase = (uMask & QORV_SRV_DATABASE) != 0;
    for (const Row &row : kRows) {
        if (!(uMask & row.uRequest) || (row.blNotWithDatabase && blDatabase)) {
            continue;
        }
        // The database row has no handler; its result is the OR of the bits of its members that
        // succeeded.
        if (!row.pfnHandle) {
            uResult |= DatabaseGroup(nAction);
        } else if (row.pfnHandle(row, nAction) == Outcome::Done) {
            uResult |= row.uResult;
        }
    }
    return uResult;
}
