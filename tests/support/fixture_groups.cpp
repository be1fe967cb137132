// The group files and the group database read back by the Berkeley DB
// utilities.
#include "fixture_groups.h"

#include <dirent.h>
#include <unistd.h>

#include "bdb_helpers.h"
#include "fixture.h"

namespace fixture
{

GroupFiles DefaultGroupFiles()
{
    GroupFiles f;
    // The first line is kept verbatim as the file's leading entry. The sales group lists "ALICE"
    // in capitals and carol, who has no account, so tests see how such members are handled.
    f.group = "#$_@GID__INDEX@_$65537$\n"
              "root:x:0:\n"
              "smmsp:x:25:\n"
              "users:x:100:\n"
              "administrators:x:101:admin,alice\n"
              "kept:x:102:\n"
              "sales:x:65536:ALICE,bob,nobody,carol\n"
              "dev:x:65537:\n";
    f.groupDesc = "administrators:System default admin group\n"
                  "sales:The sales team: EMEA\n";
    return f;
}

void LayOutGroups(const GroupFiles &files)
{
    WriteFile("/etc/group", files.group, 0644);
    WriteFile("/etc/group_desc", files.groupDesc, 0644);
    // Deletes every "/tmp" entry whose name starts with ".db.group", covering each suffix
    // GroupDbRecords reads, so the next open rebuilds the database from the files just written.
    if (DIR *pDir = opendir("/tmp")) {
        while (dirent *pEntry = readdir(pDir)) {
            std::string name = pEntry->d_name;
            // rfind(prefix, 0) == 0 tests whether the name starts with the prefix.
            if (name.rfind(".db.group", 0) == 0) {
                unlink(("/tmp/" + name).c_str());
            }
        }
        closedir(pDir);
    }
}

GroupFiles ReadGroupFiles()
{
    return {ReadFile("/etc/group"), ReadFile("/etc/group_desc")};
}

std::vector<std::pair<std::string, std::string>> GroupDbRecords(const std::string &suffix)
{
    // The suffix is appended to the base name; for example, ".name.2668" dumps
    // "/tmp/.db.group.name.2668".
    bdbtest::Records records = bdbtest::Dump("/tmp/.db.group" + suffix);
    for (auto &record : records) {
        // Only the values are passed through Scrambled; the keys stay as stored.
        record.second = bdbtest::Scrambled(record.second);
    }
    return records;
}

} // namespace fixture
