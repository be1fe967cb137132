// The emulation of the further time stamp of files (state per file under
// "<emu root>/furthertime/").
#pragma once

#include <cstdint>

namespace plat
{

// System call 402 on a kernel without it: keeps the first of the two
// 32-bit times (the further time stamp) for the file at szPath.
long FurtherTimeSet(const char *szPath, const int32_t *pTimes);

} // namespace plat
