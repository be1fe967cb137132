// Lists group names by kind, in database key order.
#include <strings.h>

#include <cstring>
#include <string>

#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

// Returns the number of names pushed, or -1; iMask must hold at least one of the local, domain or
// directory bits.
int QORVGroupEnum(PQLIBSZLIST *ppList, int iMask)
{
    if (!ppList || !*ppList || !(iMask & (QORV_ACCOUNT_LOCAL | QORV_ACCOUNT_DOMAIN | QORV_ACCOUNT_DIRECTORY))) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Every return goes through read.Finish, which gets the result to hand back.
    GroupDbRead read;
    if (!read.Db()) {
        return read.Finish(-1);
    }
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    int n = 0;
    for (;;) {
        if (QLIBCBdbCursorGet(read.Db()->pGRPName, 1, &pKey, &cbKey, &pValue, &cbValue) != 0) {
            // Reaching ERR_DB_END ends the walk normally and keeps the count; any other cursor
            // error turns the result into -1.
            if (QLIBCErrGet() != ERR_DB_END) {
                QLIB_LOGERR("QORVGroupDBGetByCursor error. qorverr=0x%04X", QLIBCErrGet());
                QLIB_ERR_SET(ERR_ENUM_CURSOR);
                n = -1;
            }
            break;
        }
        // strnlen bounds key and value by their stored lengths, whether or not they end in a null
        // byte.
        std::string key(static_cast<const char *>(pKey), strnlen(static_cast<const char *>(pKey), cbKey));
        std::string line(static_cast<const char *>(pValue), strnlen(static_cast<const char *>(pValue), cbValue));
        if (!(AccountTypeOfName(key.c_str()) & iMask)) {
            continue;
        }
        // The gid is the third field: for "Staff:x:100:bob", first is 5, second is 7 and gidText
        // is "100"; a line with fewer than two colons is skipped, while an unparsable gid stops
        // the whole walk with -1.
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        size_t third = line.find(':', second + 1);
        std::string gidText =
            line.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
        gid_t gid = 0;
        if (!GroupParseGid(gidText.c_str(), &gid)) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            n = -1;
            break;
        }
        std::string name = line.substr(0, first);
        // Records with gid 0 are left out unless the name is "root" in any case.
        if (gid == 0 && strcasecmp(name.c_str(), "root") != 0) {
            continue;
        }
        // Hidden system groups are dropped only when local groups were asked for and the key is
        // local.
        if ((iMask & QORV_ACCOUNT_LOCAL) && AccountTypeOfName(key.c_str()) == QORV_ACCOUNT_LOCAL &&
            GroupIsHiddenSystem(name.c_str(), gid)) {
            continue;
        }
        if (QLIBCSzListPush(ppList, name.c_str()) < 0) {
            QLIB_LOGERR("QLIBCSzListPush error. qorverr=0x%04X", QLIBCErrGet());
            n = -1;
            break;
        }
        ++n;
    }
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return read.Finish(n);
}
