// Names each user or group of a comma-separated list once, in the order a
// string hash lists its keys; the list only gets shorter, so it is
// rewritten in place.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int RemoveSameUsers(char *szUserList)
{
    if (!szUserList) {
        QLIB_LOGERR("szUserList is NULL!!\n");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*szUserList) {
        return 0;
    }
    // One name, however often it is listed, comes out as itself: no hash
    // needed for the most common list (a user or group given one right).
    {
        const char *szFirst = nullptr;
        size_t cbFirst = 0;
        bool blOne = true;
        for (const char *p = szUserList; blOne;) {
            const char *szEnd = strchrnul(p, ',');
            size_t cb = static_cast<size_t>(szEnd - p);
            if (cb > 0 && !szFirst) {
                szFirst = p;
                cbFirst = cb;
            } else if (cb > 0) {
                blOne = cb == cbFirst && memcmp(p, szFirst, cb) == 0;
            }
            if (!*szEnd) {
                break;
            }
            p = szEnd + 1;
        }
        if (blOne) {
            if (szFirst) {
                memmove(szUserList, szFirst, cbFirst);
            }
            szUserList[cbFirst] = '\0';
            return 1;
        }
    }
    share::SzHash hash(QLIBCSzHashAlloc(1024));
    share::SzList keys(QLIBCSzListAlloc(512));
    if (!hash.p || !keys.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::string text = szUserList;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > pos && QLIBCSzHashSetValue(&hash.p, text.substr(pos, end - pos).c_str(), "") < 0) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        pos = end + 1;
    }
    if (QLIBCSzHashEnumKey(hash.p, &keys.p) < 0) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::string joined;
    for (uint32_t i = 0; i < keys.p->nItem; ++i) {
        if (i) {
            joined += ',';
        }
        joined += QLIBCSzListGet(keys.p, static_cast<int>(i));
    }
    memcpy(szUserList, joined.c_str(), joined.size() + 1);
    return 1;
}
