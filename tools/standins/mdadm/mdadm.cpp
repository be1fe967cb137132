// Stand-in for the appliance's "/sbin/mdadm". Debian's mdadm reads and
// wipes superblocks of member partitions (image files) without the md
// driver, so "-E" and "--zero-superblock" and everything else go to it. It
// cannot stop an array without the driver: "-S <array>" is answered here.
//
// Every call is recorded, one line of arguments each ending with 0x1F, in
// "/run/fake/calls_sbin_mdadm" (the fixture's ToolCalls reads it).
// "-S" ends with the code of the first line "<array|*> <code>" of
// "/run/qorvemu/mdadm/stop" that names the array (0 without one); a stop
// that succeeds removes the array's "array_info" from the emulation state,
// so the platform layer then answers for it as for a stopped array.
// "--zero-superblock <partition>" fails with the code of a line naming the
// partition in "/run/qorvemu/mdadm/zero", leaving the superblock, the way
// a partition mdadm cannot write does; else Debian's mdadm wipes it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform.h"

namespace
{

constexpr const char *kCallRecord = "/run/fake/calls_sbin_mdadm";

void Record(int argc, char **argv)
{
    mkdir("/run/fake", 0755);
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += argv[i];
        line += '\037';
    }
    line += '\n';
    int fd = open(kCallRecord, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        ssize_t cb = write(fd, line.data(), line.size());
        (void)cb;
        close(fd);
    }
}

// The code scripted for a device in "/run/qorvemu/mdadm/<request>".
int ScriptedCode(const char *szRequest, const std::string &szDevice)
{
    std::ifstream script(std::string(PLAT_EMU_ROOT) + "/mdadm/" + szRequest);
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream words(line);
        std::string who;
        int code;
        if (words >> who >> code && (who == "*" || who == szDevice)) {
            return code;
        }
    }
    return 0;
}

int Stop(const char *szArray)
{
    int code = ScriptedCode("stop", szArray);
    if (code != 0) {
        (void)fprintf(stderr,
                      "mdadm: Cannot get exclusive access to %s:Perhaps a running process, mounted filesystem "
                      "or active volume group?\n",
                      szArray);
        return code;
    }
    std::string szInfo = std::string(PLAT_EMU_ROOT) + szArray + "/array_info";
    unlink(szInfo.c_str());
    (void)fprintf(stderr, "mdadm: stopped %s\n", szArray);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Record(argc, argv);
    if (argc == 3 && (strcmp(argv[1], "-S") == 0 || strcmp(argv[1], "--stop") == 0)) {
        return Stop(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "--zero-superblock") == 0) {
        if (int code = ScriptedCode("zero", argv[2])) {
            (void)fprintf(stderr, "mdadm: Couldn't open %s for write - not zeroing\n", argv[2]);
            return code;
        }
    }
    argv[0] = const_cast<char *>("mdadm");
    execv(QORV_DEBIAN_MDADM, argv);
    (void)fprintf(stderr, "mdadm: cannot run %s\n", QORV_DEBIAN_MDADM);
    return 127;
}
