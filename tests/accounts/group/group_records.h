// What the group tests of this folder share: the guard that frees a group
// record the library allocated, and the part files of the group database.
#pragma once

#include "qorv_group.h"

struct GroupPtr {
    PQORVGROUP p = nullptr;
    ~GroupPtr() { QORVGroupFree(p); }
};

inline const char *const kGroupDbSuffixes[] = {".name.2668", ".id.2668", ".desc.2668"};
