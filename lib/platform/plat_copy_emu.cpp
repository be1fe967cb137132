// What the file copy needs of the appliance kernel beyond the SMB bits: the
// further time stamp of a file (system call 402 sets it) and the FAT magic
// of a mount. This machine's kernel has neither, so the emulation keeps the
// time stamps per file and answers the magic of the mounts a test marks.
#include "plat_copy_emu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>

#include "plat_emu.h"
#include "plat_smb_attr_emu.h"
#include "platform.h"

namespace
{

std::string TimePath(const struct stat &st)
{
    return std::string(PLAT_EMU_ROOT) + "/furthertime/" + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino);
}

// The mounts a test gave a magic, one "MOUNT MAGIC" line each; empty when
// none did, which is most of the time, so the path is resolved only then.
std::string Marks()
{
    return plat::ReadText(std::string(PLAT_EMU_ROOT) + "/fsmagic");
}

// The magic the marks give the mount holding szReal (an absolute path
// without links), or 0 when none does.
unsigned long MarkedMagic(const std::string &marks, const std::string &szReal)
{
    std::istringstream lines(marks);
    std::string line;
    size_t best = 0;
    unsigned long magic = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string mount, value;
        if (!(words >> mount >> value)) {
            continue;
        }
        bool below = szReal.compare(0, mount.size(), mount) == 0 &&
                     (szReal.size() == mount.size() || szReal[mount.size()] == '/' || mount == "/");
        if (below && mount.size() >= best) {
            best = mount.size();
            magic = strtoul(value.c_str(), nullptr, 0);
        }
    }
    return magic;
}

void ApplyMark(const std::string &marks, const std::string &szReal, struct statfs *pst)
{
    unsigned long magic = MarkedMagic(marks, szReal);
    if (magic != 0) {
        pst->f_type = static_cast<decltype(pst->f_type)>(magic);
    }
}

} // namespace

long PLATFurtherTimeOfStat(const struct stat *pst)
{
    return pst ? static_cast<long>(plat::ReadNumber(TimePath(*pst), 0)) : -1;
}

int PLATSmbAttrOfStat(const struct stat *pst)
{
    return pst ? plat::SmbAttrBits(*pst) : -1;
}

int PLATStatfs(const char *szPath, struct statfs *pst)
{
    if (statfs(szPath, pst) != 0) {
        return -1;
    }
    std::string marks = Marks();
    char szReal[PATH_MAX];
    if (!marks.empty() && realpath(szPath, szReal)) {
        ApplyMark(marks, szReal, pst);
    }
    return 0;
}

int PLATFstatfs(int fd, struct statfs *pst)
{
    if (fstatfs(fd, pst) != 0) {
        return -1;
    }
    std::string marks = Marks();
    if (marks.empty()) {
        return 0;
    }
    std::string szLink = "/proc/self/fd/" + std::to_string(fd);
    char szReal[PATH_MAX];
    ssize_t cch = readlink(szLink.c_str(), szReal, sizeof(szReal) - 1);
    if (cch > 0) {
        szReal[cch] = '\0';
        ApplyMark(marks, szReal, pst);
    }
    return 0;
}

namespace plat
{

long FurtherTimeSet(const char *szPath, const int32_t *pTimes)
{
    struct stat st;
    if (!szPath || !pTimes) {
        errno = EFAULT;
        return -1;
    }
    if (stat(szPath, &st) != 0) {
        return -1;
    }
    AppendLine(std::string(PLAT_EMU_ROOT) + "/syscall/402.calls",
               std::string(szPath) + " " + std::to_string(pTimes[0]) + " " + std::to_string(pTimes[1]));
    if (!WriteText(TimePath(st), std::to_string(static_cast<uint32_t>(pTimes[0])))) {
        errno = EIO;
        return -1;
    }
    return 0;
}

} // namespace plat
