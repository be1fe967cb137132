// The board's BIOS device "/dev/qorvbios" on a stand-in: the query request
// answered from the emulation state, as the board's BIOS would.
#pragma once

#include <string>

namespace plat
{

bool IsBiosPath(const std::string &szDevPath);
int BiosIoctl(const std::string &szDevPath, unsigned long request, void *arg);

} // namespace plat
