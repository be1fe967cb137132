// Moves the users' right to the web file manager from the application's
// old id to its new one. Only a list that holds the old id changes: it
// loses the old id and holds the new one once; a user without the old id
// never gains the file manager here.
#include <cerrno>
#include <string>
#include <vector>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qorv_privilege.h"

namespace
{

const char *const kOldId = "QORV.BinderWharf";

// The names of the privilege file's lines, "admin" and "guest" left out;
// 0, or -1 when the file cannot be read.
int ListedUsers(std::vector<std::string> *pNames)
{
    std::string data;
    if (MIGRReadFile(SZF_QORVAPPPRIVILEGE, data) != 0) {
        QLIB_LOGERR("open %s failed. errno:%d, message:%m", SZF_QORVAPPPRIVILEGE, errno);
        return -1;
    }
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        std::string_view line(data.data() + pos, (end == std::string::npos ? data.size() : end) - pos);
        pos = end == std::string::npos ? data.size() : end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::string_view name = MIGRAccountLineName(line);
        if (!name.empty() && !MIGRIsAdminOrGuest(name)) {
            pNames->emplace_back(name);
        }
    }
    return 0;
}

void MoveUser(const std::string &name)
{
    SzListOwner list;
    list.p = QLIBUserPrivilegeGet(name.c_str());
    if (!list.p) {
        return;
    }
    bool fOld = false;
    for (int idx; (idx = QLIBCSzListFind(list.p, kOldId)) >= 0;) {
        if (!QLIBCSzListRemove(list.p, idx)) {
            QLIB_LOGERR("QLIBCSzListRemove failed!! err=[%d]", QLIBCErrGet());
            return;
        }
        fOld = true;
    }
    if (!fOld) {
        return;
    }
    if (QLIBCSzListFind(list.p, QORV_PRIV_BINDER) < 0 && QLIBCSzListPush(&list.p, QORV_PRIV_BINDER) < 0) {
        QLIB_LOGERR("QLIBCSzListPush failed!! err=[%d]", QLIBCErrGet());
        return;
    }
    if (QLIBUserPrivilegeSetOne(name.c_str(), list.p) != 0) {
        QLIB_LOGERR("QLIBUserPrivilegeSetOne failed!! err=[%d]", QLIBCErrGet());
    }
}

} // namespace

int RemoveBinderWharfPriv()
{
    std::vector<std::string> names;
    int ret = ListedUsers(&names);
    for (const std::string &name : names) {
        MoveUser(name);
    }
    QLIB_LOGERR("%s, ret: %d", "RemoveBinderWharfPriv", ret);
    return ret;
}
