// Kills every process of a program for good, looking again after each
// round until none is listed. The rounds are bounded: a process that stays
// listed (one whose parent never collects it) fails the call instead of
// holding it forever.
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_daemon.h"

int QORVServiceProcKillAll(const char *szName)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    constexpr int kMaxIds = 256;
    constexpr int kRounds = 10;
    int rgPid[kMaxIds];
    for (int round = 0;; ++round) {
        int cFound = QLIBCPs(szName, rgPid, kMaxIds);
        if (cFound < 0) {
            return -1;
        }
        if (cFound == 0) {
            return 0;
        }
        if (round == kRounds) {
            QLIB_LOGERR("%d process(es) of %s still listed after %d rounds of SIGKILL", cFound, szName, kRounds);
            QLIB_ERR_SET(ERR_SIGNAL);
            return -1;
        }
        pid_t self = getpid();
        for (int i = 0; i < std::min(cFound, kMaxIds); ++i) {
            // Only an id above 0 names one process.
            if (rgPid[i] > 0 && rgPid[i] != self) {
                kill(rgPid[i], SIGKILL);
            }
        }
        usleep(50 * 1000);
    }
}
