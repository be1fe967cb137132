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

} // namespace plat
