// The share folders that hold a list of backed-up folders, named as they
// lie on the volume ("@NAME@" for the store of an encrypted share).
#include <string>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"

int QORVBkpFoldersToShareDirs(PQLIBSZLIST pslFolders, PQLIBSZLIST *ppsl)
{
    if (!pslFolders || !ppsl || *ppsl) {
        QLIB_LOGERR("Bad paremeter");
        return -1;
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    if (!psl) {
        QLIB_LOGERR("Out of memory!!");
        return -1;
    }
    for (uint32_t i = 0; i < pslFolders->nItem; ++i) {
        std::string folder = QLIBCSzListGet(pslFolders, static_cast<int>(i));
        if (!folder.empty() && folder[0] == '/') {
            folder.erase(0, 1);
        }
        std::string name = folder.substr(0, folder.find('/'));
        if (name.empty()) {
            continue;
        }
        int enc = checkIsEncryptShare(name.c_str());
        if (enc < 0) {
            QLIB_LOGERR("checkIsEncryptShare() failed.");
            QLIBCSzListFree(psl);
            return -1;
        }
        std::string dir = enc ? "@" + name + "@" : name;
        if (QLIBCSzListCaseFind(psl, dir.c_str()) < 0 && QLIBCSzListPush(&psl, dir.c_str()) < 0) {
            QLIB_LOGERR("Out of memory!!");
            QLIBCSzListFree(psl);
            return -1;
        }
    }
    *ppsl = psl;
    return 0;
}
