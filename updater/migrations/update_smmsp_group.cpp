// Lets "admin" submit mail: the mail submission program runs with the
// group "smmsp", so "admin" joins it. The members are edited as a list:
// "admin" goes before "nobody", or last when "nobody" is no member, and
// every other member stays. A unit where "admin" is a member already has
// nothing to do.
#include <strings.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

bool SameName(std::string_view a, const char *szB)
{
    return a.size() == strlen(szB) && strncasecmp(a.data(), szB, a.size()) == 0;
}

// The line with "admin" among its members; "" when it is a member already.
std::string WithAdmin(const std::string &line)
{
    // name:password:gid:members; a line that ends after the gid has none.
    size_t third = std::string::npos;
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        third = line.find(':', pos);
        if (third == std::string::npos) {
            break;
        }
        pos = third + 1;
    }
    std::string head = third == std::string::npos ? line + ":" : line.substr(0, third + 1);
    std::string_view members =
        third == std::string::npos ? std::string_view() : std::string_view(line).substr(third + 1);

    std::vector<std::string_view> list;
    while (!members.empty()) {
        size_t comma = members.find(',');
        std::string_view item = members.substr(0, comma);
        if (!item.empty()) {
            list.push_back(item);
        }
        members = comma == std::string_view::npos ? std::string_view() : members.substr(comma + 1);
    }
    size_t at = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        if (SameName(list[i], "admin")) {
            return "";
        }
        if (at == list.size() && SameName(list[i], "nobody")) {
            at = i;
        }
    }
    list.insert(list.begin() + static_cast<long>(at), "admin");
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            head += ',';
        }
        head += list[i];
    }
    return head;
}

} // namespace

int UpdateSmmspGroup()
{
    const char *szKey = "smmsp:";
    int ret = 0;
    char szLine[1024];
    if (QLIBCFileGetLine(SZF_GROUP, szKey, szLine, sizeof(szLine), QLIB_LINE_BEGIN) <= 0) {
        QLIB_LOGERR("QLIBCFileGetLine() failed! file=[%s] key=[%s] errno=[0x%04X]", SZF_GROUP, szKey, QLIBCErrGet());
    } else {
        std::string newLine = WithAdmin(szLine);
        if (!newLine.empty()) {
            if (QLIBCFileSetLine(SZF_GROUP, szKey, newLine.c_str(), QLIB_LINE_BEGIN) <= 0) {
                QLIB_LOGERR("QLIBCFileSetLine() write %s failed! key=[%s] errno=[0x%04X]", SZF_GROUP, szKey,
                            QLIBCErrGet());
                ret = -1;
            } else {
                MIGRAccountDbRefresh(MIGR_ACCOUNT_DB_GROUPS);
            }
        }
    }
    QLIB_LOGERR("%s, err=%d", "UpdateSmmspGroup", ret);
    return ret;
}
