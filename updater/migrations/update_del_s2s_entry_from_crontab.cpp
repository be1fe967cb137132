// Removes the crontab jobs of the share-to-share sync tasks: the sync
// service now runs its tasks itself, and a job left in the crontab would
// run each task a second time.
#include <string>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_szlist.h"
#include "qorv_sched.h"

namespace
{

const char *const kS2STaskConf = "/usr/qorv/etc/S2STask.conf";
const char *const kS2SSyncer = "/usr/qorv/bin/s2s_syncer";

} // namespace

int UpdateDelS2SEntryFromCrontab()
{
    int ret = 0;
    if (QLIBCFileCheckKeyValue(QLIB_DEFAULTS_INFO_FILE, "support_s2s", "yes", 0) != 1) {
        return 0;
    }
    PQLIBSZLIST pslTasks = QLIBCSzListAlloc(512);
    if (!pslTasks) {
        QLIB_LOGERR("Out of memory!!, qorverr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        ret = -1;
    } else if (QLIBCFileEnumSection(kS2STaskConf, &pslTasks) < 0) {
        QLIB_LOGERR("Not found S2S tasks!!, qorverr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
    } else {
        for (uint32_t i = 0; i < pslTasks->nItem; ++i) {
            const char *szTask = QLIBCSzListGet(pslTasks, static_cast<int>(i));
            if (!szTask) {
                continue;
            }
            std::string strCmd = std::string(kS2SSyncer) + " sync \"" + szTask + "\"";
            if (QORVScheduleRemove(strCmd.c_str()) < 0) {
                QLIB_LOGERR("QORVScheduleRemove() failed!! szCmd=[%s], qorverr=[0x%04X %s:%d]", strCmd.c_str(),
                            QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            }
        }
    }
    QLIBCSzListFree(pslTasks);
    QLIB_LOGERR("%s, err: %d", "UpdateDelS2SEntryFromCrontab", ret);
    return ret;
}
