// Tells ext3 from ext4 on a raw device by its super block: the magic
// number, then the extents feature among the incompatible features.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../qorv_storage_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_fs.h"

namespace
{

// The ext super block starts at byte 1024 of the device.
constexpr off_t kSuperBlock = 1024;
// 256 bytes cover both fields read: the magic at 56 and the 4-byte incompatible features at 96.
constexpr size_t kSuperBlockRead = 256;
constexpr int kMagicOffset = 56;
constexpr int kIncompatOffset = 96;
constexpr uint32_t kExtMagic = 0xEF53;
constexpr uint32_t kIncompatExtents = 0x40;

} // namespace

int QORVFSGetExtType(const char *szDevPath)
{
    if (!szDevPath) {
        return -1;
    }
    // FdGuard closes the descriptor on every return below.
    FdGuard dev(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        QLIB_LOGERR("open failed: [%s], msg:%s", szDevPath, strerror(errno));
        return -1;
    }
    if (lseek(dev.fd, kSuperBlock, SEEK_SET) != kSuperBlock) {
        QLIB_LOGERR("lseek failed, msg:%s", strerror(errno));
        return -1;
    }
    unsigned char sb[kSuperBlockRead];
    ssize_t cb = PLATRead(dev.fd, sb, sizeof(sb));
    // A short read is treated as a failure just like an error.
    if (cb != static_cast<ssize_t>(sizeof(sb))) {
        QLIB_LOGERR("read failed, msg:%s", cb < 0 ? strerror(errno) : "short read");
        return -1;
    }
    // Both fields are little-endian. A device without the ext magic yields -1.
    if (FSLeBytesToInt(sb + kMagicOffset, 2) != kExtMagic) {
        return -1;
    }
    // For example, incompatible features 0x2C2 include 0x40 and give ext4, while 0x2 gives ext3.
    return (FSLeBytesToInt(sb + kIncompatOffset, 4) & kIncompatExtents) ? FS_TYPE_EXT4 : FS_TYPE_EXT3;
}
