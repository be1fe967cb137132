// The MBR partition table as sfdisk reads it: four primary entries in
// sector 0 and, inside an extended partition, a chain of extended boot
// records each holding one logical partition and the link to the next.
// Header-only so that the stand-in and the fuzz target share it.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace mbr
{

constexpr size_t kSector = 512;
// A chain longer than this is taken as broken.
constexpr size_t kMaxLogical = 128;

struct Entry {
    bool boot = false;
    uint8_t type = 0;   // 0: an unused entry
    uint64_t start = 0; // absolute first sector
    uint64_t size = 0;  // sectors
};

inline uint32_t Le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline bool HasSignature(const uint8_t *sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

inline bool IsExtended(uint8_t type)
{
    return type == 0x05 || type == 0x0F || type == 0x85;
}

// Entry i (0 to 3) of a boot record, its start relative to `base`.
inline Entry ReadEntry(const uint8_t *sector, int i, uint64_t base)
{
    const uint8_t *p = sector + 446 + 16 * i;
    Entry e;
    e.boot = p[0] == 0x80;
    e.type = p[4];
    e.start = base + Le32(p + 8);
    e.size = Le32(p + 12);
    if (e.type == 0) {
        e = Entry{};
    }
    return e;
}

// The four primary entries; false when sector 0 carries no partition table.
inline bool Primaries(const uint8_t *sector0, Entry out[4])
{
    if (!HasSignature(sector0)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        out[i] = ReadEntry(sector0, i, 0);
    }
    return true;
}

// The logical partitions inside the extended partition `ext`, numbered 5
// on. read(sectorIndex, buffer of 512 bytes) gives one sector or false.
// A chain that loops, leaves the extended partition or breaks ends there.
template <class Reader> std::vector<Entry> Logicals(const Entry &ext, Reader read)
{
    std::vector<Entry> logicals;
    std::set<uint64_t> seen;
    uint64_t ebr = ext.start;
    uint8_t sector[kSector];
    while (logicals.size() < kMaxLogical && seen.insert(ebr).second && read(ebr, sector) && HasSignature(sector)) {
        Entry logical = ReadEntry(sector, 0, ebr);
        if (logical.type == 0) {
            break;
        }
        logicals.push_back(logical);
        Entry next = ReadEntry(sector, 1, ext.start);
        if (!IsExtended(next.type) || next.start <= ext.start || next.start >= ext.start + ext.size) {
            break;
        }
        ebr = next.start;
    }
    return logicals;
}

} // namespace mbr
