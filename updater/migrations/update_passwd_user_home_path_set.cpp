// Moves the home folders of the local users below "/var/services/homes".
// "/etc/passwd" itself is read, not the name service, which would also
// return directory (LDAP) users and write them into the local file. The
// lines of domain and directory accounts ("\" or "@" in the name) and
// lines without a name are dropped; a line this code cannot read as a
// passwd entry is kept as it is. The file keeps its owner and mode.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "migrations_internal.h"
#include "qlib_err.h"

namespace
{

const char *const kHomesFolder = "/var/services/homes";

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        size_t colon = line.find(':');
        fields.push_back(line.substr(0, colon));
        if (colon == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(colon + 1);
    }
}

// A uid field as the unsigned number it is stored as; false when it is no
// number.
bool ParseUid(std::string_view field, unsigned long *pUid)
{
    if (field.empty() || field.size() > 20) {
        return false;
    }
    std::string text(field);
    char *pEnd = nullptr;
    errno = 0;
    long long value = strtoll(text.c_str(), &pEnd, 10);
    if (errno != 0 || *pEnd != '\0') {
        return false;
    }
    *pUid = static_cast<unsigned long>(static_cast<uint32_t>(value));
    return true;
}

std::string NewLine(const std::string &raw)
{
    std::string_view line(raw);
    bool fFeed = !line.empty() && line.back() == '\n';
    if (fFeed) {
        line.remove_suffix(1);
    }
    std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != 7) {
        return raw;
    }
    std::string_view name = fields[0];
    if (name.empty() || name.find('\\') != std::string_view::npos || name.find('@') != std::string_view::npos) {
        return "";
    }
    unsigned long uid = 0;
    if (!ParseUid(fields[2], &uid)) {
        return raw;
    }
    if (uid != 1024 && uid <= 1025) {
        return raw;
    }
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ':';
        }
        if (i == 5) {
            out += kHomesFolder;
            out += '/';
            out += name;
        } else {
            out += fields[i];
        }
    }
    out += '\n';
    return out;
}

} // namespace

int UpdatePasswdUserHomePathSet()
{
    MIGRREWRITE rewrite;
    int ret = MIGRRewriteLines(SZF_PASSWD, NewLine, &rewrite);
    if (ret != 0) {
        errno = rewrite.err;
        switch (rewrite.step) {
        case MIGR_REWRITE_TEMP:
            QLIB_LOGERR("mkstemp passwd tmpfile failed. errno:%d, message:%m", rewrite.err);
            break;
        case MIGR_REWRITE_WRITE:
            QLIB_LOGERR("fsync failed. errno:%d, message:%m", rewrite.err);
            break;
        case MIGR_REWRITE_RENAME:
            QLIB_LOGERR("rename passwd failed. errno:%d, message:%m", rewrite.err);
            break;
        default:
            QLIB_LOGERR("read passwd failed. errno:%d, message:%m", rewrite.err);
            break;
        }
    }
    QLIB_LOGERR("%s, ret: %d", "UPDTpasswdRewrite", ret);
    if (ret != 0) {
        QLIB_LOGERR("%s", "Rewrite /etc/passwd user home failed.");
    } else {
        MIGRAccountDbRefresh(MIGR_ACCOUNT_DB_USERS);
    }
    QLIB_LOGERR("%s, err: %d", "UpdatePasswdUserHomePathSet", ret);
    return ret;
}
