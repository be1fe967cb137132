// Drops the system users (uid 0 to 1023) from the Samba password file:
// they never log in over SMB, and their hashes should not linger. Every
// other line, comments and lines whose uid is no number included, stays
// byte for byte; the file keeps its owner and mode. A unit without the
// file has nothing to do; a line that cannot be written fails the whole
// rewrite and leaves the file as it was.
#include <cerrno>
#include <string>
#include <string_view>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "migrations_internal.h"
#include "qlib_err.h"

namespace
{

constexpr unsigned kFirstUserUid = 1024;

bool IsSystemUserLine(std::string_view line)
{
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return false;
    }
    line.remove_prefix(start);
    if (line.empty() || line[0] == '\n' || line[0] == '#') {
        return false;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string_view rest = line.substr(colon + 1);
    size_t digits = 0;
    unsigned value = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        if (value < kFirstUserUid) {
            value = value * 10 + static_cast<unsigned>(rest[digits] - '0');
        }
        ++digits;
    }
    return digits > 0 && digits < rest.size() && rest[digits] == ':' && value < kFirstUserUid;
}

} // namespace

int UpdateSmbpasswdRemoveSystemUsers()
{
    MIGRREWRITE rewrite;
    int ret = MIGRRewriteLines(
        SZF_SMBPASSWD, [](const std::string &line) { return IsSystemUserLine(line) ? std::string() : line; }, &rewrite);
    if (ret != 0) {
        errno = rewrite.err;
        switch (rewrite.step) {
        case MIGR_REWRITE_OPEN:
            if (rewrite.err == ENOENT) {
                ret = 0;
            } else {
                QLIB_LOGERR("open %s failed (%m)", SZF_SMBPASSWD);
            }
            break;
        case MIGR_REWRITE_TEMP:
            QLIB_LOGERR("mkstemp tmpfile failed, %m");
            break;
        case MIGR_REWRITE_READ:
            QLIB_LOGERR("read smbpasswd failed (%m) %d", rewrite.err);
            break;
        case MIGR_REWRITE_WRITE:
            QLIB_LOGERR("write [%s] failed (%m) %d", rewrite.tmpPath.c_str(), rewrite.err);
            break;
        default:
            QLIB_LOGERR("rename %s failed (%m)", rewrite.tmpPath.c_str());
            break;
        }
    } else {
        MIGRAccountDbRefresh(MIGR_ACCOUNT_DB_USERS);
    }
    QLIB_LOGERR("%s, err: %d", "UpdateSmbpasswdRemoveSystemUsers", ret);
    return ret;
}
