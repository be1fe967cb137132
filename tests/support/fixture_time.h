// Time-zone helpers of the fixture: the appliance's zone folder laid out
// from the real compiled zones of this machine's tzdata, and the kernel's
// time zone as the platform layer kept it.
#pragma once

#include <string>
#include <vector>

namespace fixture
{

// Copies each zone ("Europe/Berlin") from "/usr/share/zoneinfo/" to
// "/usr/share/zoneinfo/Timezone/<name>" and writes "tzlist" with the rule
// of each zone's footer ("Europe/Berlin=CET-1CEST,M3.5.0,M10.5.0/3"); the
// zones of `unlisted` get a file but no "tzlist" line.
void LayOutZones(const std::vector<std::string> &zones, const std::vector<std::string> &unlisted = {});
// The rule a compiled zone carries in its footer (its last line).
std::string ZoneRule(const std::string &zone);
// The kernel's time zone as last set through the platform layer: "<minutes
// west> <daylight-saving type>", or "" when none was set.
std::string KernelTimeZone();

} // namespace fixture
