// Drops the event texts a process has looked up; the next lookup reads the
// events files again.
#include "qorv_log.h"
#include "qorv_log_int.h"

void QORVLogEventTextCacheFree()
{
    PQLIBSZHASH &psh = LogIEventTextCache();
    QLIBCSzHashFree(psh);
    psh = nullptr;
}
