// The super block's fields on a disk: names of raw disks, the port rule,
// reading the versions 1 to 4 and packing version 4.
#include "qorv_spaceblock_int.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_disk.h"

namespace spaceblock
{

namespace
{

constexpr size_t kDiskNameSize = 64;

// Reads one text field of the full width; the record keeps it terminated.
bool ReadText(int fd, char *szField, size_t cbField)
{
    // PLATRead must return the full width; a short read (for example, at the end of the disk)
    // fails the field, and the caller treats that as a read error.
    ssize_t ret = PLATRead(fd, szField, cbField);
    if (ret != static_cast<ssize_t>(cbField)) {
        QLIB_LOGERR("Failed to qorv-block string: ret = %d(total should be %d), errno=%m", static_cast<int>(ret),
                    static_cast<int>(cbField));
        return false;
    }
    // Overwrites the last byte read from disk, so a field stored with no terminator keeps only
    // cbField-1 characters, and strcmp on the magic cannot run past the field.
    szField[cbField - 1] = '\0';
    return true;
}

// Reads a 32-bit integer: big-endian, or little-endian when the block's
// form allows it and the first stored byte is not zero.
bool ReadInt(int fd, uint32_t *pnValue, bool blMayBeLittle)
{
    unsigned char rgb[4];
    ssize_t ret = PLATRead(fd, rgb, sizeof(rgb));
    if (ret != static_cast<ssize_t>(sizeof(rgb))) {
        QLIB_LOGERR("Failed to qorv-block int: ret = %d(total should be %d), errno=%m", static_cast<int>(ret),
                    static_cast<int>(sizeof(rgb)));
        return false;
    }
    // Worked values: bytes 04 00 00 00 read as 4 when little-endian is allowed. Bytes 00 00 00 04
    // read as 4 either way. A little-endian value whose low byte is zero, such as 256 stored as 00
    // 01 00 00, takes the big-endian branch and reads as 65536.
    if (blMayBeLittle && rgb[0] != 0) {
        *pnValue = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16) | (static_cast<uint32_t>(rgb[3]) << 24);
    } else {
        *pnValue = (static_cast<uint32_t>(rgb[0]) << 24) | (rgb[1] << 16) | (rgb[2] << 8) | rgb[3];
    }
    return true;
}

// Always writes big-endian, so a packed version 4 is the bytes 00 00 00 04. Because the first byte
// is zero, ReadInt takes the big-endian branch for it even when little-endian is allowed.
void PutInt(std::string &out, uint32_t nValue)
{
    out.push_back(static_cast<char>(nValue >> 24));
    out.push_back(static_cast<char>(nValue >> 16));
    out.push_back(static_cast<char>(nValue >> 8));
    out.push_back(static_cast<char>(nValue));
}

// A field written the full width, as the record holds it.
void PutText(std::string &out, const char *szField, size_t cbField)
{
    // Appends exactly cbField bytes, terminator and trailing bytes included, so every later field
    // keeps a fixed offset in the image.
    out.append(szField, cbField);
}

// A UUID of the list in a zero-padded field (a longer one is cut).
void PutUuid(std::string &out, const char *szUuid)
{
    char rgField[QORV_BLOCK_RAID_UUID_SIZE] = {};
    // strnlen stops at the field width, so a UUID of exactly that width is stored without a
    // terminator; the reader adds one through its one-byte-larger buffer.
    memcpy(rgField, szUuid, strnlen(szUuid, sizeof(rgField)));
    out.append(rgField, sizeof(rgField));
}

bool ReadSpacePart(int fd, uint32_t nVersion, QORV_BLOCK *pBlock)
{
    // Only version 1 lets its numbers be read little-endian; versions 2 to 4 are read big-endian
    // only.
    bool blLittle = nVersion == 1;
    if (!ReadInt(fd, &pBlock->nSpaceType, blLittle) ||
        !ReadText(fd, pBlock->szReference, sizeof(pBlock->szReference))) {
        return false;
    }
    // Layouts by version: 1 and 2 hold only type and reference. Version 3 adds the reserved
    // number. Version 4 puts the reuse id and the description before that number, in the order
    // BlockPack writes them.
    if (nVersion == 4 && (!ReadText(fd, pBlock->szReuseSpaceId, sizeof(pBlock->szReuseSpaceId)) ||
                          !ReadText(fd, pBlock->szDesc, sizeof(pBlock->szDesc)))) {
        return false;
    }
    return nVersion < 3 || ReadInt(fd, &pBlock->nReserved, false);
}

bool ReadLvmPart(int fd, uint32_t nVersion, QORV_BLOCK *pBlock)
{
    bool blLittle = nVersion == 1;
    // Same order as the group part BlockPack packs: LVM flag, group path, group UUID, then the
    // volume count.
    return ReadInt(fd, &pBlock->blHasLvm, blLittle) && ReadText(fd, pBlock->szVgPath, sizeof(pBlock->szVgPath)) &&
           ReadText(fd, pBlock->szVgUuid, sizeof(pBlock->szVgUuid)) && ReadInt(fd, &pBlock->nPvCount, blLittle);
}

// 0 read, -1 a short read or a push that failed, -2 a damaged count.
int ReadRaids(int fd, QORV_BLOCK *pBlock)
{
    uint32_t nCount = 0;
    if (!ReadInt(fd, &nCount, false)) {
        return -1;
    }
    // The count is bounded before anything is pushed, so a damaged count cannot grow the list. The
    // -2 result lets BlockRead report a bad format rather than a read error.
    if (nCount > QORV_BLOCK_MAX_RAIDS) {
        QLIB_LOGERR("bad RAID count %u of qorvblock", nCount);
        return -2;
    }
    for (uint32_t i = 0; i < nCount; ++i) {
        // One byte larger than the stored field and zero-filled, so a UUID that fills the whole
        // field still ends in a terminator.
        char szUuid[QORV_BLOCK_RAID_UUID_SIZE + 1] = {};
        ssize_t ret = PLATRead(fd, szUuid, QORV_BLOCK_RAID_UUID_SIZE);
        if (ret != QORV_BLOCK_RAID_UUID_SIZE) {
            QLIB_LOGERR("Failed to qorv-block string: ret = %d(total should be %d), errno=%m", static_cast<int>(ret),
                        QORV_BLOCK_RAID_UUID_SIZE);
            return -1;
        }
        // UUIDs pushed before a failure stay in the list.
        if (QLIBCSzListPush(&pBlock->pslRaidUuids, szUuid) < 0) {
            return -1;
        }
    }
    return 0;
}

} // namespace

