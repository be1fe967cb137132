// Shares on real volumes for the share set and delete tests
// (tests/support/fixture_shareset.cpp): a share unit whose internal
// volumes are tmpfs mounts on RAID 5 arrays listed in the space map, share
// sections, and the system event daemon as a child that records signals.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace fixture
{

struct ShareVolume {
    std::string path; // "/volume1"
    unsigned sizeMiB = 16;
    bool readOnly = false;
};
// A share unit (LayOutShareUnit) on the volumes, each on an array md<n+2>
// of its own, with the model keys given and the info keys given; the ACL
// tool, the media indexer, "qorvusbcam" and "wwevent" record their calls.
void LayOutShareVolumes(const std::string &smbConf, const std::vector<ShareVolume> &volumes,
                        const std::map<std::string, std::string> &info = {},
                        const std::map<std::string, std::string> &defaultsInfo = {});
// One share section: "[name]" with its path and the given extra lines.
std::string ShareSection(const std::string &name, const std::string &path, const std::string &extra = "");
// The system event daemon: a child named "dazev" whose pid is in
// "/var/run/dazev.pid" and which records each SIGUSR1 / SIGUSR2 it gets.
pid_t EventDaemon();
// The signals the event daemon recorded so far (10, 12), waiting up to
// `ms` for at least `atLeast` of them.
std::vector<int> EventDaemonSignals(size_t atLeast = 0, int ms = 2000);
// The value of a key of "/etc/qorvinfo.conf" ("<absent>" when missing).
std::string InfoKey(const std::string &key);

} // namespace fixture
