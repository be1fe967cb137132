// Whether SMS is switched on: the configuration must also be readable.
#include <memory>

#include "qlib_err.h"
#include "qorv_sms.h"

int QORVSmsIsEnabled()
{
    std::unique_ptr<QORVSMSCONF, void (*)(QORVSMSCONF *)> conf(QORVSmsConfGet(), QORVSmsConfFree);
    if (!conf) {
        QLIB_LOGERR("Fail to get sms configuration!! qorverr=[0x%04X]", QLIBCErrGet());
        return 0;
    }
    return conf->iEnabled ? 1 : 0;
}
