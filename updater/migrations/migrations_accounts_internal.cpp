// Helpers of the account-file migrations.
#include "migrations_accounts_internal.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "migrations_internal.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_user.h"

std::string_view MIGRAccountLineName(std::string_view line)
{
    // Only one trailing line feed is dropped: "alice:x:1000\n" gives "alice", and "alice\n", which
    // has no colon, gives "alice".
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    size_t colon = line.find(':');
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

int MIGRAccountFileHasName(const char *szFile, std::string_view name)
{
    std::string data;
    if (MIGRReadFile(szFile, data) != 0) {
        // A missing file counts as holding no name, so a file not yet created reads as empty; any
        // other read failure gives -1.
        return errno == ENOENT ? 0 : -1;
    }
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        std::string_view line(data.data() + pos, (end == std::string::npos ? data.size() : end) - pos);
        pos = end == std::string::npos ? data.size() : end + 1;
        // Comment lines are skipped even when they hold a colon, so a commented-out entry never
        // counts.
        if (line.starts_with("#")) {
            continue;
        }
        // A line without ':' is skipped, so a blank or stray word line cannot match.
        if (line.find(':') != std::string_view::npos && MIGRAccountLineName(line) == name) {
            return 1;
        }
    }
    return 0;
}

bool MIGRIsAdminOrGuest(std::string_view name)
{
    // The length is checked first, so "administrator" does not match; strncasecmp ignores case, so
    // "Admin" and "GUEST" do.
    return (name.size() == 5 && strncasecmp(name.data(), "admin", 5) == 0) ||
           (name.size() == 5 && strncasecmp(name.data(), "guest", 5) == 0);
}

void MIGRAccountDbRefresh(int fDbs)
{
    struct stat st;
    // A database is rebuilt only when its file exists. A failure is logged and not returned, so
    // the migration still counts as done.
    if ((fDbs & MIGR_ACCOUNT_DB_USERS) && stat(QORV_USER_DB_PREFIX QORV_USER_DB_SUFFIX_NAME, &st) == 0 &&
        QORVUserDBRebuild() != 0) {
        QLIB_LOGERR("QORVUserDBRebuild failed. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
    }
    if ((fDbs & MIGR_ACCOUNT_DB_GROUPS) && stat(QORV_GROUP_DB_PREFIX QORV_GROUP_DB_SUFFIX_NAME, &st) == 0 &&
        QORVGroupDBRebuild() != 0) {
        QLIB_LOGERR("QORVGroupDBRebuild failed. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
    }
}
