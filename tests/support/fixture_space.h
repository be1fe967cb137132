// Spaces for the storage tests (tests/support/fixture_space.cpp): the space
// map "/tmp/space/space_mapping.xml" written as the map writer lays it out,
// and the task files the storage manager keeps for its running jobs.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

namespace fixture
{

// One array of a space in the map.
struct MapRaid {
    std::string path;  // "/dev/md2"
    std::string level; // the map's level text
    std::string uuid;  // "" gives one made from the path: "uuid-of-md2"
    MapRaid(std::string p, std::string l = "raid5", std::string u = "")
        : path(std::move(p)), level(std::move(l)), uuid(std::move(u))
    {
    }
};
// A volume or iSCSI target on a logical volume of a pool.
struct MapLv {
    std::string reference; // "/volume1", or a target's name
    std::string devPath;   // "/dev/vg1/volume_1"
    bool iscsi;
    MapLv(std::string r, std::string d, bool i = false) : reference(std::move(r)), devPath(std::move(d)), iscsi(i) {}
};
// A volume group of a space in the map.
struct MapVg {
    std::string path = "/dev/vg1";
    std::string uuid = "VgUuid-1";
    int designedPvs = 1;
    bool normal = true;
    unsigned long long totalBytes = 8ULL << 30;
    unsigned long long freeBytes = 0;
    unsigned long long peBytes = 4ULL << 20;
    std::vector<MapRaid> raids;
};
struct MapSpace {
    std::string path;           // "path" of "space"
    std::string reference;      // "reference" of "space": "/volume1", "@storage_pool", ...
    std::vector<MapRaid> raids; // arrays directly under "device"
    std::vector<MapVg> vg;      // none, or the one "lvm" of the space
    std::vector<MapLv> lvs;     // a pool's volumes and targets
};

// The "space" element of one space.
std::string MapSpaceXml(const MapSpace &space);
// Writes the space map of these spaces (in order), owned by root, 0644.
void WriteSpaceMap(const std::vector<MapSpace> &spaces);
// Writes the space map with the given "space" elements as they are.
void WriteSpaceMapXml(const std::string &spacesXml);

// A task file "/tmp/space/space_building_<pid>_<n>" with key="value" lines
// in the order given.
void WriteBuildTask(pid_t pid, int n, const std::vector<std::pair<std::string, std::string>> &keys);

} // namespace fixture
