// The MTU change the updater makes around its run: the card is set only at
// gigabit speeds (where larger frames are in use) and is given 5 seconds
// to settle; the configured value is written in every case, so the
// settings keep what was asked even when the card refused it.
#include <chrono>
#include <thread>

#include "qorv_net_int.h"

int QORVNetSetMTUValue(const char *szValue, const char *szIfname)
{
    if (!szValue || !szIfname) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    bool bFailed = false;
    QORVNETETHINFO ethInfo = {0, 0, 0};
    if (QORVNetGetEthInfo(&ethInfo, szIfname) < 0) {
        QLIB_LOGERR("Can not get EthInfo(%X).", QLIBCErrGet());
        ethInfo.nSpeed = 100;
        bFailed = true;
    }
    if (ethInfo.nSpeed == 1000 || ethInfo.nSpeed == 10000) {
        if (QORVNetSetMTUEth(szValue, szIfname) < 0) {
            QLIB_LOGERR("Failed to ifconfig MTU Value(0x%04X)", QLIBCErrGet());
            bFailed = true;
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));
    }
    if (QORVNetConfSetMTUValue(szValue, szIfname) < 0) {
        QLIB_LOGERR("Failed to ifconfig MTU Value(0x%04X)", QLIBCErrGet());
        return -1;
    }
    return bFailed ? -1 : 0;
}
