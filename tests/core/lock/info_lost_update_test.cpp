// No lost updates: processes that each read a counter of the info file and
// write it back one higher, holding the info lock around both, never
// overwrite each other's increments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

namespace
{

const int kProcesses = 8;
const int kIncrements = 200;

// One increment: read and write under one exclusive hold; the write's own
// take of the lock nests in it.
bool Increment()
{
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE, -1) != 0) {
        return false;
    }
    char szBuf[32] = {};
    bool ok = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "counter", szBuf, sizeof(szBuf), 0) > 0 &&
              QLIBCINFOSetKeyValue("counter", std::to_string(atol(szBuf) + 1).c_str()) == 0;
    return QLIBCFileUnlock(QLIB_LOCK_QORVINFO) == 0 && ok;
}

TEST(InfoLostUpdate, EightProcessesIncrementingACounterLoseNoUpdate)
{
    fixture::Appliance a;
    a.info = {{"counter", "0"}, {"hostname", "nas"}};
    fixture::LayOut(a);

    std::vector<pid_t> pids;
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int n = 0; n < kIncrements; ++n) {
                if (!Increment()) {
                    _exit(1);
                }
            }
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an increment failed: status " << status;
    }
    char szBuf[32] = {};
    ASSERT_GT(QLIBCFileGetKeyValue(QLIB_INFO_FILE, "counter", szBuf, sizeof(szBuf), 0), 0);
    EXPECT_STREQ(szBuf, std::to_string(kProcesses * kIncrements).c_str());
    EXPECT_EQ(fixture::ReadFile(QLIB_INFO_FILE),
              "counter=\"" + std::to_string(kProcesses * kIncrements) + "\"\nhostname=\"nas\"\n");
}

} // namespace
