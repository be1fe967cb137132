// Daemons and their tools for the service tests (tests/support/fixture_service.cpp):
// fake start scripts and tools that all log into one shared file, so the
// order of runs across them shows, and test children that stand in for
// daemons under the names the process list shows.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace fixture
{

// The folder of the start scripts.
constexpr const char *kRcDir = "/usr/qorv/etc/rc.d/";

// A fake tool at `path` that appends "<file name> <arguments>" to the shared
// service log and ends with exitCodes[<first argument>] (else defaultCode);
// -1 ends it with SIGKILL, as a tool killed by a signal.
void ServiceTool(const std::string &path, const std::map<std::string, int> &exitCodes = {}, int defaultCode = 0);
// Every start script the daemon control runs, and killall, exportfs,
// "backup_taskcancel_all" and "qorvsshdutils", all ending with 0.
void ServiceTools();
// The shared log, one run a line, oldest first.
std::vector<std::string> ServiceLog();
void ClearServiceLog();

// A child of the test running `program` (default a sleep of 60 seconds)
// with `argv`; argv[0] is what the process list shows as its program.
pid_t DaemonChild(const std::vector<std::string> &argv, const std::string &program = "/bin/sleep");
// A child that ended and is not collected: the process list shows it as
// "[name]".
pid_t ZombieChild(const std::string &name);
// Waits up to `ms` for a child to end and collects it: the signal that
// ended it, 0 for a normal end, -1 when it is still running (it is then
// killed and collected).
int ChildEndSignal(pid_t pid, int ms = 2000);
// Writes a pid file "%d\n".
void PidFile(const std::string &path, pid_t pid);

} // namespace fixture
