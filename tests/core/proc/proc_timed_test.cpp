// Timed runs: the exit code of a child that ends in time, the time-out of
// one that does not (killed with what it started, collected, reported as
// such), other children of the caller ending meanwhile, the argument limit
// and the caller's SIGCHLD action.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_proc.h"

namespace
{

// Counts the entries in /proc/self/fd other than "." and "..". The descriptor opendir holds is
// among them on every call, so two counts compare evenly.
int OpenDescriptors()
{
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (dirent *entry = readdir(dir)) {
        count += entry->d_name[0] != '.';
    }
    closedir(dir);
    return count;
}

TEST(ProcTimed, ExitCodesOfChildrenThatEndInTime)
{
    struct Case {
        const char *prog;
        const char *script;
        // expected is the call's result and code the error code after it. A death by signal gives
        // -1 with ERR_EXEC; a program that does not exist gives 255 with no error.
        int expected;
        int code;
    } cases[] = {
        {"/bin/sh", "exit 0", 0, 0},
        {"/bin/sh", "exit 3", 3, 0},
        {"/bin/sh", "kill -SEGV $$", -1, ERR_EXEC},
        {"/bin/sh", "head -c 100000000 /dev/zero; exit 4", 4, 0},
        {"/tmp/no/such/program", "", 255, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prog) + " -c " + c.script);
        QLIBCErrSetCode(0);
        // 20 seconds is far beyond any case, and the arguments end at nullptr.
        EXPECT_EQ(QLIBCProcTimedExecWithEnv(20, c.prog, "-c", c.script, nullptr), c.expected);
        EXPECT_EQ(QLIBCErrGet(), c.code);
    }
}

TEST(ProcTimed, AChildPastItsLimitIsKilledCollectedAndReportedAsTimedOut)
{
    int fdsBefore = OpenDescriptors();
    QLIBCErrSetCode(0);
    // A one-second limit against a 30-second sleep.
    EXPECT_EQ(QLIBCProcTimedExecWithEnv(1, "/bin/sleep", "30", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_TIMEOUT) << "a child killed at its limit must be reported as a time-out";
    int status;
    errno = 0;
    // waitpid(-1) fails with ECHILD only when the caller has no child left, whether ended or not.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "the killed child was left as a zombie";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(OpenDescriptors(), fdsBefore) << "the self-pipe was left open";
}

TEST(ProcTimed, WhatTheChildStartedGoesWithItAtTheLimit)
{
    // A copy of sleep under its own name, so that QLIBCProcIsProcAlive can find it.
    fixture::WriteFile("/tmp/bin/grandchild", fixture::ReadFile("/bin/sleep"), 0755);
    EXPECT_EQ(QLIBCProcTimedExecWithEnv(1, "/bin/sh", "-c", "/tmp/bin/grandchild 30; exit 0", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_TIMEOUT);
    // The shell's own child is killed too; init collects it.
    bool gone = false;
    // Polls for up to about ten seconds, since the grandchild may take a while to be ended and
    // collected.
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = QLIBCProcIsProcAlive("grandchild") == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the timed-out child's own child still runs";
}

TEST(ProcTimed, AnotherChildEndingDoesNotEndTheWait)
{
    pid_t other = fork();
    if (other == 0) {
        // Ends after 200 ms, well inside the shell's one-second run.
        usleep(200 * 1000);
        _exit(7);
    }
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCProcTimedExecWithEnv(10, "/bin/sh", "-c", "sleep 1; exit 4", nullptr), 4)
        << "the wait ended when another child of the caller ended";
    EXPECT_EQ(QLIBCErrGet(), 0);
    int status = 0;
    // Still here to be collected by the caller.
    ASSERT_EQ(waitpid(other, &status, 0), other) << "the other child's status was taken";
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ProcTimed, AtMostThirtyArgumentsArePassedOn)
{
    // Writes the argument count and the first and thirtieth arguments.
    fixture::WriteFile("/tmp/bin/count", "#!/bin/sh\necho \"$# $1 $30\" > /tmp/count.out\n", 0755);
    ASSERT_EQ(QLIBCProcTimedExecWithEnv(20, "/tmp/bin/count", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9",
                                        "a10", "a11", "a12", "a13", "a14", "a15", "a16", "a17", "a18", "a19", "a20",
                                        "a21", "a22", "a23", "a24", "a25", "a26", "a27", "a28", "a29", "a30", "a31",
                                        "a32", nullptr),
              0);
    // 32 arguments given, 30 passed on: a1 through a30.
    EXPECT_EQ(fixture::ReadFile("/tmp/count.out"), "30 a1 a30\n");
}

TEST(ProcTimed, BadArgumentsAreRefusedAndLogged)
{
    struct Case {
        unsigned long limit;
        const char *prog;
        // The line expected in syslog for each refusal.
        const char *log;
    } cases[] = {
        {0, "/bin/true", "Invaild Argument (0 < ulSecTimeout)=[0]"},
        {5, nullptr, "Invaild Argument (((void *)0) != szfProg)=[0]"},
        {5, "", "Invaild Argument (0 != *szfProg)=[0]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        QLIBCErrSetCode(0);
        // An empty argument list: nullptr right after the program.
        EXPECT_EQ(QLIBCProcTimedExecWithEnv(c.limit, c.prog, nullptr), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        EXPECT_TRUE(fixture::SyslogHas(c.log));
    }
}

// Counts runs of the caller's own handler, which must stay at 0.
int gCallerSigchlds = 0;
void CallerHandler(int)
{
    ++gCallerSigchlds;
}

TEST(ProcTimed, TheCallersSigchldActionComesBack)
{
    struct sigaction mine = {};
    mine.sa_handler = CallerHandler;
    // The test expects the exit code despite SA_NOCLDWAIT, and this exact action back afterwards.
    mine.sa_flags = SA_NOCLDWAIT | SA_RESTART;
    ASSERT_EQ(sigaction(SIGCHLD, &mine, nullptr), 0);

    EXPECT_EQ(QLIBCProcTimedExecWithEnv(20, "/bin/sh", "-c", "exit 9", nullptr), 9)
        << "the exit code is lost while the caller has SA_NOCLDWAIT";
    struct sigaction after = {};
    sigaction(SIGCHLD, nullptr, &after);
    EXPECT_EQ(after.sa_handler, &CallerHandler);
    EXPECT_EQ(after.sa_flags & (SA_NOCLDWAIT | SA_RESTART), SA_NOCLDWAIT | SA_RESTART);
    EXPECT_EQ(gCallerSigchlds, 0) << "the caller's handler ran for the timed child";
    // Set back to the default so that the handler does not reach later tests.
    signal(SIGCHLD, SIG_DFL);
}

} // namespace
