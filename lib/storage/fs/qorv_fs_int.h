// What the file-system family shares inside: the type-name table, the
// statfs magic numbers, the mount-point boundary rule.
#pragma once

#include <string>

#include "qorv_fs.h"

namespace fs
{

// The type names in code order, slots of 10 characters.
extern const char kTypeNames[FS_TYPE_COUNT][10];

// The type code of a statfs magic number, or -1.
int TypeFromMagic(unsigned long magic);

// True when szMount is szFolder or lies below it: szFolder without one
// trailing '/' is a leading part of szMount followed by its end or '/'.
bool AtOrBelow(const char *szMount, const char *szFolder);

} // namespace fs
