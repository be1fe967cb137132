// Super blocks and pool meta stores of a unit; see fixture_spaceblock.h.
#include "fixture_spaceblock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "fixture.h"

namespace fixture
{

namespace
{

// Super blocks start 20 KiB into the disk, for both writing and reading.
constexpr off_t kBlockOffset = 20480;

void RequireSandboxForSpace()
{
    if (!InSandbox()) {
        abort();
    }
}

// Writes the low byte first when little, else the high byte first. 4 becomes "\4\0\0\0"
// little-endian and "\0\0\0\4" big-endian.
void PutInt(std::string &out, uint32_t value, bool little)
{
    for (int i = 0; i < 4; ++i) {
        int shift = little ? 8 * i : 24 - 8 * i;
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The text is cut or padded with NULs to exactly width bytes. A text of exactly width bytes
// therefore has no NUL after it.
void PutText(std::string &out, const std::string &text, size_t width)
{
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    out += field;
}

// Reads big-endian only, as the pool meta store is written.
uint32_t GetInt(const std::string &bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// Returns the field up to its first NUL, or the whole field when it has none.
std::string Text(const std::string &bytes, size_t offset, size_t width)
{
    std::string field = bytes.substr(offset, width);
    return field.substr(0, field.find('\0'));
}

} // namespace

// Version 1 is 720 bytes: magic 64, version 4, type 4, reference 256, hasLvm 4, vgPath 128, vgUuid
// 256, pvCount 4. Version 4 with two UUIDs adds reuse id 128, description 512, reserved 4, count 4
// and 2×64, for 1496 bytes.
std::string SpaceBlockBytes(const SpaceBlock &block)
{
    bool little = block.littleEndian;
    std::string out;
    PutText(out, block.magic, 64);
    PutInt(out, block.version, little);
    PutInt(out, block.spaceType, little);
    PutText(out, block.reference, 256);
    if (block.version >= 4) {
        PutText(out, block.reuseSpaceId, 128);
        PutText(out, block.desc, 512);
    }
    if (block.version >= 3) {
        PutInt(out, block.reserved, little);
    }
    PutInt(out, block.hasLvm, little);
    PutText(out, block.vgPath, 128);
    PutText(out, block.vgUuid, 256);
    PutInt(out, block.pvCount, little);
    if (block.version >= 2) {
        // A raidCount of 0 or more is stored as given, whatever the number of UUIDs that follow.
        // The header count and the entries can therefore differ on purpose.
        uint32_t count = block.raidCount >= 0 ? static_cast<uint32_t>(block.raidCount)
                                              : static_cast<uint32_t>(block.raidUuids.size());
        PutInt(out, count, little);
        for (const std::string &uuid : block.raidUuids) {
            PutText(out, uuid, 64);
        }
    }
    return out;
}

void WriteSpaceBlock(const std::string &devPath, const SpaceBlock &block)
{
    RequireSandboxForSpace();
    std::string bytes = SpaceBlockBytes(block);
    int fd = open(devPath.c_str(), O_WRONLY | O_CLOEXEC);
    // The block is written at its offset without truncating the device. A failed open or a short
    // write aborts.
    if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), kBlockOffset) != static_cast<ssize_t>(bytes.size())) {
        abort();
    }
    close(fd);
}

std::string ReadSpaceBlockArea(const std::string &devPath, size_t size)
{
    std::string bytes(size, '\0');
    int fd = open(devPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        abort();
    }
    // A device shorter than the offset plus size returns fewer bytes, and a read error returns
    // none.
    ssize_t got = pread(fd, bytes.data(), size, kBlockOffset);
    close(fd);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

// The layout is magic 64, version 4, count 4 (both big-endian) and then 2048-byte slots, each a
// 1024-byte key and a 1024-byte value. The count therefore sits at byte 68 and the first slot at
// byte 72.
std::string PoolMetaBytes(const PoolMeta &meta)
{
    std::string out;
    PutText(out, meta.magic, 64);
    PutInt(out, meta.version, false);
    uint32_t live = 0;
    for (const PoolMetaSlot &slot : meta.slots) {
        live += slot.key == "@deleted" ? 0 : 1;
    }
    // By default the count covers only slots whose key is not "@deleted". Three slots with one
    // deleted store 2.
    PutInt(out, meta.count >= 0 ? static_cast<uint32_t>(meta.count) : live, false);
    for (const PoolMetaSlot &slot : meta.slots) {
        PutText(out, slot.key, 1024);
        PutText(out, slot.value, 1024);
    }
    return out;
}

void WritePoolMeta(const std::string &vgPath, const PoolMeta &meta)
{
    RequireSandboxForSpace();
    std::string path = vgPath + "/qorv_vg_reserved_area";
    // A folder is made only when nothing is at the path. An existing entry is opened and written
    // through as it stands.
    if (access(path.c_str(), F_OK) != 0) {
        MakeDirs(vgPath);
    }
    // Written in place: the entry LayOutLvm made is a link to its mapper node.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string bytes = PoolMetaBytes(meta);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        abort();
    }
    close(fd);
}

std::vector<std::pair<std::string, std::string>> PoolMetaRecords(const std::string &vgPath, uint32_t *pCount)
{
    std::string bytes = ReadFile(vgPath + "/qorv_vg_reserved_area");
    std::vector<std::pair<std::string, std::string>> records;
    // A file shorter than the 72-byte header gives no records and leaves *pCount unchanged.
    if (bytes.size() < 72) {
        return records;
    }
    uint32_t count = GetInt(bytes, 68);
    if (pCount) {
        *pCount = count;
    }
    // Stops at the end of the file or after count live records, with deleted slots skipped and not
    // counted. For count 2 and slots a, "@deleted", b, it reads three slots and returns a and b.
    for (size_t offset = 72; offset + 2048 <= bytes.size() && records.size() < count; offset += 2048) {
        std::string key = Text(bytes, offset, 1024);
        if (key != "@deleted") {
            records.emplace_back(key, Text(bytes, offset + 1024, 1024));
        }
    }
    return records;
}

} // namespace fixture
