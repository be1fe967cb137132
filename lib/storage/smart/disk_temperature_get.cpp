// A disk's temperature for the storage records. Only a running disk is
// asked: a SMART read would spin up a sleeping one. Attribute 194 is the
// temperature; disks without it report 190 (airflow temperature).
#include "qlib_err.h"
#include "qorv_smart.h"

namespace
{

constexpr int kHighestPlausible = 200;

} // namespace

int QORVDiskTemperatureGet(const char *szDevPath)
{
    if (!szDevPath || QORVDiskDeviceIsRunning(szDevPath) != 1) {
        return -1;
    }
    SMART_VALUES stValues;
    if (SmartDataRead(szDevPath, &stValues, nullptr) != 0) {
        QLIB_LOGERR("read value %s fail", szDevPath);
        return -1;
    }
    int nTemperature = SmartAttrTemperatureGet(&stValues);
    if (nTemperature == -1) {
        nTemperature = SmartAttr190TemperatureGet(&stValues);
    }
    return nTemperature > kHighestPlausible ? 0 : nTemperature;
}
