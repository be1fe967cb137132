// The space map and build task files of the storage tests; see
// fixture_space.h.
#include "fixture_space.h"

#include <unistd.h>

#include <cstdlib>

namespace fixture
{

namespace
{

// The map file every writer below replaces whole.
const char *const kMap = "/tmp/space/space_mapping.xml";

// Aborts the whole process outside the sandbox, so these writers never touch a host's map or task
// files.
void RequireSandboxForSpaces()
{
    if (!InSandbox()) {
        abort();
    }
}

std::string RaidXml(const MapRaid &raid)
{
    // An empty uuid is made from the last part of the path: "/dev/md2" gives "uuid-of-md2". Every
    // array gets version "1.2" and an empty disk list.
    std::string uuid = raid.uuid.empty() ? "uuid-of-" + raid.path.substr(raid.path.rfind('/') + 1) : raid.uuid;
    return "<raid path=\"" + raid.path + "\" level=\"" + raid.level + "\" uuid=\"" + uuid +
           "\" version=\"1.2\"><disks/></raid>";
}

} // namespace

std::string MapSpaceXml(const MapSpace &space)
{
    // Writes "device" first, with the direct arrays and then any volume group holding its own
    // arrays, followed by "reference".
    std::string xml = "<space path=\"" + space.path + "\" reference=\"" + space.reference + "\">\n <device>\n";
    for (const MapRaid &raid : space.raids) {
        xml += "  " + RaidXml(raid) + "\n";
    }
    for (const MapVg &vg : space.vg) {
        xml += "  <lvm path=\"" + vg.path + "\" uuid=\"" + vg.uuid + "\" designed_pv_counts=\"" +
               std::to_string(vg.designedPvs) + "\" status=\"" + (vg.normal ? "normal" : "crashed") +
               "\" total_size=\"" + std::to_string(vg.totalBytes) + "\" free_size=\"" + std::to_string(vg.freeBytes) +
               "\" pe_size=\"" + std::to_string(vg.peBytes) + "\">\n   <raids>";
        for (const MapRaid &raid : vg.raids) {
            xml += RaidXml(raid);
        }
        xml += "</raids>\n  </lvm>\n";
    }
    xml += " </device>\n <reference>\n";
    // Without logical volumes, "reference" stays empty. Otherwise both lists are written, even
    // when one is empty. Each volume goes into exactly one list by its iscsi flag, in the order
    // given.
    if (!space.lvs.empty()) {
        xml += "  <volumes>";
        for (const MapLv &lv : space.lvs) {
            if (!lv.iscsi) {
                xml += "<volume path=\"" + lv.reference + "\" dev_path=\"" + lv.devPath + "\"/>";
            }
        }
        xml += "</volumes>\n  <iscsitrgs>";
        for (const MapLv &lv : space.lvs) {
            if (lv.iscsi) {
                xml += "<iscsitrg path=\"" + lv.reference + "\" dev_path=\"" + lv.devPath + "\"/>";
            }
        }
        xml += "</iscsitrgs>\n";
    }
    return xml + " </reference>\n</space>\n";
}

void WriteSpaceMap(const std::vector<MapSpace> &spaces)
{
    std::string xml;
    for (const MapSpace &space : spaces) {
        xml += MapSpaceXml(space);
    }
    // The spaces are concatenated into the one file in the order given.
    WriteSpaceMapXml(xml);
}

void WriteSpaceMapXml(const std::string &spacesXml)
{
    RequireSandboxForSpaces();
    WriteFile(kMap, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spacesXml + "</spaces>\n");
    // The map must belong to root; a failed chown aborts like a missing sandbox.
    if (chown(kMap, 0, 0) != 0) {
        abort();
    }
}

void WriteBuildTask(pid_t pid, int n, const std::vector<std::pair<std::string, std::string>> &keys)
{
    RequireSandboxForSpaces();
    std::string text;
    for (const auto &[key, value] : keys) {
        // Each value is written between double quotes exactly as given.
        text += key + "=\"" + value + "\"\n";
    }
    WriteFile("/tmp/space/space_building_" + std::to_string(pid) + "_" + std::to_string(n), text);
}

} // namespace fixture
