// Grants over IPv6 the read access the SNMP daemon grants over IPv4: the
// first "rocommunity" line of "/usr/qorv/etc/snmpd.conf" gets a
// "rocommunity6" twin with the same community and source.
//
// The twin goes on a line of its own at the end, and none is added when
// it is there already; the file is replaced whole through a temporary file
// beside it, keeping its owner and mode. A unit without the file has
// nothing to convert.
#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"

namespace
{

// The lines of the file that hold a blank, each split at its first blank
// into its first word and the rest.
std::vector<std::pair<std::string, std::string>> WordedLines(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t blank = line.find_first_of(" \t");
        if (blank != std::string::npos) {
            out.emplace_back(line.substr(0, blank), line.substr(blank + 1));
        }
    }
    return out;
}

} // namespace

int UpdateSNMPConfigforIPv6()
{
    int ret = 0;
    std::string strConf;
    if (MIGRReadFile(SZF_SNMPD_CONF, strConf) != 0) {
        if (errno != ENOENT) {
            QLIB_ERR_SET(ERR_OPEN);
            ret = -1;
        }
        QLIB_LOGERR("%s, err=%d", "UpdateSNMPConfigforIPv6", ret);
        return ret;
    }

    auto lines = WordedLines(strConf);
    auto first = std::find_if(lines.begin(), lines.end(), [](const auto &l) { return l.first == "rocommunity"; });
    if (first != lines.end()) {
        const std::string &rest = first->second;
        bool fTwinThere = std::any_of(lines.begin(), lines.end(),
                                      [&rest](const auto &l) { return l.first == "rocommunity6" && l.second == rest; });
        MIGRREWRITE rewrite;
        if (!fTwinThere && MIGRReplaceFile(SZF_SNMPD_CONF, MIGRLineEnded(strConf) + "rocommunity6 " + rest + "\n", 0644,
                                           &rewrite) != 0) {
            QLIB_LOGERR("Failed to write %s, errno=%d", SZF_SNMPD_CONF, rewrite.err);
            QLIB_ERR_SET(ERR_WRITE);
            ret = -1;
        }
    }
    QLIB_LOGERR("%s, err=%d", "UpdateSNMPConfigforIPv6", ret);
    return ret;
}
