// The emulation of the appliance kernel's SMB attributes (state per file
// under "<emu root>/smbattr/").
#pragma once

#include <sys/stat.h>

namespace plat
{

// The emulated attribute bits of the file with this stat record.
int SmbAttrBits(const struct stat &st);

// System call 403 on a kernel without it: request 0x203 sets the hidden
// attribute of the path, 0x206 (a file that is not hidden) clears it.
long SmbEaUpgrade(const char *szPath, long request);

} // namespace plat
