// Device-mapper nodes emulated on stand-in files: the logical volumes of
// the storage pools ("/dev/mapper/<group>-<volume>", reached also through
// "/dev/vg<N>/<volume>") and the layer devices stacked on spaces
// ("/dev/mapper/cachedev_0", "/dev/mapper/vol1-origin").
#pragma once

#include <string>

namespace plat
{

bool IsDmPath(const std::string &szDevPath);
int DmIoctl(int fd, const std::string &szDevPath, unsigned long request, void *arg);

} // namespace plat
