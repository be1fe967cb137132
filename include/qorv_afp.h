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
