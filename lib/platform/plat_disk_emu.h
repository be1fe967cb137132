// Disks emulated on stand-in image files: block-device size requests and the
// ATA commands that reach a disk through HDIO_DRIVE_CMD, HDIO_GET_IDENTITY or
// the Marvell vendor SCSI command.
#pragma once

#include <string>

namespace plat {

// Stand-ins emulated as disks, partitions or arrays: "/dev/sd*", "/dev/hd*",
// "/dev/isd*", "/dev/md*", "/dev/qorvboot*".
bool IsDiskPath(const std::string &szDevPath);
int DiskIoctl(int fd, const std::string &szDevPath, unsigned long request, void *arg);

}  // namespace plat
