// SMB attributes of files. The appliance kernel keeps them in the stat
// word; this machine's kernel has no such bits, so the emulation keeps them
// in a state file per file, named by device and inode so that renames and
// links keep them as the kernel would.
#include "plat_smb_attr_emu.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "plat_emu.h"
#include "platform.h"

namespace
{

std::string StatePath(const struct stat &st)
{
    return std::string(PLAT_EMU_ROOT) + "/smbattr/" + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino);
}

// A kernel without the attribute requests answers on the machine's own
// file kinds only; sockets and the like have no attributes.
bool Emulated(const struct stat &st)
{
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

} // namespace

int PLATFcntlSmbAttr(int fd, int request)
{
    int ret = fcntl(fd, request);
    if (ret != -1 || errno != EINVAL) {
        return ret;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    int bit = 0;
    switch (request) {
    case PLAT_F_CLRSMB_ARCHIVE:
    case PLAT_F_SETSMB_ARCHIVE:
        bit = PLAT_SMB_ARCHIVE;
        break;
    case PLAT_F_SETSMB_HIDDEN:
        bit = PLAT_SMB_HIDDEN;
        break;
    case PLAT_F_SETSMB_SYSTEM:
        bit = PLAT_SMB_SYSTEM;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    if (!Emulated(st)) {
        errno = EINVAL;
        return -1;
    }
    int bits = request == PLAT_F_CLRSMB_ARCHIVE ? plat::SmbAttrBits(st) & ~bit : plat::SmbAttrBits(st) | bit;
    if (!plat::WriteText(StatePath(st), std::to_string(bits))) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int PLATSmbAttrGet(const char *szPath)
{
    struct stat st;
    if (!szPath || lstat(szPath, &st) != 0) {
        return -1;
    }
    return plat::SmbAttrBits(st);
}

namespace plat
{

int SmbAttrBits(const struct stat &st)
{
    return static_cast<int>(ReadNumber(StatePath(st), 0));
}

long SmbEaUpgrade(const char *szPath, long request)
{
    struct stat st;
    if (!szPath || lstat(szPath, &st) != 0) {
        return -1;
    }
    if (request != 0x203 && request != 0x206) {
        errno = EINVAL;
        return -1;
    }
    int bits = request == 0x203 ? plat::SmbAttrBits(st) | PLAT_SMB_HIDDEN : plat::SmbAttrBits(st) & ~PLAT_SMB_HIDDEN;
    AppendLine(std::string(PLAT_EMU_ROOT) + "/syscall/403.calls", std::string(szPath) + " " + std::to_string(request));
    if (!WriteText(StatePath(st), std::to_string(bits))) {
        errno = EIO;
        return -1;
    }
    return 0;
}

} // namespace plat
