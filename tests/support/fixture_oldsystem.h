// A system of an old build for the whole-upgrade test and the demo
// (tests/support/fixture_oldsystem.cpp): the configuration of build 540
// over the migrated system, and what lies outside the configuration
// folders: a data volume with the photo share, the database folder on a
// file system of its own, an installed package, recording database tools,
// the running system's database alignment and event logs.
#pragma once

#include <vector>

namespace fixture
{

// The old configuration ("support/trees/build540_system.tree") and what the
// tree cannot hold. Laid over the migrated system.
const char *const kBuild540Tree = "support/trees/build540_system.tree";
// What "updater -c all" from build 540 changes in it.
const char *const kBuild540UpgradedTree = "support/trees/build540_upgraded.tree";
// What "updater -c before_service_start" at build 2636 changes in it.
const char *const kBuild540StartedTree = "support/trees/build540_started.tree";
void LayOutBuild540Data();
// Undoes the mounts and links of LayOutBuild540Data.
void RemoveBuild540Data();
// The event log files it lays out.
const std::vector<const char *> &Build540LogFiles();

} // namespace fixture
