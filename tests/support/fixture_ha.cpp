// The HA library's stand-in and its state; see fixture_ha.h.
#include "fixture_ha.h"

#include <unistd.h>

#include <sstream>

#include "fixture.h"

namespace fixture
{

namespace
{
const std::string kHaDir = "/tmp/qorvha";
const std::string kLibrary = "/usr/qorv/qorvha/lib/libqorvha.so";
} // namespace

void InstallHaLibrary(bool withDelete)
{
    // Chooses between the two test builds: the one with QORVHASpaceDelete or the one without it.
    WriteFile(kLibrary, ReadFile(withDelete ? QORV_HA_TEST_LIB : QORV_HA_TEST_LIB_NO_DELETE), 0755);
    // The calls and fail files are emptied, so each install starts with no record and nothing
    // failing.
    WriteFile(kHaDir + "/calls", "");
    WriteFile(kHaDir + "/fail", "");
}

void RemoveHaLibrary()
{
    // Removes only the library; the state files stay readable.
    unlink(kLibrary.c_str());
}

void HaFail(const std::string &symbol)
{
    // Appends the symbol on its own line and keeps the symbols already listed.
    WriteFile(kHaDir + "/fail", (Exists(kHaDir + "/fail") ? ReadFile(kHaDir + "/fail") : "") + symbol + "\n");
}

void HaHeal()
{
    // Empties the fail list, so every symbol answers normally again.
    WriteFile(kHaDir + "/fail", "");
}

std::vector<std::string> HaCalls()
{
    // A missing calls file gives an empty list; blank lines are skipped.
    std::vector<std::string> lines;
    if (!Exists(kHaDir + "/calls")) {
        return lines;
    }
    std::stringstream in(ReadFile(kHaDir + "/calls"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace fixture
