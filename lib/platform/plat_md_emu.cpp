// md arrays emulated on stand-in files at "/dev/md<N>" (and "/dev/md_d<N>"
// for partitionable arrays). The file holds the array's data, so
// BLKGETSIZE64 answers its size as for every disk stand-in. What the md
// driver tells of a running array comes from the array's state folder:
//   "array_info"    one "<field> <value>" line per member of the kernel's
//                   mdu_array_info_t (level, raid_disks, size in KiB, ...);
//                   absent: the array is not running (inactive or stopped)
//                   and the md requests fail with ENODEV, as GET_ARRAY_INFO
//                   does on such an array
//   "array_status"  what the appliance driver's array-status request
//                   answers (0 normal, 1 degraded, 2 crashed; 0 when absent)
//   "sync_status"   "<activity> <done> <total>" of its sync-status request
//                   (all 0 when absent: no resync)
// Faults: "array_info", "array_status", "sync_status".
//
// The node's device numbers are those the kernel gives arrays: major 9 and
// the array's number, or for "md_d<N>" the major of "mdp" in
// "/proc/devices" and N * 64.
#include <linux/major.h>
#include <linux/raid/md_u.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "plat_disk_emu.h"
#include "plat_emu.h"
#include "platform.h"

namespace plat
{

namespace
{

constexpr unsigned kMdMajor = 9;
// The major the kernel gives "mdp" when "/proc/devices" does not say.
constexpr unsigned kDefaultMdpMajor = 254;

// The array's number after "md" or "md_d"; false for another name.
bool ArrayNumber(const std::string &szName, const char *prefix, unsigned &number)
{
    size_t cchPrefix = strlen(prefix);
    if (szName.compare(0, cchPrefix, prefix) != 0 || szName.size() == cchPrefix ||
        szName.find_first_not_of("0123456789", cchPrefix) != std::string::npos) {
        return false;
    }
    number = static_cast<unsigned>(strtoul(szName.c_str() + cchPrefix, nullptr, 10));
    return true;
}

unsigned MdpMajor()
{
    std::istringstream lines(ReadText("/proc/devices"));
    std::string line;
    bool blBlock = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Block devices:", 0) == 0) {
            blBlock = true;
            continue;
        }
        std::istringstream words(line);
        unsigned major;
        std::string name;
        if (blBlock && words >> major >> name && name == "mdp") {
            return major;
        }
    }
    return kDefaultMdpMajor;
}

int ArrayInfo(const std::string &szState, mdu_array_info_t *pArray)
{
    std::string text = ReadText(szState + "/array_info");
    if (text.empty()) {
        return Fail(ENODEV);
    }
    mdu_array_info_t array{};
    struct Field {
        const char *name;
        int *value;
    } fields[] = {
        {"major_version", &array.major_version},
        {"minor_version", &array.minor_version},
        {"patch_version", &array.patch_version},
        {"level", &array.level},
        {"size", &array.size},
        {"nr_disks", &array.nr_disks},
        {"raid_disks", &array.raid_disks},
        {"md_minor", &array.md_minor},
        {"not_persistent", &array.not_persistent},
        {"state", &array.state},
        {"active_disks", &array.active_disks},
        {"working_disks", &array.working_disks},
        {"failed_disks", &array.failed_disks},
        {"spare_disks", &array.spare_disks},
        {"layout", &array.layout},
        {"chunk_size", &array.chunk_size},
    };
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        long long value = 0;
        if (!(words >> name >> value)) {
            continue;
        }
        for (Field &field : fields) {
            if (name == field.name) {
                *field.value = static_cast<int>(value);
            }
        }
        if (name == "ctime") {
            array.ctime = static_cast<unsigned>(value);
        } else if (name == "utime") {
            array.utime = static_cast<unsigned>(value);
        }
    }
    memcpy(pArray, &array, sizeof(array));
    return 0;
}

} // namespace

bool IsMdPath(const std::string &szDevPath)
{
    if (szDevPath.compare(0, 5, "/dev/") != 0) {
        return false;
    }
    unsigned number;
    std::string szName = szDevPath.substr(5);
    return ArrayNumber(szName, "md", number) || ArrayNumber(szName, "md_d", number);
}

bool IsMdRequest(unsigned long request)
{
    return request == GET_ARRAY_INFO || request == PLAT_MD_ARRAY_STATUS || request == PLAT_MD_SYNC_STATUS;
}

int MdIoctl(const std::string &szDevPath, unsigned long request, void *arg)
{
    std::string szState = StateDir(szDevPath);
    const char *op = request == GET_ARRAY_INFO         ? "array_info"
                     : request == PLAT_MD_ARRAY_STATUS ? "array_status"
                                                       : "sync_status";
    if (int err = NextFault(szState, op)) {
        return Fail(err);
    }
    if (!arg) {
        return Fail(EFAULT);
    }
    mdu_array_info_t array;
    if (ArrayInfo(szState, &array) != 0) {
        return -1;
    }
    switch (request) {
    case GET_ARRAY_INFO:
        memcpy(arg, &array, sizeof(array));
        return 0;
    case PLAT_MD_ARRAY_STATUS: {
        int status = static_cast<int>(ReadNumber(szState + "/array_status", 0));
        memcpy(arg, &status, sizeof(status));
        return 0;
    }
    default: {
        uint64_t words[3] = {0, 0, 0};
        std::istringstream text(ReadText(szState + "/sync_status"));
        text >> words[0] >> words[1] >> words[2];
        memcpy(arg, words, sizeof(words));
        return 0;
    }
    }
}

void MdStat(const std::string &szDevPath, struct stat &st)
{
    unsigned number;
    std::string szName = szDevPath.substr(5);
    if (ArrayNumber(szName, "md_d", number)) {
        st.st_rdev = makedev(MdpMajor(), number << 6);
    } else if (ArrayNumber(szName, "md", number)) {
        st.st_rdev = makedev(kMdMajor, number);
    } else {
        return;
    }
    st.st_mode = S_IFBLK | (st.st_mode & 07777);
    st.st_size = 0;
}

} // namespace plat
