// AFP settings the share layer and the service control read: the
// transports of the AFP daemon's configuration and whether the daemon runs.
#pragma once

#define QORV_AFPD_CONF "/usr/qorv/etc/afpd.conf"
#define QORV_AFPD_PID_FILE "/var/run/afpd.pid"

// Transport bits of QORVAfpUtilQueryNetwork.
enum : int {
    QORV_AFP_TCP = 0x1, // the second field of the configuration's first line is "-tcp"
    QORV_AFP_DDP = 0x2, // the third is "-ddp"
};

// The transports of the first line of "/usr/qorv/etc/afpd.conf", read
// under the AFP lock (shared, 5 seconds): 0 to 3, or -1 (0x0400 lock,
// 0x0900 open, 0x4000 fewer than three fields, 0x0500 unlock).
int QORVAfpUtilQueryNetwork();
// 1 when "runafp" of "/etc/qorvinfo.conf" is present and not "no" (any
// case) and the process named in "/var/run/afpd.pid" exists, else 0.
int QORVAfpUtilIsRunning();

// The Time Machine share: "time_machine_share" of "/etc/qorvinfo.conf"
// (empty when none), "time_machine_share_map" as last set.
#define QORV_AFP_TM_KEY "time_machine_share"
#define QORV_AFP_TM_MAP_KEY "time_machine_share_map"
// 1 with the share's name in szBuf, 0 when none is set, -1 (0x0D00 bad
// buffer, 0x0100 a name that does not fit, or the read's code).
int QORVAfpUtilTimeMachineGet(char *szBuf, int cbBuf);
// Makes szNewName the Time Machine share when szOldName is null or names
// the current one (any case), and restarts the service announcer. 0 (also
// when nothing changed), or -1.
int QORVAfpUtilTimeMachineSet(const char *szOldName, const char *szNewName);
// Clears the Time Machine share when it is szName (any case) and restarts
// the announcer. 0 or -1.
int QORVAfpUtilTimeMachineDel(const char *szName);