bool RawDiskPath(const char *szDisk, std::string &szRaw)
{
    char szCut[kDiskNameSize];
    if (!szDisk || !*szDisk || QORVDiskPartitionNumRemove(szDisk, szCut, sizeof(szCut)) != 0) {
        return false;
    }
    // If the cut name is "/dev/sdb", szName points at "sdb" and the result is "/dev/sdb". A name
    // without the prefix is used as it stands.
    const char *szName = strncmp(szCut, "/dev/", 5) == 0 ? szCut + 5 : szCut;
    // The name reaches open(): it must stay a node directly in "/dev".
    if (!*szName || strchr(szName, '/') || strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0) {
        return false;
    }
    szRaw = std::string("/dev/") + szName;
    return true;
}

bool DiskPortUsable(const char *szDisk)
{
    DISK_PORT_TYPE port = QORVExternalDiskPortCheck(szDisk);
    // Only these two port types are refused; every other type passes.
    if (port == DISK_PORT_UNKNOWN || port == DISK_PORT_BOOT) {
        QLIB_LOGERR("bad paramters: disk path: %s", szDisk);
        return false;
    }
    return true;
}

bool DiskUsedWholeByMdAbove100(const char *szDisk)
{
    // Strips "/dev/" so the name matches the sysfs member entry "dev-<name>".
    const char *szName = strncmp(szDisk, "/dev/", 5) == 0 ? szDisk + 5 : szDisk;
    DIR *pDir = opendir("/sys/block");
    if (!pDir) {
        return false;
    }
    bool blUsed = false;
    while (const dirent *pEntry = readdir(pDir)) {
        const char *szDigits = pEntry->d_name + 2;
        // Skips entries such as "sda" or "mdp", leaving only "md" followed by a digit.
        if (strncmp(pEntry->d_name, "md", 2) != 0 || !isdigit(static_cast<unsigned char>(*szDigits))) {
            continue;
        }
        char *pEnd = nullptr;
        long nMd = strtol(szDigits, &pEnd, 10);
        // "md101" passes. "md100" and "md9" are below the bound, and "md101p1" has characters
        // after its digits, so all three are skipped.
        if (*pEnd != '\0' || nMd < 101) {
            continue;
        }
        // For example "/sys/block/md101/md/dev-sdb". A partition member would be listed as
        // dev-sdb1, so only a member with the disk's whole name matches.
        std::string szMember = std::string("/sys/block/") + pEntry->d_name + "/md/dev-" + szName;
        // The first match ends the scan; the directory is closed on every path, and a missing
        // /sys/block counts as not used.
        if (access(szMember.c_str(), F_OK) == 0) {
            blUsed = true;
            break;
        }
    }
    closedir(pDir);
    return blUsed;
}

