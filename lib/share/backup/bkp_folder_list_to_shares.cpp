// The shared folders named by a backup set's folder list ("/share/a:/b/c").
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qlib_szlist.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"

// Appends the share names to the list *ppsl, which must already exist; a null list is refused. A
// name already in that list, by exact case, is not added again. Returns 0, or -1 on bad arguments
// or allocation failure.
int QORVBkpFolderListToShares(const char *szFolders, PQLIBSZLIST *ppsl)
{
    if (!szFolders || !ppsl || !*ppsl) {
        QLIB_LOGERR("Bad paremeter");
        return -1;
    }
    PQLIBSZLIST pslItems = QLIBCSzListAlloc(512);
    if (!pslItems) {
        QLIB_LOGERR("Out of memory!!");
        return -1;
    }
    int ret = 0;
    // When the split fails, ret is -1, so the loop is skipped and the item list is still freed.
    if (QLIBCStrSep(szFolders, ":", &pslItems) < 0) {
        QLIB_LOGERR("QLIBCStrSep() failed");
        ret = -1;
    }
    for (uint32_t i = 0; ret == 0 && i < pslItems->nItem; ++i) {
        std::string item = QLIBCSzListGet(pslItems, static_cast<int>(i));
        if (item.empty()) {
            continue;
        }
        // The second "/"-separated field; an item without one names no share.
        size_t first = item.find('/');
        // The share is the text between the first "/" and the next one. For example, "/share/a"
        // gives "share", "/b/c" gives "b", "x/y" gives "y", and "abc" gives nothing.
        if (first == std::string::npos) {
            continue;
        }
        size_t second = item.find('/', first + 1);
        std::string share =
            item.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        // A failed push stops the loop through ret, and names pushed earlier stay in *ppsl.
        if (QLIBCSzListFind(*ppsl, share.c_str()) < 0 && QLIBCSzListPush(ppsl, share.c_str()) < 0) {
            QLIB_LOGERR("Out of memory!!");
            ret = -1;
        }
    }
    QLIBCSzListFree(pslItems);
    return ret;
}
