// Plug-in hooks for the tests (tests/support/fixture_plugin.cpp): scripts in
// a hook folder that answer the version question as told and, when run,
// record their run, their arguments and their whole environment.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace fixture {

struct Hook {
    std::string answer = "1.0";  // printed for "--sdk-mod-ver" ("" prints nothing)
    bool hangOnVersion = false;  // sleeps 10 seconds instead of answering
    bool hangOnRun = false;      // sleeps 10 seconds when run
    uid_t uid = 0;               // owner
    mode_t mode = 0755;
    std::string runScript;       // extra shell run with "--pre"/"--post", after recording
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

}  // namespace fixture
