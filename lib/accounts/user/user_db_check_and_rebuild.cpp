// Decides on every open whether the cached user database is still good.
// A part that is missing or small, or an account file whose time differs
// from the one recorded, makes this process rebuild; a part that another
// process has rebuilt since this handle was opened makes it reopen.
//
// Berkeley DB keeps the pages this process has read, so the deprecated
// mark another process writes into the old file may never show through
// this handle: a part no longer being the file at its path says the same
// and cannot be stale.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

namespace
{

enum class Verdict { Current, Rebuild, Reopen, Failed };

Verdict CheckParts(PQORVUSERDB pUserDB)
{
    for (int i = 0; i < USER_DB_NPARTS; ++i) {
        std::string path = std::string(QORV_USER_DB_PREFIX) + g_rgszUserDbSuffix[i];
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            QLIB_LOGERR("stat(%s) failed, so rebuild db. (errno=%s)", path.c_str(), strerror(errno));
            return Verdict::Rebuild;
        }
        if (st.st_size < 8192) {
            QLIB_LOGERR("st_size(%s)=%lld, so rebuild db.", path.c_str(), static_cast<long long>(st.st_size));
            return Verdict::Rebuild;
        }
        PQLIBBDB pPart = *UserDbPart(pUserDB, i);
        int iDeprecated = QLIBCBdbDeprecatedGet(pPart);
        if (iDeprecated == -1) {
            return Verdict::Failed;
        }
        if (iDeprecated == 1 || accounts::PartReplaced(pPart, path.c_str())) {
            return Verdict::Reopen;
        }
    }
    const struct {
        const char *szFile;
        PQLIBBDB pDb;
    } rgSources[] = {
        {QORV_PASSWD_FILE, pUserDB->pPWDName},
        {QORV_USER_CONF_FILE, pUserDB->pPWDQorvser},
        {QORV_SHADOW_FILE, pUserDB->pPWDShadow},
        {QORV_APPPRIV_FILE, pUserDB->pPWDAppPrivilege},
    };
    for (const auto &s : rgSources) {
        struct stat st;
        if (stat(s.szFile, &st) != 0) {
            QLIB_ERR_SET(accounts::StatErrorCode(errno));
            return Verdict::Failed;
        }
        int ret = QLIBCBdbIsNeedToRebuild(s.pDb, st.st_mtime);
        if (ret < 0) {
            return Verdict::Failed;
        }
        if (ret == 1) {
            return Verdict::Rebuild;
        }
    }
    return Verdict::Current;
}

} // namespace

int QORVUserDBCheckAndRebuild(PQORVUSERDB *ppUserDB)
{
    if (!ppUserDB || !*ppUserDB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVUSERDB pUserDB = *ppUserDB;
    for (int i = 0; i < USER_DB_NPARTS; ++i) {
        if (!*UserDbPart(pUserDB, i)) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    Verdict verdict = CheckParts(pUserDB);
    if (verdict == Verdict::Failed) {
        return -1;
    }
    if (verdict == Verdict::Current) {
        return 0;
    }
    if (verdict == Verdict::Rebuild) {
        if (QORVUserDBRebuild() != 0) {
            QLIB_LOGERR("QORVUserDBRebuild failed, qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
        // The old files, still open here and maybe elsewhere, are marked;
        // the close below writes the mark into them. A damaged old part
        // may not take it: this process goes on to the new files all the
        // same, and the others see the part replaced.
        for (int i = 0; i < USER_DB_NPARTS; ++i) {
            if (QLIBCBdbDeprecatedSet(*UserDbPart(pUserDB, i), 1) != 0) {
                QLIB_LOGERR("marking %s%s deprecated failed, qorverr=0x%04X", QORV_USER_DB_PREFIX,
                            g_rgszUserDbSuffix[i], QLIBCErrGet());
            }
        }
    }
    if (QORVUserDBOpenFile(ppUserDB, QORV_USER_DB_PREFIX) < 0) {
        QLIB_LOGERR("QORVUserDBOpenFile() Error, QLIBError=(0x%04X)", QLIBCErrGet());
        return -1;
    }
    return 1;
}
