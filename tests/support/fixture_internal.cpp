// Helpers the fixture's own sources share (fixture_internal.h).
#include "fixture_internal.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform.h"

namespace fixture
{

// Ends the process with abort() instead of throwing, so no test can catch the refusal and go on
// writing to the appliance's real paths.
void RequireSandbox()
{
    if (!InSandbox()) {
        fprintf(stderr, "fixture: refusing to touch appliance paths outside the sandbox\n");
        abort();
    }
}

std::string ShellQuote(const std::string &text)
{
    // Wraps the text in single quotes and turns each quote into '\'' (close, escaped quote,
    // reopen), so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

void RequireSuccess(const RunResult &result, const std::string &what)
{
    if (result.exitCode != 0) {
        throw std::runtime_error(what + " failed (" + std::to_string(result.exitCode) + "): " + result.err);
    }
}

std::string EmuDir(const std::string &devPath)
{
    return std::string(PLAT_EMU_ROOT) + devPath;
}

} // namespace fixture
