// Time-zone helpers of the fixture (see fixture_time.h).
#include "fixture_time.h"

#include <stdexcept>

#include "fixture.h"
#include "platform.h"

namespace fixture
{

namespace
{

const std::string kZoneInfo = "/usr/share/zoneinfo/";
const std::string kZoneDir = "/usr/share/zoneinfo/Timezone/";

} // namespace

// The rule is the text between the last two line feeds, without the final one.
// "…\nCET-1CEST,M3.5.0,M10.5.0/3\n" gives the rule, and an empty footer "\n\n" gives "".
std::string ZoneRule(const std::string &zone)
{
    std::string data = ReadFile(kZoneInfo + zone);
    // A TZif file of version 2 or later ends with "\n<rule>\n".
    if (data.size() < 2 || data.back() != '\n') {
        throw std::runtime_error("no footer in zone " + zone);
    }
    // Searching from size-2 skips the final line feed and finds the one before the rule.
    size_t start = data.rfind('\n', data.size() - 2);
    if (start == std::string::npos) {
        throw std::runtime_error("no footer in zone " + zone);
    }
    return data.substr(start + 1, data.size() - start - 2);
}

// "tzlist" is rewritten on each call and lists only `zones`, in the order given. Zones in
// `unlisted` get a copied file but no line.
void LayOutZones(const std::vector<std::string> &zones, const std::vector<std::string> &unlisted)
{
    std::string list;
    for (const std::string &zone : zones) {
        WriteFile(kZoneDir + zone, ReadFile(kZoneInfo + zone));
        list += zone + "=" + ZoneRule(zone) + "\n";
    }
    for (const std::string &zone : unlisted) {
        WriteFile(kZoneDir + zone, ReadFile(kZoneInfo + zone));
    }
    WriteFile(kZoneDir + "tzlist", list);
}

std::string KernelTimeZone()
{
    // The file lives under the platform layer's emulation root. One trailing line feed is dropped.
    std::string path = std::string(PLAT_EMU_ROOT) + "/clock/timezone";
    if (!Exists(path)) {
        return "";
    }
    std::string text = ReadFile(path);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

} // namespace fixture
