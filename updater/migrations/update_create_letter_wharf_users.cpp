// Adds the mail server's system groups and users (postfix, maildrop,
// dovecot) to the local account files. Whether an account exists is read
// from the local files, not the name service, which would also answer for
// directory accounts that the local files lack.
#include <cerrno>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

struct Account {
    const char *szName;
    const char *szLine;
    const char *szShadow; // users only
};

const Account kGroups[] = {
    {"postfix", "postfix:x:125:postfix", nullptr},
    {"maildrop", "maildrop:x:126:", nullptr},
    {"dovecot", "dovecot:x:143:dovecot", nullptr},
};

const Account kUsers[] = {
    {"postfix", "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin", "postfix:*:10933:0:99999:7:::"},
    {"dovecot", "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin", "dovecot:*:10933:0:99999:7:::"},
};

// Puts the line at the top of the file unless the file has the account;
// 0, 1 when added, or -1.
int AddAccountLine(const char *szFile, const char *szName, const char *szLine)
{
    int has = MIGRAccountFileHasName(szFile, szName);
    if (has < 0) {
        QLIB_LOGERR("read %s failed. errno:%d, message:%m", szFile, errno);
        return -1;
    }
    if (has == 1) {
        return 0;
    }
    if (QLIBCFileAddLine(szFile, nullptr, szLine, 0) <= 0) {
        QLIB_LOGERR("Failed to QLIBCFileAddLine in to %s.", szFile);
        return -1;
    }
    return 1;
}

int CreateAccounts(int *pfChanged)
{
    for (const Account &group : kGroups) {
        int ret = AddAccountLine(SZF_GROUP, group.szName, group.szLine);
        if (ret < 0) {
            return -1;
        }
        *pfChanged |= ret > 0 ? MIGR_ACCOUNT_DB_GROUPS : 0;
    }
    for (const Account &user : kUsers) {
        int ret = AddAccountLine(SZF_PASSWD, user.szName, user.szLine);
        if (ret < 0) {
            return -1;
        }
        *pfChanged |= ret > 0 ? MIGR_ACCOUNT_DB_USERS : 0;
        // The shadow line goes with the passwd line; one that is there
        // already is not doubled.
        ret = AddAccountLine(SZF_SHADOW, user.szName, user.szShadow);
        if (ret < 0) {
            return -1;
        }
        *pfChanged |= ret > 0 ? MIGR_ACCOUNT_DB_USERS : 0;
    }
    return 0;
}

} // namespace

int UpdateCreateLetterWharfUsers()
{
    int fChanged = 0;
    int ret = CreateAccounts(&fChanged);
    MIGRAccountDbRefresh(fChanged);
    QLIB_LOGERR("%s, err: %d", "UpdateCreateLetterWharfUsers", ret);
    return ret;
}
