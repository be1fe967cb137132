// What a test may rely on inside its sandbox.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <set>
#include <string>

#include "fixture.h"

TEST(Sandbox, KernelFilesOfTheApplianceAreWritable)
{
    fixture::Appliance appliance;
    // Setting dynModule makes LayOut write that kernel file, which then reads back with a trailing
    // newline.
    appliance.dynModule = "1";
    fixture::LayOut(appliance);
    EXPECT_EQ(fixture::ReadFile("/proc/sys/kernel/qorv_dyn_module"), "1\n");
    // The rest of /proc/sys would reach the host kernel: it stays read-only.
    EXPECT_EQ(open("/proc/sys/vm/drop_caches", O_WRONLY), -1);
}

TEST(Sandbox, DevHoldsOnlyTheBasicNodesAndStandIns)
{
    std::set<std::string> allowed = {"null", "zero", "full",  "random", "urandom", "tty", "shm",
                                     "pts",  "fd",   "stdin", "stdout", "stderr",  "log", "loop-control"};
    DIR *dir = opendir("/dev");
    ASSERT_NE(dir, nullptr);
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        // Loop nodes are skipped by their "loop" prefix, since their count varies; this also lets
        // loop-control through.
        if (name == "." || name == ".." || name.rfind("loop", 0) == 0) {
            continue;
        }
        EXPECT_TRUE(allowed.count(name)) << "unexpected /dev/" << name;
    }
    closedir(dir);
}

TEST(Sandbox, PrivateTmpfsOnTmpRunAndSys)
{
    for (const char *path : {"/tmp", "/run", "/sys", "/dev"}) {
        struct statfs fs;
        ASSERT_EQ(statfs(path, &fs), 0) << path;
        // f_type is the filesystem's magic value. The message names this one as tmpfs, and the
        // check covers /dev too.
        EXPECT_EQ(fs.f_type, 0x01021994) << path << " is not a tmpfs";
    }
}

TEST(Sandbox, HasAnEth0AndItsOwnProcessTree)
{
    EXPECT_NE(if_nametoindex("eth0"), 0u);
    // The sandbox's first process is pid 1; a test never sees host processes.
    EXPECT_EQ(fixture::ReadFile("/proc/1/comm"), "sandbox\n");
}

TEST(Sandbox, SyslogOfChildProcessesIsReadable)
{
    // logger runs as a child process. Its tag and text, the test's own message, and the priority
    // name "err" must all be found by SyslogHas.
    auto r = fixture::Run({"logger", "-t", "probe", "hello from a child"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    syslog(LOG_ERR, "%s:%d hello from the test", "environment_test", 1);
    EXPECT_TRUE(fixture::SyslogHas("probe"));
    EXPECT_TRUE(fixture::SyslogHas("hello from a child"));
    EXPECT_TRUE(fixture::SyslogHas("err"));
    EXPECT_TRUE(fixture::SyslogHas("environment_test:1 hello from the test"));
}

TEST(Sandbox, FakeToolRecordsItsArgumentsAndAnswers)
{
    fixture::FakeTool("/usr/qorv/bin/tool", "answer\n", 3);
    // The argument with a space and the one written "$(x)" come back as single, unexpanded words.
    // The exit code 3 and the output are the ones the fake was set up with.
    auto r = fixture::Run({"/usr/qorv/bin/tool", "-a", "two words", "$(x)"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "answer\n");
    auto calls = fixture::ToolCalls("/usr/qorv/bin/tool");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-a", "two words", "$(x)"}));
}
