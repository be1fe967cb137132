// Lists user names by kind (bits 1 local, 2 domain, 8 directory) into the
// caller's list, in database key order, hidden accounts left out: the
// system accounts below uid 1024 but 1022, and the guest account on a
// model without it. Bit 4 first adds the domain users the shares' write
// lists name, so a domain user may be listed twice with bits 2 and 4.
#include <string>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int QORVUserEnum(PQLIBSZLIST *ppList, int iMask)
{
    if (!ppList || !*ppList || !(iMask & 0xF)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int nShareUsers = 0;
    if (iMask & QORV_USER_ENUM_SHARE_DOMAIN) {
        nShareUsers = QORVUserPushDUserUsed(ppList);
        if (nShareUsers < 0) {
            return -1;
        }
    }
    UserDbRead read;
    if (!read.Db()) {
        return read.Finish(-1);
    }
    int n = UserDbForEachListed(read.Db(), iMask, false, [&](const std::string &name, int32_t, int32_t) {
        return QLIBCSzListPush(ppList, name.c_str()) >= 0;
    });
    return read.Finish(n < 0 ? n : nShareUsers + n);
}
