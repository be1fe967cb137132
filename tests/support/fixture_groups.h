// The group files of an appliance (tests/support/fixture_groups.cpp):
// "/etc/group" and "/etc/group_desc", and the group database read back
// with the Berkeley DB utilities.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixture
{

struct GroupFiles {
    std::string group;     // "/etc/group"
    std::string groupDesc; // "/etc/group_desc"
};

// The groups of a small unit whose users are those of DefaultAccountFiles:
// system groups root (0), users (100), administrators (101, admin and
// alice), a group with gid 102 and smmsp (25); local groups sales (65536;
// "ALICE", bob, "nobody" and carol, who does not exist) and dev (65537,
// none); the index line 65537. Descriptions for administrators and sales.
GroupFiles DefaultGroupFiles();
// Writes both files (0644) and removes any group database under "/tmp", so
// the next open builds it from these files.
void LayOutGroups(const GroupFiles &files);
GroupFiles ReadGroupFiles();

// The records of one part of the live group database (".name.2668",
// ".id.2668", ".desc.2668") as db5.3_dump reads the file: keys as stored,
// values unscrambled; in the file's order.
std::vector<std::pair<std::string, std::string>> GroupDbRecords(const std::string &suffix);

} // namespace fixture
