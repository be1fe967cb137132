// Volumes for the copy tests: marks a mount as FAT for the platform layer
// (this kernel mounts no vfat) and reads the per-file attributes the
// emulation keeps.
#pragma once

#include <string>

namespace fixture
{

// From now on statfs() below mountPoint answers the FAT magic.
void MarkFat(const std::string &mountPoint);
// The SMB attribute bits and the further time stamp of a file.
int SmbBits(const std::string &path);
long FurtherTime(const std::string &path);
// Sets them as the appliance kernel would on a written file.
void SetSmbBits(const std::string &path, int bits);
void SetFurtherTime(const std::string &path, long value);

} // namespace fixture
