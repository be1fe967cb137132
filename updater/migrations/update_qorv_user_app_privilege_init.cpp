// Creates "/etc/qorvappprivilege.conf" from the old privilege bits of
// "/etc/qorvuser.conf": each user's applications, plus the web file
// manager, which every user had before applications had rights of their
// own. "admin" and "guest" get no line. The file is written whole through
// a temporary file, so a failure leaves the old one as it was; empty lines
// of the misc file are skipped.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qorv_privilege.h"

namespace
{

struct MemStream {
    char *pData = nullptr;
    size_t cb = 0;
    FILE *fp = nullptr;
    ~MemStream()
    {
        // Only the memory is written, and the text was taken after a
        // checked flush: the close has nothing left to report.
        if (fp) {
            (void)fclose(fp);
        }
        free(pData);
    }
};

// The new file's text from the misc file's; 0 or -1.
int BuildPrivileges(const std::string &userConf, std::string *pOut)
{
    MemStream out;
    out.fp = open_memstream(&out.pData, &out.cb);
    if (!out.fp) {
        QLIB_LOGERR("open_memstream failed. errno:%d, message:%m", errno);
        return -1;
    }
    size_t pos = 0;
    while (pos < userConf.size()) {
        size_t end = userConf.find('\n', pos);
        std::string line = userConf.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? userConf.size() : end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t first = line.find(':');
        if (first == std::string::npos) {
            QLIB_LOGERR("bad line in %s: no ':'", SZF_QORVUSER_CONF);
            return -1;
        }
        std::string name = line.substr(0, first);
        if (MIGRIsAdminOrGuest(name)) {
            continue;
        }
        int iFlags = atoi(line.c_str() + first + 1);
        SzListOwner list;
        list.p = QLIBUserPrivilegeFlagsToList(iFlags);
        if (!list.p) {
            QLIB_LOGERR("QLIBUserPrivilegeFlagsToList failed. qorverr=[0x%04X]", QLIBCErrGet());
            return -1;
        }
        if (QLIBCSzListFind(list.p, QORV_PRIV_BINDER) < 0 && QLIBCSzListPush(&list.p, QORV_PRIV_BINDER) < 0) {
            QLIB_LOGERR("QLIBCSzListPush failed!! err=[%d]", QLIBCErrGet());
            return -1;
        }
        if (QLIBUserPrivilegeDumpFp(out.fp, name.c_str(), list.p) != 0) {
            QLIB_LOGERR("QLIBUserPrivilegeDumpFp failed. qorverr=[0x%04X]", QLIBCErrGet());
            return -1;
        }
    }
    if (fflush(out.fp) != 0) {
        return -1;
    }
    pOut->assign(out.pData, out.cb);
    return 0;
}

int WritePrivileges()
{
    std::string userConf;
    if (MIGRReadFile(SZF_QORVUSER_CONF, userConf) != 0) {
        QLIB_LOGERR("open %s failed. errno:%d, message:%m", SZF_QORVUSER_CONF, errno);
        return -1;
    }
    std::string data;
    if (BuildPrivileges(userConf, &data) != 0) {
        return -1;
    }
    MIGRREWRITE rewrite;
    if (MIGRReplaceFile(SZF_QORVAPPPRIVILEGE, data, 0644, &rewrite) != 0) {
        errno = rewrite.err;
        QLIB_LOGERR("write %s failed. errno:%d, message:%m", rewrite.tmpPath.c_str(), rewrite.err);
        return -1;
    }
    if (chmod(SZF_QORVAPPPRIVILEGE, 0644) != 0) {
        QLIB_LOGERR("fchmod failed. errno:%d, message:%m", errno);
    }
    return 0;
}

} // namespace

int UpdateQorvUserAppPrivilegeInit()
{
    int ret = WritePrivileges();
    if (ret == 0) {
        MIGRAccountDbRefresh(MIGR_ACCOUNT_DB_USERS);
    }
    QLIB_LOGERR("%s, ret: %d", "UpdateQorvUserAppPrivilegeInit", ret);
    return ret;
}
