// Running programs as children: the clean child of each way of running
// one, exit codes and signals, the SIGCHLD action of the caller, a lock
// file the caller holds, and the forked and detached children.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"

namespace
{

// The probe script's path under /tmp/bin. WriteProbe writes it again before each test that uses
// it, so no copy left by another test ever runs.
const char *kProbe = "/tmp/bin/probe";
// The probe writes under a temporary name and then renames, so this file is either whole or
// absent. A missing file means the probe never reached its last step.
const char *kProbeOut = "/tmp/probe.out";

// A program that writes what it was given into kProbeOut: its arguments,
// working folder, standard streams, lock files, session and environment.
void WriteProbe()
{
    // What the shell was given is read before its output goes to the file.
    fixture::WriteFile(kProbe,
                       "#!/bin/sh\n"
                       "fds=\"$(for fd in 0 1 2; do echo \"fd$fd=$(readlink /proc/$$/fd/$fd)\"; done)\"\n"
                       "locks=$(ls -l /proc/$$/fd | grep -c /tmp/lock/)\n"
                       "{\n"
                       "  echo \"argc=$#\"\n"
                       "  for a in \"$@\"; do echo \"arg=$a\"; done\n"
                       "  echo \"cwd=$(readlink /proc/$$/cwd)\"\n"
                       "  echo \"$fds\"\n"
                       "  echo \"lockfds=$locks\"\n"
                       "  flock -n /tmp/lock/lock_qorvinfo true; echo \"infolock=$?\"\n"
                       "  echo \"session=$(cut -d' ' -f6 /proc/$$/stat)\"\n"
                       "  echo \"pid=$$\"\n"
                       "  tr '\\0' '\\n' < /proc/$$/environ | sed 's/^/env=/'\n"
                       "} > /tmp/probe.out.tmp\n"
                       "mv /tmp/probe.out.tmp /tmp/probe.out\n",
                       0755);
    // Removed so that ReadProbe sees only what the next run writes, not the facts of an earlier
    // run.
    unlink(kProbeOut);
}

// The probe's lines as key and value; "arg" and "env" are gathered.
struct Probe {
    // Every key other than arg and env. A key that is repeated keeps its last value.
    std::map<std::string, std::string> facts;
    // One entry per arg= line, in order, so an argument that contains spaces stays one entry.
    std::vector<std::string> args;
    // One entry per variable, from the probe's NUL-separated environ turned into lines.
    std::vector<std::string> env;
};

// Splits the probe's file into lines and each line at its first '='. An empty text gives an empty
// Probe.
Probe ReadProbe()
{
    Probe probe;
    std::string text = fixture::ReadFile(kProbeOut);
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        std::string line = text.substr(start, lf - start);
        // For a last line without a newline, lf is npos: substr takes the rest of the text and
        // start jumps to the end, which ends the loop.
        start = lf == std::string::npos ? text.size() : lf + 1;
        size_t eq = line.find('=');
        // A line without '=' becomes a key with an empty value. A value keeps any further '='
        // signs, so env=A=B gives env value A=B.
        std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "arg") {
            probe.args.push_back(value);
        } else if (key == "env") {
            probe.env.push_back(value);
        } else {
            probe.facts[key] = value;
        }
    }
    return probe;
}

