// Finding and ending processes by program name in the process list of the
// appliance's "/bin/ps", against real processes the test starts; the list
// itself as the stand-in prints it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_proc.h"

// Passed to posix_spawn so that the started programs get the test's own environment.
extern char **environ;

namespace
{

// A program under its own name: a copy of sleep, or a shell script. The
// processes live far longer than any test (which ends them), also on a
// loaded machine.
void InstallProgram(const std::string &name)
{
    // A copy of sleep under the given name, started with 600 seconds, so the program itself
    // carries the name.
    fixture::WriteFile("/tmp/bin/" + name, fixture::ReadFile("/bin/sleep"), 0755);
}
void InstallScript(const std::string &name)
{
    // A script: going by TheStandInPrintsTheAppliancesForm, its command line shows /bin/sh
    // followed by the script's path.
    fixture::WriteFile("/tmp/bin/" + name, "#!/bin/sh\nsleep 600\n", 0755);
}

// Processes the test starts and ends.
struct Processes {
    // Every process still to be ended. EndedBy removes a process once it is collected, and the
    // destructor ends the rest.
    std::vector<pid_t> pids;

    pid_t Start(const std::vector<std::string> &argv)
    {
        std::vector<char *> args;
        for (const std::string &arg : argv) {
            args.push_back(const_cast<char *>(arg.c_str()));
        }
        args.push_back(nullptr);
        // A group of its own, so that a script goes with what it started.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Process group 0 makes the new process lead a group whose id is its own pid, so
        // kill(-pid) also reaches the sleep a script started.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t pid = -1;
        // args[0] is both the path and argv[0], so the command line begins with the full /tmp/bin
        // path.
        int err = posix_spawn(&pid, args[0], nullptr, &attr, args.data(), environ);
        posix_spawnattr_destroy(&attr);
        if (err != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return -1;
        }
        pids.push_back(pid);
        return pid;
    }
    // Waits until the process list shows every started process's command.
    void Settle()
    {
        // Up to 1000 rounds of 10 ms. A process just spawned may still show the test binary's
        // command line until its exec is done, and a lookup by name would then miss it.
        for (int i = 0; i < 1000; ++i) {
            bool all = true;
            for (pid_t pid : pids) {
                std::string cmdline = fixture::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
                all &= cmdline.find("/tmp/bin/") != std::string::npos;
            }
            if (all) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The signal that ended a process, 0 when it still runs.
    int EndedBy(pid_t pid)
    {
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // A collected pid leaves the list so that the destructor does not wait for it
                // again.
                pids.erase(std::find(pids.begin(), pids.end(), pid));
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    ~Processes()
    {
        for (pid_t pid : pids) {
            // A negative pid signals the whole group made in Start.
            kill(-pid, SIGKILL);
            // A blocking wait collects each process, so no zombie is left for later tests.
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(ProcLookup, APsLineCountsOnlyWhenItsProgramHasTheName)
{
    InstallProgram("ftpd");
    InstallProgram("sftpd");
    InstallProgram("ftpd2");
    InstallScript("adsl-connect");
    InstallScript("holder");
    InstallScript("grep");
    Processes procs;
    pid_t ftpd = procs.Start({"/tmp/bin/ftpd", "600"});
    procs.Start({"/tmp/bin/sftpd", "600"});
    procs.Start({"/tmp/bin/ftpd2", "600"});
    // holder has ftpd only among its arguments, and that must not count as a process of ftpd.
    procs.Start({"/tmp/bin/holder", "ftpd", "/usr/sbin/ftpd"});
    // A script named grep with ftpd as its argument, like the grep of a ps | grep pipeline; it too
    // must not count.
    procs.Start({"/tmp/bin/grep", "ftpd"});
    // An argument cannot forge a line of its own.
    procs.Start({"/tmp/bin/holder", "x\n    1 root      100 S    ftpd"});
    pid_t adsl = procs.Start({"/tmp/bin/adsl-connect"});
    procs.Settle();

    // Matching is on the whole program name. The path as started matches. The same name in another
    // folder does not, and neither do a prefix (ftp), a suffix (tpd), sftpd or ftpd2. holder
    // counts 2 for its two running copies.
    struct Case {
        const char *name;
        int count;
        pid_t pid; // the id found when count is 1
    } cases[] = {
        {"ftpd", 1, ftpd}, {"/tmp/bin/ftpd", 1, ftpd}, {"/usr/sbin/ftpd", 0, 0}, {"ftp", 0, 0},
        {"tpd", 0, 0},     {"adsl-connect", 1, adsl},  {"holder", 2, 0},         {"no-such-program", 0, 0},
    };
    for (const Case &c : cases) {
        int rgPid[8] = {};
        // Room for 8 ids, more than any case finds.
        EXPECT_EQ(QLIBCPs(c.name, rgPid, 8), c.count) << "processes of the program " << c.name;
        if (c.count == 1) {
            EXPECT_EQ(rgPid[0], c.pid) << "id of the program " << c.name;
        }
        // Both yes/no tests must agree with the count: 1 when at least one process matched, else
        // 0.
        EXPECT_EQ(QLIBCProcIsProcAlive(c.name), c.count > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(QLIBCProcIsRunning(c.name), c.count > 0 ? 1 : 0) << c.name;
    }
}

TEST(ProcLookup, MoreMatchesThanTheArrayHoldsAreCounted)
{
    InstallProgram("worker");
    Processes procs;
    for (int i = 0; i < 5; ++i) {
        procs.Start({"/tmp/bin/worker", "600"});
    }
    procs.Settle();
    // The third slot holds a marker. With room for 2 given, only the first two slots may be
    // written.
    int rgPid[3] = {0, 0, -7};
    // The return is the full count of 5, even though only 2 ids fit.
    EXPECT_EQ(QLIBCPs("worker", rgPid, 2), 5);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(std::find(procs.pids.begin(), procs.pids.end(), rgPid[i]), procs.pids.end())
            << "stored id " << rgPid[i] << " is no worker";
    }
    EXPECT_EQ(rgPid[2], -7) << "an id was stored beyond the array";
    // With no array, the count is still returned.
    EXPECT_EQ(QLIBCPs("worker", nullptr, 0), 5);
}

TEST(ProcLookup, LongCommandLinesAreReadWhole)
{
    // A long list: every process has a command line of some kilobytes.
    InstallScript("verbose");
    Processes procs;
    // Each argument is 6000 bytes plus a number, so 40 processes give a list of about 240
    // kilobytes. A lookup that cut lines short or read only part of the list would miss some.
    std::string longArg(6000, 'a');
    for (int i = 0; i < 40; ++i) {
        procs.Start({"/tmp/bin/verbose", longArg + std::to_string(i)});
    }
    procs.Settle();
    EXPECT_EQ(QLIBCPs("verbose", nullptr, 0), 40);
    // The lookup uses a work file in /tmp named after the caller's pid, and it must be gone
    // afterwards.
    EXPECT_FALSE(fixture::Exists("/tmp/tempQLIBCPs" + std::to_string(getpid()))) << "the work file was left behind";
}

TEST(ProcLookup, ZombiesAndKernelThreadsCountOnlyByTheirBracketedName)
{
    InstallProgram("ftpd");
    Processes procs;
    pid_t ftpd = procs.Start({"/tmp/bin/ftpd", "600"});
    procs.Settle();
    // Killed but not waited for, it stays a zombie until the destructor collects it.
    kill(ftpd, SIGKILL);
    // Unwaited, it lingers as "[ftpd]".
    for (int i = 0;
         i < 1000 && fixture::ReadFile("/proc/" + std::to_string(ftpd) + "/stat").find(") Z") == std::string::npos;
         ++i) {
        // The state after the name's closing parenthesis reads Z once the process is a zombie; the
        // wait is up to about ten seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // As a zombie its line no longer counts as ftpd, only under the bracketed name.
    EXPECT_EQ(QLIBCPs("ftpd", nullptr, 0), 0);
    int rgPid[1] = {};
    EXPECT_EQ(QLIBCPs("[ftpd]", rgPid, 1), 1);
    EXPECT_EQ(rgPid[0], ftpd);
}

TEST(ProcLookup, KillEndsTheProgramAndSparesOthersThatContainItsName)
{
    InstallProgram("ftpd");
    InstallProgram("sftpd");
    InstallScript("holder");
    Processes procs;
    pid_t ftpd1 = procs.Start({"/tmp/bin/ftpd", "600"});
    pid_t ftpd2 = procs.Start({"/tmp/bin/ftpd", "600"});
    pid_t sftpd = procs.Start({"/tmp/bin/sftpd", "600"});
    pid_t holder = procs.Start({"/tmp/bin/holder", "ftpd"});
    procs.Settle();

    // Mode 0 ends both ftpd copies with SIGTERM and returns how many matched.
    EXPECT_EQ(QLIBCProcKill("ftpd", 0), 2);
    EXPECT_EQ(procs.EndedBy(ftpd1), SIGTERM);
    EXPECT_EQ(procs.EndedBy(ftpd2), SIGTERM);
    // kill with signal 0 only checks that the process exists.
    EXPECT_EQ(kill(sftpd, 0), 0) << "killing ftpd ended sftpd";
    EXPECT_EQ(kill(holder, 0), 0) << "killing ftpd ended a process that only has it as an argument";

    // Mode 1 sends SIGKILL instead, as EndedBy shows.
    EXPECT_EQ(QLIBCProcKill("sftpd", 1), 1);
    EXPECT_EQ(procs.EndedBy(sftpd), SIGKILL);
    // Both ftpd processes have been collected, so nothing matches and 0 comes back.
    EXPECT_EQ(QLIBCProcKill("ftpd", 0), 0);
}

TEST(ProcLookup, AProcessThatIgnoresSigtermGetsSigkill)
{
    // The shell ignores SIGTERM, so only SIGKILL can end it.
    fixture::WriteFile("/tmp/bin/stubborn", "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 1; done\n", 0755);
    Processes procs;
    pid_t stubborn = procs.Start({"/tmp/bin/stubborn"});
    procs.Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // until the trap is set
    // Still counts 1: the process was found and ended although SIGTERM was not enough.
    EXPECT_EQ(QLIBCProcKill("stubborn", 0), 1);
    EXPECT_EQ(procs.EndedBy(stubborn), SIGKILL);
}

TEST(ProcLookup, FailuresOfTheLookup)
{
    int rgPid[2];
    QLIBCErrSetCode(0);
    // A null name gives -1 and ERR_BAD_PARAMETER, and the yes/no tests answer 0.
    EXPECT_EQ(QLIBCPs(nullptr, rgPid, 2), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QLIBCProcIsProcAlive(nullptr), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QLIBCProcKill(nullptr, 0), -1);
    EXPECT_EQ(QLIBCProcIsRunning(nullptr), 0);

    // Without a process list nothing can be said.
    ASSERT_EQ(rename("/bin/ps", "/bin/ps.away"), 0);
    QLIBCErrSetCode(0);
    // Without /bin/ps the list cannot be read, which gives -1 and ERR_READ.
    EXPECT_EQ(QLIBCPs("init", rgPid, 2), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_READ);
    EXPECT_EQ(QLIBCProcKill("init", 0), -1);
    // IsRunning has no way to report a failure, so it says no.
    EXPECT_EQ(QLIBCProcIsRunning("sandbox"), 0);
    // No work file is left even when ps could not run.
    EXPECT_FALSE(fixture::Exists("/tmp/tempQLIBCPs" + std::to_string(getpid())));
    // Put back so that later tests have their process list.
    rename("/bin/ps.away", "/bin/ps");
}

TEST(ProcLookup, ANamePlantedForTheWorkFileIsNeitherFollowedNorInTheWay)
{
    InstallProgram("worker");
    Processes procs;
    procs.Start({"/tmp/bin/worker", "600"});
    procs.Settle();
    fixture::WriteFile("/tmp/target", "precious\n");
    std::string work = "/tmp/tempQLIBCPs" + std::to_string(getpid());
    // The work file's name follows from the pid. A symlink planted there must not lead the lookup
    // to write into the link's target.
    ASSERT_EQ(symlink("/tmp/target", work.c_str()), 0);
    EXPECT_EQ(QLIBCPs("worker", nullptr, 0), 1);
    EXPECT_EQ(fixture::ReadFile("/tmp/target"), "precious\n") << "the process list was written through a link";

    // A folder in the way, with something in it, stops nothing either.
    unlink(work.c_str());
    // A folder with a file in it, under the work file's name, cannot simply be removed.
    fixture::WriteFile(work + "/held", "x");
    EXPECT_EQ(QLIBCPs("worker", nullptr, 0), 1);
    EXPECT_EQ(fixture::ReadFile(work + "/held"), "x");
    // The work file itself is gone once the lookup is done.
    DIR *tmp = opendir("/tmp");
    ASSERT_NE(tmp, nullptr);
    while (dirent *e = readdir(tmp)) {
        std::string name = e->d_name;
        // work.substr(5) drops "/tmp/" and leaves the planted folder's own name, which is still
        // there and is allowed.
        EXPECT_FALSE(name.starts_with("tempQLIBCPs") && name != work.substr(5))
            << "/tmp/" << name << " was left behind";
    }
    closedir(tmp);
}

TEST(ProcLookup, TheStandInPrintsTheAppliancesForm)
{
    InstallScript("holder");
    Processes procs;
    std::string longArg(200, 'x');
    pid_t holder = procs.Start({"/tmp/bin/holder", "tab\there", longArg});
    procs.Settle();

    std::string pid = std::to_string(holder);
    // The pid right-aligned in five columns plus a space, e.g. pid 812 gives "  812 ".
    std::string pidColumn = std::string(5 - pid.size(), ' ') + pid + " ";
    auto lineOf = [&](const std::string &out) {
        // Searching for a newline followed by the column finds the line that starts with this pid,
        // not a line that holds the pid elsewhere.
        size_t pos = out.find("\n" + pidColumn);
        // The line without its newline, or empty when no line starts with the pid.
        return pos == std::string::npos ? std::string() : out.substr(pos + 1, out.find('\n', pos + 1) - pos - 1);
    };
    struct Case {
        const char *option;
        size_t width; // 0: whole lines
    } cases[] = {{"-I", 80}, {"-Iw", 132}, {"-Iww", 0}, {"-Iwww", 0}};
    for (const Case &c : cases) {
        fixture::RunResult ps = fixture::Run({"/bin/ps", c.option});
        ASSERT_EQ(ps.exitCode, 0) << c.option << ": " << ps.err;
        EXPECT_EQ(ps.out.substr(0, ps.out.find('\n')), "  PID USER       VSZ STAT COMMAND");
        std::string line = lineOf(ps.out);
        ASSERT_FALSE(line.empty()) << "no line for the process in\n" << ps.out;
        // 15 bytes: the six of the pid column and "root" padded to nine.
        EXPECT_EQ(line.substr(0, 15), pidColumn + "root     ");
        // The tab in the argument shows as '?', and the script shows as /bin/sh followed by its
        // path.
        std::string command = "/bin/sh /tmp/bin/holder tab?here " + longArg;
        if (c.width) {
            EXPECT_EQ(line.size(), c.width) << c.option;
            // COMMAND starts at column 27. The widths 80 and 132 cut it, e.g. 80 leaves 53 bytes
            // of the command.
            EXPECT_EQ(line.substr(27), command.substr(0, c.width - 27)) << c.option;
        } else {
            EXPECT_EQ(line.substr(27), command) << c.option;
        }
    }
    // Any option outside the -I forms gives exit 1.
    EXPECT_EQ(fixture::Run({"/bin/ps", "-ef"}).exitCode, 1) << "the appliance's ps takes no other options";
}

} // namespace
