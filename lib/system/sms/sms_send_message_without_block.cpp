// Sends an event's SMS from a detached child, so a slow gateway never holds
// up the caller.
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_sms.h"

void QORVSmsSendMessageWithoutBlock(const char *szTag, PQLIBSZHASH *ppshMacros, const QORVSMSSETTING *pstSmsSetting,
                                    int iSource, int iPrefixMode)
{
    if (!szTag || szTag[0] == '\0') {
        return;
    }
    int ret = QLIBCProcForkNoWaitChild();
    if (ret < 0) {
        QLIB_LOGERR("Failed to fork(). errno=[%d/%m]", errno);
        return;
    }
    if (ret > 0) {
        return;
    }
    QLIBCFileLockCloseAll();
    QORVSmsSendMessage(szTag, ppshMacros, pstSmsSetting, iSource, iPrefixMode);
    _exit(0);
}
