// Mounts of file systems this machine cannot mount (eCryptfs): the stand-in
// mount tools list them in PLAT_EMU_ROOT "/proc/mounts", and the mount
// table reads them after the kernel's own lines.
#pragma once

namespace plat
{

// The kernel's "/proc/mounts" followed by the emulated mounts, as one
// descriptor at offset 0; -1 with errno.
int MountsOpen(int flags);

} // namespace plat
