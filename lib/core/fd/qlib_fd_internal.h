// What the opens of planted-at names share: one open checked on its
// descriptor, with or without the owner counting.
#pragma once

#include <sys/types.h>

namespace qlibfd
{

// Opens szName in the folder fdDir (AT_FDCWD: a path) without following a
// link and keeps a regular file with one link, owned by root or this
// process's user unless blAnyOwner; with O_CREAT anything else at the name
// is removed and the file made anew exclusively. As QLIBCFdOpenOwn.
int OpenChecked(int fdDir, const char *szName, int flags, mode_t mode, bool blAnyOwner);

} // namespace qlibfd
