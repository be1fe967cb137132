// Opens the six parts of a user database at a prefix and builds the
// database when a part had to be created. The built parts are closed and
// opened again: Berkeley DB writes a file only when it is closed, and a
// part that does not close whole must not be taken for built.
#include <fcntl.h>

#include <string>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int QORVUserDBOpenFile(PQORVUSERDB *ppUserDB, const char *szPrefix)
{
    if (!ppUserDB || !szPrefix || !*szPrefix) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVUSERDB pNew = nullptr;
    int ret = UserDBOpenFiles(&pNew, szPrefix);
    if (ret < 0) {
        return -1;
    }
    if (ret == 0) {
        QORVUserDBClose(*ppUserDB);
        *ppUserDB = pNew;
        return 0;
    }
    if (QORVUserDBBuild(pNew) != 0) {
        QORVUserDBClose(pNew);
        return -1;
    }
    for (int i = 0; i < USER_DB_NPARTS; ++i) {
        PQLIBBDB *ppPart = UserDbPart(pNew, i);
        std::string path = std::string(szPrefix) + g_rgszUserDbSuffix[i];
        int rc = *ppPart ? QLIBCBdbClose(*ppPart) : 0;
        *ppPart = rc == 0 ? QLIBCBdbOpen(path.c_str(), O_RDWR, i == USER_DB_UID_INDEX ? 1 : 0) : nullptr;
        if (!*ppPart) {
            QLIB_LOGERR("QLIBCBdbOpen [%s] failed. qorverr=0x%04X", path.c_str(), QLIBCErrGet());
            QORVUserDBClose(pNew);
            return -1;
        }
    }
    QORVUserDBClose(*ppUserDB);
    *ppUserDB = pNew;
    return 1;
}
