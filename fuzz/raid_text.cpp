// Fuzz target for the texts the RAID family reads: what "mdadm -E" prints
// (line by line, as it comes from the pipe), a member's sysfs "state" and
// "slot" files (through the member reader, from real files), and
// "/proc/devices". Whatever the text, the superblock record keeps its
// texts terminated within their fields, a member gets exactly one state
// flag, and a major is a number or -1.
//
// Input: any text; each reader gets all of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../lib/storage/raid/qorv_raid_int.h"
#include "qorv_raid.h"

namespace
{

constexpr const char *kMember = "/tmp/fuzz_md/md/dev-sdq7";

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "raid_text: %s\n", what);
        abort();
    }
}

bool Terminated(const char *field, size_t cb)
{
    return memchr(field, '\0', cb) != nullptr;
}

bool IsOneFlag(int state)
{
    return state == RAID_DISK_IN_SYNC || state == RAID_DISK_FAULTY || state == RAID_DISK_ERROR ||
           state == RAID_DISK_REBUILDING || state == RAID_DISK_SPARE;
}

void WriteAll(const std::string &path, const std::string &text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ssize_t cb = write(fd, text.data(), text.size());
        (void)cb;
        close(fd);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);

    RAID_SUPERBLOCK sb{};
    int rc = raid::SuperblockText(text, &sb);
    Check(rc == -1 || rc == 0 || rc == 1, "superblock result out of range");
    Check((rc == 0) == text.empty(), "an empty output is the only one without a superblock");
    Check(Terminated(sb.szUuid, sizeof(sb.szUuid)), "UUID not terminated");
    Check(Terminated(sb.szMdDevice, sizeof(sb.szMdDevice)), "md device not terminated");
    Check(sb.szMdDevice[0] == '\0' || strncmp(sb.szMdDevice, "/dev/md", 7) == 0, "md device of another form");
    Check(strchr(sb.szUuid, '\n') == nullptr, "UUID runs over a line");

    std::string line = text.substr(0, text.find('\n'));
    for (int slot : {-1, 0, 5}) {
        Check(IsOneFlag(raid::MemberState(line.c_str(), slot)), "member state is not one flag");
    }
    int nSlot = 12345;
    if (raid::MemberSlot(line.c_str(), &nSlot) == 0) {
        Check(!line.empty() && line[0] != '\0', "an empty slot was taken");
        Check(strcmp(line.c_str(), "none") != 0 || nSlot == -1, "none is not -1");
    }

    int major = raid::MdpMajor(text);
    Check(major >= -1, "major below -1");

    // The same text as a member's sysfs files.
    static bool blDirs = [] {
        mkdir("/tmp/fuzz_md", 0700);
        mkdir("/tmp/fuzz_md/md", 0700);
        mkdir(kMember, 0700);
        return true;
    }();
    (void)blDirs;
    WriteAll(std::string(kMember) + "/state", text);
    WriteAll(std::string(kMember) + "/slot", text);
    RAID_DISK *pNode = nullptr;
    if (QORVRaidDiskCreate(kMember, &pNode) == 0) {
        Check(IsOneFlag(pNode->nState), "member node without one flag");
        Check(strcmp(pNode->szName, "/dev/sdq7") == 0, "member named after something else");
        QORVRaidDiskListFree(pNode);
    }
    return 0;
}
