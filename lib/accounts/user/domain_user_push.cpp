// Adds a name to a list of domain users: only domain names, each once.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_user.h"

int DomainUserPush(const char *szName, PQLIBSZLIST *ppList, PQLIBSZHASH *ppSeen)
{
    if (!szName || !ppList || !*ppList || !ppSeen || !*ppSeen) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!strchr(szName, '\\') || QLIBCSzHashGetValue(*ppSeen, szName)) {
        return 0;
    }
    if (QLIBCSzHashSetValue(ppSeen, szName, "1") < 0) {
        QLIB_LOGERR("HashSetValue %s fail", szName);
        return -1;
    }
    if (QLIBCSzListPush(ppList, szName) < 0) {
        QLIB_LOGERR("ListPush %s fail", szName);
        return -1;
    }
    return 1;
}
