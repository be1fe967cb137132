// Reads a disk's SMART values and, on request, its thresholds. A disk with
// SMART switched off aborts the first read; it is switched on and read once
// more. A thresholds page is only handed out when its checksum holds.
#include <fcntl.h>
#include <syslog.h>

#include "qorv_smart.h"
#include "qorv_smart_cmd.h"

int SmartDataRead(const char *szDevPath, SMART_VALUES *pstValues, SMART_THRESHOLDS *pstThresholds)
{
    if (!pstValues || !szDevPath) {
        syslog(LOG_ERR, "%s(%d) Bad parameter", __func__, __LINE__);
        return -1;
    }
    smart::Fd dev(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d) open device %s fail", __func__, __LINE__, szDevPath);
        return -1;
    }
    if (SmartValuesRead(szDevPath, dev.fd, pstValues) != 0) {
        if (SmartEnable(szDevPath, dev.fd) != 0) {
            syslog(LOG_ERR, "%s(%d) enable smart %s fail", __func__, __LINE__, szDevPath);
            return -1;
        }
        if (SmartValuesRead(szDevPath, dev.fd, pstValues) != 0) {
            syslog(LOG_ERR, "%s(%d) read value %s fail", __func__, __LINE__, szDevPath);
            return -1;
        }
    }
    if (pstThresholds) {
        SMART_COMMAND_INTERFACE pfnCommand = SmartCommandInterfaceGet(szDevPath);
        if (pfnCommand(dev.fd, SMART_CMD_READ_THRESHOLDS, reinterpret_cast<char *>(pstThresholds)) != 0 ||
            SmartSectorChecksum(pstThresholds) != 0) {
            syslog(LOG_ERR, "%s(%d) read threshhold %s fail", __func__, __LINE__, szDevPath);
            return -1;
        }
    }
    return 0;
}
