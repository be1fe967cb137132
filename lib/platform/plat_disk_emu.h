// Disks emulated on stand-in image files: block-device size requests and the
// ATA commands that reach a disk through HDIO_DRIVE_CMD, HDIO_GET_IDENTITY or
// the Marvell vendor SCSI command.
#pragma once

#include <sys/stat.h>

#include <string>

namespace plat
{

// Stand-ins emulated as disks, partitions or arrays: "/dev/sd*", "/dev/hd*",
// "/dev/isd*", "/dev/md*", "/dev/qorvboot*".
bool IsDiskPath(const std::string &szDevPath);
int DiskIoctl(int fd, const std::string &szDevPath, unsigned long request, void *arg);

// md arrays among them, "/dev/md<N>" and "/dev/md_d<N>" (plat_md_emu.cpp):
// the md driver's requests that describe a running array, and the device
// numbers the kernel gives the array's node.
bool IsMdPath(const std::string &szDevPath);
bool IsMdRequest(unsigned long request);
int MdIoctl(const std::string &szDevPath, unsigned long request, void *arg);
void MdStat(const std::string &szDevPath, struct stat &st);

} // namespace plat
