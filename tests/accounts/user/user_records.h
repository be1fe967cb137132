// What the user tests of this folder share: the guard that frees a user
// record the library allocated, and the part files of the user database.
#pragma once

#include "qorv_user.h"

struct UserPtr {
    PQORVUSER p = nullptr;
    ~UserPtr() { QORVUserFree(p); }
};

inline const char *const kUserDbSuffixes[] = {".name.2668", ".misc.2668", ".shadow.2668",
                                              ".smb.2668",  ".uid.2668",  ".appprivilege.2668"};
