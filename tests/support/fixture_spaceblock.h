// Space metadata of a unit for the storage tests (tests/support/
// fixture_spaceblock.cpp): super blocks at byte 20480 of stand-in disks, in any
// version and byte order, and pool meta stores of volume groups, both laid
// out byte by byte from their formats without the library's own writers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixture
{

struct SpaceBlock {
    std::string magic = "QUORVANE_SUPER_BLOCK";
    uint32_t version = 4;
    bool littleEndian = false; // integers stored little-endian (version 1's old form)
    uint32_t spaceType = 1;
    std::string reference;
    std::string reuseSpaceId; // version 4
    std::string desc;         // version 4
    uint32_t reserved = 0;    // versions 3 and 4
    uint32_t hasLvm = 0;
    std::string vgPath;
    std::string vgUuid;
    uint32_t pvCount = 0;
    std::vector<std::string> raidUuids; // versions 2 to 4
    int64_t raidCount = -1;             // the stored count; -1: the number of UUIDs
};

// The bytes of a block as its version lays them out.
std::string SpaceBlockBytes(const SpaceBlock &block);
// Writes the block at byte 20480 of a stand-in disk ("/dev/sda").
void WriteSpaceBlock(const std::string &devPath, const SpaceBlock &block);
// `size` bytes of a disk from byte 20480.
std::string ReadSpaceBlockArea(const std::string &devPath, size_t size);

struct PoolMetaSlot {
    std::string key; // "@deleted" for a free slot
    std::string value;
};
struct PoolMeta {
    std::string magic = "QUORVANE_POOL_META_SUPER_BLOCK";
    uint32_t version = 1;
    int64_t count = -1; // the stored count; -1: the live slots
    std::vector<PoolMetaSlot> slots;
};

// The bytes of a store.
std::string PoolMetaBytes(const PoolMeta &meta);
// Writes the store "<vgPath>/qorv_vg_reserved_area" (through the device
// entry LayOutLvm made for a logical volume of that name, else as a plain
// file in a new folder).
void WritePoolMeta(const std::string &vgPath, const PoolMeta &meta);
// The live records of the store as the format says, in slot order, and
// its header count.
std::vector<std::pair<std::string, std::string>> PoolMetaRecords(const std::string &vgPath, uint32_t *pCount = nullptr);

} // namespace fixture