int BlockRead(int fd, const char *szRaw, QORV_BLOCK *pBlock)
{
    auto fail = [szRaw]() {
        QLIB_LOGERR("failed to read qorvblock into %s", szRaw);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    };
    if (!ReadText(fd, pBlock->szMagic, sizeof(pBlock->szMagic))) {
        return fail();
    }
    // A missing magic means the disk has no block. That is result 0 with no error set, not a
    // failure.
    if (strcmp(pBlock->szMagic, QORV_BLOCK_MAGIC) != 0) {
        return 0;
    }
    uint32_t nVersion = 0;
    if (!ReadInt(fd, &nVersion, true)) {
        return fail();
    }
    // Version 0 is the cleared record that a removal writes, so it also reads as no block.
    if (nVersion == 0) {
        return 0;
    }
    // Only versions 1 to QORV_BLOCK_VERSION are read; any newer version is a format error.
    if (nVersion > QORV_BLOCK_VERSION) {
        QLIB_LOGERR("bad qorvblock version %d of %s", static_cast<int>(nVersion), szRaw);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    pBlock->nVersion = nVersion;
    if (!ReadSpacePart(fd, nVersion, pBlock)) {
        QLIB_LOGERR("failed to read space info from disk qorvblock");
        return fail();
    }
    if (!ReadLvmPart(fd, nVersion, pBlock)) {
        QLIB_LOGERR("failed to read LVM info into disk qorvblock");
        return fail();
    }
    // Version 1 has no array list, so the list stays as the caller left it.
    if (nVersion >= 2) {
        int ret = ReadRaids(fd, pBlock);
        if (ret < 0) {
            QLIB_LOGERR("failed to read RAID Count from disk qorvblock");
            // A damaged count sets ERR_BAD_FORMAT; a short read or a failed push goes through
            // fail() and sets ERR_READ.
            if (ret == -2) {
                QLIB_LOGERR("failed to read qorvblock into %s", szRaw);
                QLIB_ERR_SET(ERR_BAD_FORMAT);
                return -1;
            }
            return fail();
        }
    }
    return 1;
}

bool BlockPack(const QORV_BLOCK *pBlock, BlockImage &image)
{
    // Checked before image is touched, so a refused record leaves the caller's image unchanged.
    if (!pBlock->pslRaidUuids || pBlock->pslRaidUuids->nItem > QORV_BLOCK_MAX_RAIDS) {
        QLIB_LOGERR("bad paramters");
        return false;
    }
    // Clears any earlier contents, because every Put below appends.
    image = BlockImage();
    PutText(image.head, pBlock->szMagic, sizeof(pBlock->szMagic));
    // Every field of the current layout is written, so any nonzero version packs as the current
    // one; a record read as version 2 is written back as version 4. Version 0 stays 0 so that it
    // reads back as no block.
    PutInt(image.head, pBlock->nVersion != 0 ? QORV_BLOCK_VERSION : 0);
    PutInt(image.space, pBlock->nSpaceType);
    PutText(image.space, pBlock->szReference, sizeof(pBlock->szReference));
    PutText(image.space, pBlock->szReuseSpaceId, sizeof(pBlock->szReuseSpaceId));
    PutText(image.space, pBlock->szDesc, sizeof(pBlock->szDesc));
    PutInt(image.space, pBlock->nReserved);
    PutInt(image.lvm, pBlock->blHasLvm);
    PutText(image.lvm, pBlock->szVgPath, sizeof(pBlock->szVgPath));
    PutText(image.lvm, pBlock->szVgUuid, sizeof(pBlock->szVgUuid));
    PutInt(image.lvm, pBlock->nPvCount);
    // The count comes from the list itself, so it always matches the number of UUIDs written after
    // it.
    uint32_t nCount = pBlock->pslRaidUuids->nItem;
    PutInt(image.lvm, nCount);
    for (uint32_t i = 0; i < nCount; ++i) {
        PutUuid(image.lvm, QLIBCSzListGet(pBlock->pslRaidUuids, static_cast<int>(i)));
    }
    return true;
}

} // namespace spaceblock
