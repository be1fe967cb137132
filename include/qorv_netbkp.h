// Network backup: the appliance as the destination of other machines'
// backups through its rsync daemon. Whether the service is switched on, and
// stopping or starting its daemons.
#pragma once

// Actions of QORVNetBkpService.
enum : int {
    QORV_NETBKP_STOP = 1,
    QORV_NETBKP_START = 2,
};

// 1 when "runnetbkp" of "/etc/qorvinfo.conf" is "yes" (any case), read under
// the info lock (shared, 3 seconds); 0 otherwise, also when the lock or the
// key cannot be had.
int QORVNetBkpIsEnabled();
// Stops or starts the rsync and network-backup daemons, then, on a model
// with SSH, restarts (on stop) or starts the SSH daemon. 0, or -1 (0x0D00
// for another action, 0x0A00 when "supportssh" cannot be read).
int QORVNetBkpService(int action);