// Polls every 10 ms for up to 1000 tries, about ten seconds. The final check covers a file that
// appears after the last sleep.
bool WaitForFile(const std::string &path)
{
    for (int i = 0; i < 1000 && !fixture::Exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fixture::Exists(path);
}

TEST(ProcExec, EachWayOfRunningGivesItsChildItsSetUp)
{
    WriteProbe();
    // The caller sits in /tmp, so a child that stays in the caller's folder reports /tmp and can
    // be told apart from a clean child that moved to "/".
    ASSERT_EQ(chdir("/tmp"), 0);
    // A variable only the caller has. Finding it in the child proves that the caller's environment
    // was passed on.
    setenv("QORV_PROBE", "inherited", 1);
    // The caller holds the info lock exclusively. The probe's flock -n on the same file must then
    // fail with status 1, which shows the lock was in force while the child ran.
    ASSERT_EQ(QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE, 0), 0);

    struct Case {
        const char *how;
        // Returns what the library call returns. Each case must give 0, since the probe ends with
        // a successful mv.
        int (*run)();
        bool cleanChild; // own session, "/" as folder
        bool onlyPath;   // environment cleared except PATH
    } cases[] = {
        {"QLIBCProcExec", [] { return QLIBCProcExec(kProbe, "one", "two words"); }, true, true},
        {"QLIBCProcTimedExecWithEnv", [] { return QLIBCProcTimedExecWithEnv(20, kProbe, "one", "two words", nullptr); },
         true, false},
        {"QLIBCProcExecv",
         [] {
             // argv[0] is the child's own name, so the probe's $# and $@ cover only the two
             // arguments after it.
             const char *argv[] = {"probe", "one", "two words", nullptr};
             // The last argument 1 asks for the child to be waited for; compare the 0 in
             // ExecvWithoutWaitingReturnsWhileTheChildRuns.
             return QLIBCProcExecv(kProbe, const_cast<char *const *>(argv), 1);
         },
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Removed before each case so that a failed run leaves nothing for ReadProbe to take as
        // this case's facts.
        unlink(kProbeOut);
        ASSERT_EQ(c.run(), 0);
        Probe probe = ReadProbe();
        EXPECT_EQ(probe.args, (std::vector<std::string>{"one", "two words"}));
        // The probe read descriptors 0 to 2 with readlink, and all three must point at /dev/null.
        for (const char *fd : {"fd0", "fd1", "fd2"}) {
            EXPECT_EQ(probe.facts[fd], "/dev/null") << "descriptor " << fd << " of the child";
        }
        // The probe counts its open descriptors that point into /tmp/lock/.
        EXPECT_EQ(probe.facts["lockfds"], "0") << "the child holds the caller's lock files open";
        EXPECT_EQ(probe.facts["infolock"], "1") << "the caller's info lock was not in force while the child ran";
        // A process whose session id equals its pid leads its own session, e.g. session 4242 with
        // pid 4242.
        EXPECT_EQ(probe.facts["session"] == probe.facts["pid"], c.cleanChild)
            << "the child's session " << probe.facts["session"] << ", its pid " << probe.facts["pid"];
        EXPECT_EQ(probe.facts["cwd"], c.cleanChild ? "/" : "/tmp");
        // onlyPath starts true and is cleared by any variable that does not start with PATH=.
        // inherited is set only by the caller's QORV_PROBE.
        bool inherited = false, onlyPath = true;
        for (const std::string &var : probe.env) {
            inherited |= var == "QORV_PROBE=inherited";
            onlyPath &= var.rfind("PATH=", 0) == 0;
        }
        EXPECT_EQ(onlyPath, c.onlyPath) << "environment of the child";
        // A cleared environment must drop QORV_PROBE, and an environment that is passed on must
        // keep it.
        EXPECT_EQ(inherited, !c.onlyPath);
        if (c.onlyPath) {
            // More than just some PATH: exactly one entry, equal to the caller's own PATH value.
            EXPECT_EQ(probe.env, std::vector<std::string>{std::string("PATH=") + getenv("PATH")});
        }
    }
    // The children closed their copies; the caller's lock stays in force.
    EXPECT_FALSE(locktest::OtherCanTake("/tmp/lock/lock_qorvinfo", LOCK_SH));
    EXPECT_EQ(QLIBCFileUnlock(QLIB_LOCK_QORVINFO), 0);
    // Once the caller unlocks, another process can take the lock exclusively, so no child kept a
    // copy open.
    EXPECT_TRUE(locktest::OtherCanTake("/tmp/lock/lock_qorvinfo", LOCK_EX));
}

TEST(ProcExec, ArgumentsEndAtTheFirstNull)
{
    WriteProbe();
    // A null first argument leaves the probe with no arguments at all, whatever follows it.
    ASSERT_EQ(QLIBCProcExec(kProbe, nullptr, "ignored", "ignored"), 0);
    EXPECT_EQ(ReadProbe().facts["argc"], "0");
    unlink(kProbeOut);
    ASSERT_EQ(QLIBCProcExec(kProbe, "1", "2", nullptr, "ignored"), 0);
    EXPECT_EQ(ReadProbe().args, (std::vector<std::string>{"1", "2"}));
    unlink(kProbeOut);
    // Four arguments with no null among them: the test expects all four to reach the probe.
    ASSERT_EQ(QLIBCProcExec(kProbe, "1", "2", "3", "4"), 0);
    EXPECT_EQ(ReadProbe().facts["argc"], "4");
}

TEST(ProcExec, ExitCodesAndSignals)
{
    // execResult is for QLIBCProcExec and execvResult for QLIBCProcExecv with waiting. The two
    // differ only for a program that does not exist: 255 against -1.
    struct Case {
        const char *script; // null: a program that does not exist
        int execResult;
        int execvResult;
    } cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 3},
        {"exit 255", 255, 255},
        {"kill -SEGV $$", -1, -1},
        {"kill -KILL $$", -1, -1},
        // A child that writes far more than any pipe holds: its output
        // goes to "/dev/null", so it never waits for a reader.
        {"head -c 100000000 /dev/zero; exit 6", 6, 6},
        {nullptr, 255, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script ? c.script : "a program that does not exist");
        // A null script picks a path that does not exist. -c then goes as the one argument, and
        // the null script ends the list.
        const char *path = c.script ? "/bin/sh" : "/tmp/no/such/program";
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCProcExec(path, "-c", c.script), c.execResult);
        // Only a child ended by a signal (result -1) sets ERR_EXEC. Normal exits, 255 included,
        // leave the error code at 0.
        EXPECT_EQ(QLIBCErrGet(), c.execResult == -1 ? ERR_EXEC : 0);

        // With a null script, argv ends one entry early. That has no effect here, because the
        // program does not exist and never runs.
        const char *argv[] = {"sh", "-c", c.script, nullptr};
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCProcExecv(path, const_cast<char *const *>(argv), 1), c.execvResult);
        EXPECT_EQ(QLIBCErrGet(), 0) << "QLIBCProcExecv sets no error record";
    }
    // QLIBCProcExec with no program is refused at once with ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCProcExec(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(ProcExec, ACallerThatDiscardsChildStatusStillGetsTheExitCode)
{
    struct Case {
        const char *how;
        void (*handler)(int);
        int flags;
    } cases[] = {
        {"SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT},
        {"SIG_IGN", SIG_IGN, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Zeroed so that no stray flags or mask bits come along with the action under test.
        struct sigaction act = {};
        act.sa_handler = c.handler;
        act.sa_flags = c.flags;
        // With SA_NOCLDWAIT or SIG_IGN the kernel reaps children itself. The calls below must
        // still deliver the exit code.
        ASSERT_EQ(sigaction(SIGCHLD, &act, nullptr), 0);

        EXPECT_EQ(QLIBCProcExec("/bin/sh", "-c", "exit 5"), 5);
        const char *argv[] = {"sh", "-c", "exit 6", nullptr};
        EXPECT_EQ(QLIBCProcExecv("/bin/sh", const_cast<char *const *>(argv), 1), 6);
        // QLIBCProcSystem returns the raw wait status, so exit 7 comes back as 7 << 8 = 1792, not
        // as 7.
        EXPECT_EQ(QLIBCProcSystem("exit 7"), 7 << 8);

        struct sigaction after = {};
        sigaction(SIGCHLD, nullptr, &after);
        // Only the SA_NOCLDWAIT bit is compared, since the stored flags may carry others.
        EXPECT_EQ(after.sa_flags & SA_NOCLDWAIT, c.flags & SA_NOCLDWAIT) << "the caller's flag was not put back";
        EXPECT_EQ(after.sa_handler, c.handler) << "the caller's action was not put back";
    }
    // Set back to the default so that the discarding action does not reach later tests.
    signal(SIGCHLD, SIG_DFL);
}

TEST(ProcExec, ExecvWithoutWaitingReturnsWhileTheChildRuns)
{
    const char *argv[] = {"sleep", "30", nullptr};
    // The last argument 0 asks for no waiting. The call returns 0 at once while sleep runs for 30
    // seconds.
    EXPECT_EQ(QLIBCProcExecv("/bin/sleep", const_cast<char *const *>(argv), 0), 0);
    int status = 0;
    // With WNOHANG, 0 means a child exists but has not ended. -1 would mean there is no child, and
    // a pid would mean the child already ended.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), 0) << "the child is not running any more";
    int rgPid[4] = {};
    // Finds the sleep by name so it can be ended; exactly one match is expected.
    ASSERT_EQ(QLIBCPs("sleep", rgPid, 4), 1);
    kill(rgPid[0], SIGKILL);
    // Collected here so that no zombie carries into later tests.
    EXPECT_EQ(waitpid(rgPid[0], &status, 0), rgPid[0]);
}

TEST(ProcExec, ForkedChildWritesToNullDevice)
{
    // Like fork, the call returns 0 in the child and the child's pid in the caller.
    pid_t pid = QLIBCProcFork();
    if (pid == 0) {
        std::string fds;
        for (int fd = 0; fd < 3; ++fd) {
            char target[64] = {};
            // The last byte of target is kept for the terminator, since readlink adds none.
            readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
            fds += std::string(target) + "\n";
        }
        fixture::WriteFile("/tmp/forked", fds);
        // _exit leaves without running the test framework's exit handlers or flushing stdio
        // buffers copied from the parent.
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(fixture::ReadFile("/tmp/forked"), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(ProcExec, DetachedWorkLeavesTheCallerNoChildAndTakesNoOtherChildsStatus)
{
    // Another child of the caller, already ended: its status is its waiter's.
    pid_t other = fork();
    if (other == 0) {
        _exit(7);
    }
    // Gives the other child time to end, so that its status is waiting to be collected while
    // QLIBCProcForkNoWaitChild runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // ret is 0 in the process that does the detached work and 1 in the caller.
    int ret = QLIBCProcForkNoWaitChild();
    if (ret == 0) {
        char target[64] = {};
        readlink("/proc/self/fd/1", target, sizeof(target) - 1);
        // Records the work's parent pid and where its standard output points. It is written under
        // a temporary name and renamed, so WaitForFile never sees half a file.
        fixture::WriteFile("/tmp/detached.tmp", std::to_string(getppid()) + " " + target + "\n");
        rename("/tmp/detached.tmp", "/tmp/detached");
        _exit(0);
    }
    ASSERT_EQ(ret, 1);
    int status = 0;
    // The other child's status must still be there for its own waiter.
    ASSERT_EQ(waitpid(other, &status, WNOHANG), other) << "the status of another child was taken";
    EXPECT_EQ(WEXITSTATUS(status), 7);
    // With the other child collected, -1 (no child at all) shows that the detached work is no
    // child of the caller.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child of the caller is left to wait for";

    ASSERT_TRUE(WaitForFile("/tmp/detached")) << "the detached work did not run";
    std::string facts = fixture::ReadFile("/tmp/detached");
    // The work's parent, as seen when it ran, must not be the caller.
    EXPECT_NE(facts.substr(0, facts.find(' ')), std::to_string(getpid())) << "the work ran in a direct child";
    EXPECT_EQ(facts.substr(facts.find(' ') + 1), "/dev/null\n");
}

TEST(ProcExec, SystemRunsACommandLine)
{
    // A null command gives 0.
    EXPECT_EQ(QLIBCProcSystem(nullptr), 0);
    EXPECT_EQ(QLIBCProcSystem("echo ran > /tmp/system.out"), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/system.out"), "ran\n");
    // As with system(), the result is the wait status: exit 3 gives 3 << 8 = 768.
    EXPECT_EQ(QLIBCProcSystem("exit 3"), 3 << 8);
}

} // namespace
