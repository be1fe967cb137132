// Creates "/etc/qorvuser.conf", the users' misc lines, from the local
// users and their mail addresses in "/etc/mail": every user the system
// made (uid above 1025) gets the old privilege number 11 and the address.
// The file is written whole through a temporary file, so a failure leaves
// the old one as it was. The user list comes from the user database, which
// is built from this file too: a unit that never had it gets it empty
// first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_user.h"

namespace
{

const char *const kMailFile = "/etc/mail";

struct UserList {
    PQORVLOCALUSERINFO p = nullptr;
    ~UserList() { QORVLocalUserInfoFree(&p); }
};

int WriteUserConf()
{
    int fd = open(SZF_QORVUSER_CONF, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        QLIB_LOGERR("get user uid failed. errno=%d", errno);
        return -1;
    }
    close(fd);
    UserList users;
    if (QORVLocalUserInfoEnum(&users.p) < 0) {
        QLIB_LOGERR("QORVLocalUserInfoEnum failed. qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    std::string data;
    for (PQORVLOCALUSERINFO pUser = users.p; pUser; pUser = pUser->pNext) {
        if (pUser->uid <= QORV_UID_GUEST) {
            continue;
        }
        char szMail[1024] = "";
        if (QLIBCFileGetKeyValue(kMailFile, pUser->szName, szMail, sizeof(szMail), 0) < 0) {
            QLIB_LOGERR("QLIBCFileGetKeyValue failed. qorverr=[0x%04X]", QLIBCErrGet());
            szMail[0] = '\0';
        }
        data += pUser->szName;
        data += ":11:";
        data += szMail;
        data += '\n';
    }
    MIGRREWRITE rewrite;
    if (MIGRReplaceFile(SZF_QORVUSER_CONF, data, 0644, &rewrite) != 0) {
        errno = rewrite.err;
        QLIB_LOGERR("write %s failed. errno:%d, message:%m", rewrite.tmpPath.c_str(), rewrite.err);
        return -1;
    }
    if (chmod(SZF_QORVUSER_CONF, 0644) != 0) {
        QLIB_LOGERR("fchmod failed. errno:%d, message:%m", errno);
    }
    return 0;
}

} // namespace

int UpdateUserConfInit()
{
    int ret = WriteUserConf();
    QLIB_LOGERR("%s, ret: %d", "UPDTQorvUserConfInit", ret);
    if (ret != 0) {
        QLIB_LOGERR("%s", " Create /etc/qorvuser failed.");
    } else {
        MIGRAccountDbRefresh(MIGR_ACCOUNT_DB_USERS);
    }
    QLIB_LOGERR("%s, err: %d", "UpdateUserConfInit", ret);
    return ret;
}
