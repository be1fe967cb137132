// Grants the unit's own programs read access to the SNMP daemon: a line
// "rocommunity <community> localhost" in "/usr/qorv/etc/snmpd.conf". The
// community is the setting "snmp_local_community" of the migration
// settings.
//
// The line is added only when it is missing, at the end and on a line of
// its own; the user's lines stay whether the daemon runs or not. The file
// is replaced whole through a temporary file beside it, keeping its owner
// and mode; a unit without it gets one holding the line alone.
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"

namespace
{

// The community of the shipped configuration.
const char *const kLocalCommunity = "mirk";

// A community goes into a line of words: no blank, no line break, nothing
// the daemon would read as the start of a comment.
bool IsCommunity(const std::string &text)
{
    if (text.empty() || text[0] == '#') {
        return false;
    }
    for (unsigned char c : text) {
        if (c <= ' ' || c == 0x7F) {
            return false;
        }
    }
    return true;
}

bool HasLine(const std::string &conf, const std::vector<std::string> &want)
{
    std::istringstream lines(conf);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        std::string word;
        while (in >> word) {
            words.push_back(word);
        }
        if (words == want) {
            return true;
        }
    }
    return false;
}

} // namespace

int UpdateSNMPLocalCommunity()
{
    std::string strCommunity = MIGRSettingGet("snmp_local_community", kLocalCommunity);
    if (!IsCommunity(strCommunity)) {
        QLIB_LOGERR("Bad setting snmp_local_community of %s", SZF_MIGRATION_SETTINGS);
        return -1;
    }
    std::string strConf;
    if (MIGRReadFile(SZF_SNMPD_CONF, strConf) != 0) {
        if (errno != ENOENT) {
            QLIB_LOGERR("fail to open [%s]! errno=%d/%m", SZF_SNMPD_CONF, errno);
            return -1;
        }
        strConf.clear();
    }
    if (HasLine(strConf, {"rocommunity", strCommunity, "localhost"})) {
        return 0;
    }
    MIGRREWRITE rewrite;
    if (MIGRReplaceFile(SZF_SNMPD_CONF, MIGRLineEnded(strConf) + "rocommunity " + strCommunity + " localhost\n", 0644,
                        &rewrite) != 0) {
        errno = rewrite.err;
        QLIB_LOGERR("fail to open [%s]! errno=%d/%m", SZF_SNMPD_CONF, rewrite.err);
        return -1;
    }
    return 0;
}
