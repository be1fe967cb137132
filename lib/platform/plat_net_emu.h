// Network interface requests the kernel here cannot answer as the
// appliance's does: the 802.1Q driver's VLAN queries (this kernel has no
// VLAN link type) and the link facts of the card an interface stands for
// (a veth reports its own).
#pragma once

namespace plat
{

// SIOCGIFVLAN and SIOCETHTOOL on a socket.
bool IsNetRequest(int fd, unsigned long request);
int NetIoctl(int fd, unsigned long request, void *arg);

// "/proc/net/bonding/<bond>" when the kernel has no bonding driver and
// "/sys/module/bonding" says the appliance's is loaded: opened from
// "<emu root>/net/<bond>/bonding". -1 with errno otherwise (ENOENT for a
// path that is no bond's status file).
int BondingStatusOpen(const char *szPath, int flags);

} // namespace plat
