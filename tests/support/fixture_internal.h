// Helpers the fixture's own sources share: kept in one place so that two of
// them compiled in one batch do not each bring a copy.
#pragma once

#include <string>

#include "fixture.h"

namespace fixture
{

// Aborts a test binary that would write to the appliance's real paths
// outside the sandbox.
void RequireSandbox();

// One word for sh -c, whatever quotes the text holds.
std::string ShellQuote(const std::string &text);

// Throws with the tool's error output when a fixture's tool run failed.
void RequireSuccess(const RunResult &result, const std::string &what);

// Where the platform emulation keeps a stand-in device's state.
std::string EmuDir(const std::string &devPath);

} // namespace fixture
