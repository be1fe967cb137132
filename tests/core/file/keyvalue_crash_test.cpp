// Crash safety of the rewrite: a process rewriting a key of a large info
// file is killed with SIGKILL at random moments. The file must always be
// the whole old or the whole new file; what a kill can leave is only an
// unfinished temporary file beside it, which no reader ever takes for it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_file.h"

namespace
{

const char *kInfo = "/etc/qorvinfo.conf";
const int kKeys = 3000;

std::string Render(long counter)
{
    std::string text;
    for (int i = 0; i < kKeys; ++i) {
        char line[96];
        snprintf(line, sizeof(line), "setting_%05d=\"value of setting %05d, some padding\"\n", i, i);
        text += line;
        if (i == kKeys / 2) {
            text += "counter=\"" + std::to_string(counter) + "\"\n";
        }
    }
    return text;
}

// The counter of a file that is some whole Render(n), else -1.
long WholeFileCounter(const std::string &content)
{
    size_t at = content.find("\ncounter=\"");
    if (at == std::string::npos) {
        return -1;
    }
    long n = strtol(content.c_str() + at + 10, nullptr, 10);
    return content == Render(n) ? n : -1;
}

std::vector<std::string> TempNames()
{
    std::vector<std::string> names;
    DIR *d = opendir("/etc");
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.rfind("qorvinfo.conf.", 0) == 0) {
            names.push_back(name);
        }
    }
    closedir(d);
    return names;
}

// Rewrites the counter again and again, each time one more, and says on
// the pipe when it has begun.
[[noreturn]] void Rewriter(int fdReady)
{
    char szBuf[32];
    QLIBCFileGetKeyValue(kInfo, "counter", szBuf, sizeof(szBuf), 0);
    long n = strtol(szBuf, nullptr, 10);
    if (write(fdReady, "r", 1) != 1) {
        _exit(2);
    }
    for (;;) {
        if (QLIBCFileSetKeyValue(kInfo, "counter", std::to_string(++n).c_str(), QLIB_INFO_FORMAT) != 1) {
            _exit(1);
        }
    }
}

TEST(KeyValueCrash, AKilledRewriteLeavesTheWholeOldOrTheWholeNewFile)
{
    fixture::WriteFile(kInfo, Render(0), 0644);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(QLIBCFileSetKeyValue(kInfo, "counter", "0", QLIB_INFO_FORMAT), 1);
    auto rewriteUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);

    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> delay(0, 4 * rewriteUs.count() + 100);
    long last = 0;
    int nLeftovers = 0;
    const int kKills = 100;
    for (int i = 0; i < kKills; ++i) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Rewriter(fds[1]);
        }
        close(fds[1]);
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1) << "the rewriting child did not start";
        close(fds[0]);
        usleep(static_cast<useconds_t>(delay(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own with status " << status;

        long n = WholeFileCounter(fixture::ReadFile(kInfo));
        ASSERT_GE(n, last) << "after kill " << i << " /etc/qorvinfo.conf is neither the old nor the new file";
        last = n;
        char szBuf[32] = {};
        ASSERT_GT(QLIBCFileGetKeyValue(kInfo, "counter", szBuf, sizeof(szBuf), 0), 0);
        ASSERT_EQ(std::to_string(n), szBuf);

        // A kill inside a rewrite leaves its temporary "<file>.XXXXXX".
        for (const std::string &name : TempNames()) {
            ASSERT_EQ(name.size(), strlen("qorvinfo.conf.XXXXXX")) << name;
            unlink(("/etc/" + name).c_str());
            ++nLeftovers;
        }
    }
    EXPECT_GT(last, 0) << "no rewrite finished before a kill";
    EXPECT_GT(nLeftovers, 0) << "no kill landed inside a rewrite, so the test proved nothing";
    RecordProperty("kills_inside_a_rewrite", nLeftovers);
}

} // namespace
