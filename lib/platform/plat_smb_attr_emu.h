// The emulation of the appliance kernel's SMB attributes (state per file
// under "<emu root>/smbattr/").
#pragma once

namespace plat
{

// System call 403 on a kernel without it: request 0x203 sets the hidden
// attribute of the path, 0x206 (a file that is not hidden) clears it.
long SmbEaUpgrade(const char *szPath, long request);

} // namespace plat
