// Opens the three parts of a group database at a prefix and builds the
// database when a part had to be created. The built parts are closed and
// opened again: Berkeley DB writes a file only when it is closed, and a
// part that does not close whole must not be taken for built.
#include <fcntl.h>

#include <string>

#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupDBOpenFile(PQORVGROUPDB *ppGroupDB, const char *szPrefix)
{
    if (!ppGroupDB || !szPrefix || !*szPrefix) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVGROUPDB pNew = nullptr;
    int ret = GroupDBOpenFiles(&pNew, szPrefix);
    if (ret < 0) {
        return -1;
    }
    if (ret == 0) {
        QORVGroupDBClose(*ppGroupDB);
        *ppGroupDB = pNew;
        return 0;
    }
    if (QORVGroupDBBuild(pNew) != 0) {
        QORVGroupDBClose(pNew);
        return -1;
    }
    for (int i = 0; i < GROUP_DB_NPARTS; ++i) {
        PQLIBBDB *ppPart = GroupDbPart(pNew, i);
        if (!*ppPart) {
            continue;
        }
        std::string path = std::string(szPrefix) + g_rgszGroupDbSuffix[i];
        int rc = QLIBCBdbClose(*ppPart);
        *ppPart = rc == 0 ? QLIBCBdbOpen(path.c_str(), O_RDWR, i == GROUP_DB_GID_INDEX ? 1 : 0) : nullptr;
        if (!*ppPart) {
            QLIB_LOGERR("QLIBCBdbOpen [%s] failed. qorverr=0x%04X", path.c_str(), QLIBCErrGet());
            QORVGroupDBClose(pNew);
            return -1;
        }
    }
    QORVGroupDBClose(*ppGroupDB);
    *ppGroupDB = pNew;
    return 1;
}
