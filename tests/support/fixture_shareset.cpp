#include "fixture_shareset.h"

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "fixture_raid.h"
#include "fixture_service.h"
#include "fixture_share.h"
#include "fixture_space.h"

namespace fixture
{

namespace
{
const char *kSignalLog = "/tmp/dazev.signals";
}

void LayOutShareVolumes(const std::string &smbConf, const std::vector<ShareVolume> &volumes,
                        const std::map<std::string, std::string> &info,
                        const std::map<std::string, std::string> &defaultsInfo)
{
    // These are the port defaults of the model; a key in defaultsInfo replaces the default of the
    // same name.
    std::map<std::string, std::string> defaults = {
        {"internalportcfg", "f"}, {"usbportcfg", "30"}, {"esataportcfg", "40"}, {"cacheportcfg", "80"}};
    for (const auto &[key, value] : defaultsInfo) {
        defaults[key] = value;
    }
    LayOutShareUnit(smbConf, defaults);
    // The code page defaults to "enu"; any key in info overrides it.
    KeyValues infoKeys = {{"codepage", "enu"}};
    for (const auto &[key, value] : info) {
        infoKeys[key] = value;
    }
    WriteKeyValues("/etc/qorvinfo.conf", infoKeys);
    MakeDirs("/tmp/space");
    std::vector<MapSpace> spaces;
    // Volumes get consecutive arrays starting at md2. With two volumes, the first is on "/dev/md2"
    // and the second on "/dev/md3".
    int md = 2;
    for (const ShareVolume &volume : volumes) {
        RaidArray array = HealthyRaid5(md, md + 1);
        array.uuid.clear();
        AddRaid(array);
        std::string dev = "/dev/md" + std::to_string(md);
        // The space's path is the array device and its reference is the volume path. It has one
        // MapRaid with the defaults "raid5" and an empty uuid, which the map writes as
        // "uuid-of-md2".
        spaces.push_back({dev, volume.path, {{dev}}, {}, {}});
        ++md;
    }
    // The map is written once, listing all volumes, before any volume is mounted.
    WriteSpaceMap(spaces);
    for (const ShareVolume &volume : volumes) {
        LayOutVolumes({{volume.path, volume.sizeMiB, "tmpfs", volume.readOnly}});
    }
    for (const char *tool : {"/usr/qorv/bin/qorvacltool", "/usr/qorv/bin/qorvusbcam", "/usr/qorv/bin/wwevent",
                             "/usr/qorv/bin/qorvmediaindex"}) {
        FakeTool(tool);
    }
}

std::string ShareSection(const std::string &name, const std::string &path, const std::string &extra)
{
    return "[" + name + "]\n\tpath=" + path + "\n\tguest ok=yes\n\twriteable=yes\n\tbrowseable=yes\n" + extra;
}

pid_t EventDaemon()
{
    unlink(kSignalLog);
    // Each trap appends the signal's number to the log: 10 for SIGUSR1, 12 for SIGUSR2. The shell
    // runs a trap only after the current foreground command ends, so the short sleep keeps that
    // delay small.
    std::string script = std::string("trap 'echo 10 >> ") + kSignalLog + "' USR1; trap 'echo 12 >> " + kSignalLog +
                         "' USR2; while :; do sleep 0.05; done";
    pid_t pid = DaemonChild({"dazev", "-c", script}, "/bin/sh");
    PidFile("/var/run/dazev.pid", pid);
    // Give the shell time to set its traps.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return pid;
}

std::vector<int> EventDaemonSignals(size_t atLeast, int ms)
{
    std::vector<int> signals;
    // Each pass rereads the whole log. waited counts only the sleeps, so the real wait can be
    // longer than ms. With atLeast 0 the first read is returned at once.
    for (int waited = 0;; waited += 50) {
        signals.clear();
        std::istringstream lines(Exists(kSignalLog) ? ReadFile(kSignalLog) : "");
        int sig;
        while (lines >> sig) {
            signals.push_back(sig);
        }
        if (signals.size() >= atLeast || waited >= ms) {
            return signals;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string InfoKey(const std::string &key)
{
    std::istringstream lines(ReadFile("/etc/qorvinfo.conf"));
    std::string line;
    std::string value = "<absent>";
    while (std::getline(lines, line)) {
        // rfind from 0 is a prefix test. Each matching line overwrites value, so the last line
        // with the key wins. Surrounding quotes are dropped only when both ends have one:
        // codepage="enu" gives enu.
        if (line.rfind(key + "=", 0) == 0) {
            value = line.substr(key.size() + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
        }
    }
    return value;
}

} // namespace fixture
