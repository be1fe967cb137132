// fstat(2) of a device: the kernel's answer on a real node; a stand-in md
// array reads as the block device node it stands for, whose numbers tell
// a plain array from a partitionable one.
#include <sys/stat.h>

#include "plat_disk_emu.h"
#include "plat_dm_emu.h"
#include "plat_emu.h"
#include "platform.h"

int PLATFstat(int fd, struct stat *pst)
{
    if (fstat(fd, pst) != 0) {
        return -1;
    }
    std::string szDevPath = plat::StandInPath(fd);
    if (!szDevPath.empty() && plat::IsMdPath(szDevPath)) {
        plat::MdStat(szDevPath, *pst);
    } else if (!szDevPath.empty() && plat::IsDmPath(szDevPath)) {
        // A mapped device's stand-in reads as the block device it stands for.
        pst->st_mode = (pst->st_mode & ~S_IFMT) | S_IFBLK;
    }
    return 0;
}
