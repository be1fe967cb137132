// What the space tests of this folder share: an array whose members are all
// in sync, as the kernel would show it, and the guard of a space chain the
// library allocated.
#pragma once

#include <string>
#include <vector>

#include "fixture_raid.h"
#include "qorv_space.h"

inline fixture::RaidArray InSyncArray(int md, int level, const std::vector<std::string> &members,
                                      const std::string &uuid)
{
    fixture::RaidArray array;
    array.md = md;
    array.level = level;
    array.raidDisks = static_cast<int>(members.size());
    for (const std::string &member : members) {
        array.members.push_back({member, "in_sync", ""});
    }
    array.componentKiB = 1024;
    array.uuid = uuid;
    return array;
}

struct Spaces {
    SPACE_INFO *p = nullptr;
    ~Spaces() { QORVSpaceInfoFree(p); }
    std::vector<const SPACE_INFO *> All() const
    {
        std::vector<const SPACE_INFO *> all;
        for (const SPACE_INFO *s = p; s; s = s->pNext) {
            all.push_back(s);
        }
        return all;
    }
    const SPACE_INFO *ByReference(const std::string &reference) const
    {
        for (const SPACE_INFO *s = p; s; s = s->pNext) {
            if (reference == s->szReference) {
                return s;
            }
        }
        return nullptr;
    }
};
