// What the super-block operations share: the raw disk behind a device
// name, and the block's fields read from and packed for a disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qorv_spaceblock.h"

namespace spaceblock
{

// "/dev/<disk>" of a disk or partition name given with or without "/dev/"
// ("sdb3" and "/dev/sdb3" give "/dev/sdb"). False for a name that is not a
// plain device name (empty, too long, or with a '/' of its own).
bool RawDiskPath(const char *szDisk, std::string &szRaw);
// True when the port type of the disk is neither unknown nor the boot
// device; logs "bad paramters: disk path" otherwise.
bool DiskPortUsable(const char *szDisk);
// True when an md array numbered above 100 has the disk (as named, without
// "/dev/") as a whole-disk member.
bool DiskUsedWholeByMdAbove100(const char *szDisk);

// Reads a block from an open disk positioned at the block's offset: 1
// found (the record filled, texts terminated), 0 none, -1 failure (logged
// with szRaw).
int BlockRead(int fd, const char *szRaw, QORV_BLOCK *pBlock);

// The bytes a write puts on a disk, in the three parts that fail with
// their own message: magic and version, the space part, and the group part
// with the array UUIDs.
struct BlockImage {
    std::string head;
    std::string space;
    std::string lvm;
};
// The version-4 image of a record (version 0 stays 0). False when the
// record has no UUID list or more arrays than a block may hold.
bool BlockPack(const QORV_BLOCK *pBlock, BlockImage &image);

} // namespace spaceblock
