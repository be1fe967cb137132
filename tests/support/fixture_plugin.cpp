// Plug-in hooks for the tests: shell scripts that record what they were
// given into "/run/fake/hooks/".
#include "fixture_plugin.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "fixture.h"
#include "fixture_internal.h"

namespace fixture
{

namespace
{

const char *kRunDir = "/run/fake/hooks";

} // namespace

std::string PluginHook(const std::string &event, const std::string &name, const Hook &hook, bool local)
{
    // Outside the sandbox the process aborts before writing into the system's hook folders.
    if (!InSandbox()) {
        abort();
    }
    MakeDirs(kRunDir);
    std::string dir = (local ? "/usr/local/libexec/" : "/usr/libexec/") + event;
    std::string path = dir + "/" + name;
    std::string version;
    if (hook.hangOnVersion) {
        version = "  sleep 10\n";
    } else if (!hook.answer.empty()) {
        // The answer goes through ShellQuote to printf, so its text reaches the caller literally;
        // an empty answer prints nothing, and the script still exits 0.
        version = "  printf '%s\\n' " + ShellQuote(hook.answer) + "\n";
    }
    // The environment is the one the shell was started with, read before
    // the shell adds anything of its own.
    std::string text = "#!/bin/sh\n"
                       "if [ \"$1\" = --sdk-mod-ver ]; then\n"
                       "  echo x >> " +
                       std::string(kRunDir) + "/" + name + ".asked\n" + version +
                       "  exit 0\n"
                       "fi\n"
                       "n=$(ls " +
                       kRunDir +
                       " | grep -c '\\.run$')\n"
                       "f=" +
                       kRunDir + "/$(printf '%04d' \"$n\")-" + name +
                       ".run\n"
                       "{ printf '%s\\n' " +
                       ShellQuote(name) +
                       "; printf '%s\\037' \"$@\"; printf '\\n';"
                       " tr '\\0' '\\n' < /proc/$$/environ; } > \"$f.tmp\" && mv \"$f.tmp\" \"$f\"\n";
    // Each version question appends a line to <name>.asked for HookVersionQuestions. A run numbers
    // itself by the .run files already present, e.g. the third run writes 0002-<name>.run. It
    // writes a .tmp file and renames it into place, so no half record is read or counted. The hang
    // comes after recording, so a hanging hook is still seen as run.
    if (hook.hangOnRun) {
        text += "sleep 10\n";
    }
    text += hook.runScript + "\nexit 0\n";
    WriteFile(path, text, hook.mode);
    // Owner and mode are set after writing, so the hook has exactly the owner the test asked for,
    // group root, and its mode.
    if (chown(path.c_str(), hook.uid, 0) != 0 || chmod(path.c_str(), hook.mode) != 0) {
        throw std::runtime_error("cannot set the owner and mode of " + path);
    }
    return path;
}

std::vector<HookRun> HookRuns()
{
    std::vector<std::string> files;
    if (DIR *dir = opendir(kRunDir)) {
        while (dirent *entry = readdir(dir)) {
            std::string file = entry->d_name;
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".run") == 0) {
                files.push_back(file);
            }
        }
        closedir(dir);
    }
    // The zero-padded sequence numbers make name order the order of the runs.
    std::sort(files.begin(), files.end());
    std::vector<HookRun> runs;
    for (const std::string &file : files) {
        std::istringstream in(ReadFile(std::string(kRunDir) + "/" + file));
        HookRun run;
        std::string line;
        std::getline(in, run.name);
        std::getline(in, line);
        std::string arg;
        // Every argument ends with the 037 separator, so an empty argument still yields an entry
        // and no text is left over at the end of the line.
        for (char c : line) {
            if (c == '\037') {
                run.args.push_back(arg);
                arg.clear();
            } else {
                arg += c;
            }
        }
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            // Lines split at the first '=', so a value may itself contain '='.
            if (eq != std::string::npos) {
                run.env[line.substr(0, eq)] = line.substr(eq + 1);
            }
        }
        runs.push_back(run);
    }
    return runs;
}

std::map<std::string, int> HookVersionQuestions()
{
    std::map<std::string, int> asked;
    if (DIR *dir = opendir(kRunDir)) {
        while (dirent *entry = readdir(dir)) {
            std::string file = entry->d_name;
            if (file.size() > 6 && file.compare(file.size() - 6, 6, ".asked") == 0) {
                std::string text = ReadFile(std::string(kRunDir) + "/" + file);
                // The count is one line per question, keyed by the file name without ".asked".
                asked[file.substr(0, file.size() - 6)] = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
            }
        }
        closedir(dir);
    }
    return asked;
}

namespace
{
void NoteChild(int) {}
} // namespace

ChildProbe::ChildProbe()
{
    struct sigaction action {
    };
    action.sa_handler = NoteChild;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    // Blocking SIGCHLD keeps an ended child's signal pending, which Forked looks for; the old
    // action and mask are kept for the destructor.
    if (sigaction(SIGCHLD, &action, &oldAction_) != 0 || sigprocmask(SIG_BLOCK, &chld, &oldMask_) != 0) {
        throw std::runtime_error("ChildProbe: SIGCHLD cannot be held back");
    }
    // A child of an earlier step must not count.
    timespec none{};
    // A zero timeout takes pending SIGCHLDs without waiting, until none is left.
    while (sigtimedwait(&chld, nullptr, &none) == SIGCHLD) {
    }
}

ChildProbe::~ChildProbe()
{
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    timespec none{};
    // Pending signals are taken before the old mask returns, so the earlier handler never receives
    // one from the probe's lifetime.
    while (sigtimedwait(&chld, nullptr, &none) == SIGCHLD) {
    }
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    sigaction(SIGCHLD, &oldAction_, nullptr);
}

bool ChildProbe::Forked() const
{
    sigset_t pending;
    sigemptyset(&pending);
    // sigpending does not clear the signal, so Forked can be asked again.
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCHLD) == 1;
}

} // namespace fixture
