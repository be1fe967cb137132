// What the disk family shares inside: the port masks kept for the process
// and the walk over "/sys/block" that lists the disks of a port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qorv_disk.h"

namespace disk
{

// The four port masks of the model; bit n is the disk whose third name
// letter is n places after 'a'. Read again while the USB mask is 0.
struct PortMasks {
    uint64_t usb;
    uint64_t esata;
    uint64_t internal;
    uint64_t cache;
};
extern PortMasks gPortMasks;

// The names under "/sys/block" of the disks on a port, in sorted order.
// 0, or -1 after logging (an unknown port, a read error, no memory).
int PortDisks(DISK_PORT_TYPE type, std::vector<std::string> &names);

} // namespace disk
