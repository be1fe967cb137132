// What the RAID tests of this folder share: the guard that frees an array
// record the library allocated, and the names of an array's member disks.
#pragma once

#include <string>
#include <vector>

#include "qorv_raid.h"

struct Info {
    RAID_INFO *p = nullptr;
    ~Info() { QORVRaidInfoFree(p); }
};

inline std::vector<std::string> Names(const RAID_DISK *p)
{
    std::vector<std::string> names;
    for (; p; p = p->pNext) {
        names.emplace_back(p->szName);
    }
    return names;
}
