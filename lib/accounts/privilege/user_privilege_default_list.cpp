// The privileges of a user who has no list of his own.
#include <initializer_list>

#include "qorv_privilege.h"

PQLIBSZLIST UserPrivilegeDefaultList()
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    if (!psl) {
        return nullptr;
    }
    for (const char *szId : {QORV_PRIV_RSYNC, QORV_PRIV_FTP, QORV_PRIV_WEBDAV, QORV_PRIV_BINDER}) {
        if (QLIBCSzListPush(&psl, szId) < 0) {
            break;
        }
    }
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_CASE);
    return psl;
}
