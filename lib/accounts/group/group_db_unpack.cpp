// Parses a stored group line, "name:password:gid:members", into a record.
// The password field is not kept: a group has none of its own.
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

// Returns 0 with *ppGroup set by QORVGroupAlloc2, or -1 with the error set; a line that parses but
// cannot be allocated is logged and also gives -1.
int QORVGroupDBUnpack(const char *szLine, PQORVGROUP *ppGroup)
{
    if (!szLine || !ppGroup) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> fields = GroupSplit(szLine, ':');
    // A line that does not split into exactly four colon-separated fields is refused as a bad
    // format before the name or gid is looked at.
    if (fields.size() != 4) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    if (fields[0].empty()) {
        QLIB_ERR_SET(ERR_BAD_GROUP_NAME);
        return -1;
    }
    gid_t gid = 0;
    if (!GroupParseGid(fields[2].c_str(), &gid)) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    std::vector<std::string> members = GroupSplit(fields[3], ',');
    std::vector<const char *> rgszMember;
    rgszMember.reserve(members.size() + 1);
    for (const std::string &member : members) {
        rgszMember.push_back(member.c_str());
    }
    // The member array ends with a null pointer, as gr_mem does; its pointers point into members,
    // which lives until QORVGroupAlloc2 has returned.
    rgszMember.push_back(nullptr);
    if (QORVGroupAlloc2(ppGroup, fields[0].c_str(), gid, rgszMember.data()) != 0) {
        QLIB_LOGERR("QORVGroupAlloc2 failed. qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
