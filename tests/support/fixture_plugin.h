// Plug-in hooks for the tests (tests/support/fixture_plugin.cpp): scripts in
// a hook folder that answer the version question as told and, when run,
// record their run, their arguments and their whole environment.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace fixture
{

struct Hook {
    std::string answer = "1.0"; // printed for "--sdk-mod-ver" ("" prints nothing)
    bool hangOnVersion = false; // sleeps 10 seconds instead of answering
    bool hangOnRun = false;     // sleeps 10 seconds when run
    uid_t uid = 0;              // owner
    mode_t mode = 0755;
    std::string runScript; // extra shell run with "--pre"/"--post", after recording
};

// Writes hook `name` into "/usr/libexec/<event>" ("/usr/local/libexec/<event>"
// with `local`) and returns its path.
std::string PluginHook(const std::string &event, const std::string &name, const Hook &hook = Hook(),
                       bool local = false);

// One run of a hook, oldest first: its name, its arguments, its environment.
struct HookRun {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
};
std::vector<HookRun> HookRuns();
// How often each hook was asked its version, by name.
std::map<std::string, int> HookVersionQuestions();

// Tells whether the test process forked a child that ended while the probe
// lived: SIGCHLD is held back, with a handler of the probe's own so that no
// change of its action in between can discard it, and `Forked()` looks
// whether one is pending. Every child the code waits for has ended, so a
// fork, of hooks or of anything else, cannot slip by.
class ChildProbe
{
  public:
    ChildProbe();
    ~ChildProbe();
    ChildProbe(const ChildProbe &) = delete;
    ChildProbe &operator=(const ChildProbe &) = delete;
    bool Forked() const;

  private:
    struct sigaction oldAction_;
    sigset_t oldMask_;
};

} // namespace fixture
