// Lock-file semantics: all or none, per-process counts, shared and
// exclusive holds across processes, the time-out, and the lock folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixture.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qlib_lock.h"

namespace
{

using locktest::Holder;
using locktest::OtherCanTake;

// In these tests 0x10 locks kPw, 0x40 kSmb and 0x800 kInfo. The low four bits give the mode: 5
// takes a shared hold, 6 an exclusive one, and in an unlock they are ignored.
const char *kPw = "/tmp/lock/lock_pw";
const char *kSmb = "/tmp/lock/lock_smb";
const char *kInfo = "/tmp/lock/lock_qorvinfo";

double SecondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(LockFile, TheFirstLockCreatesTheFolderAndAllLockFiles)
{
    // With the folder gone and a umask of 077, the first lock must make the folder, and its mode
    // still comes out 0755.
    fixture::RemoveTree("/tmp/lock");
    umask(077);
    ASSERT_EQ(QLIBCFileLock(0x15, 0), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/lock", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    int nFiles = 0;
    DIR *d = opendir("/tmp/lock");
    // Names starting with '.' are skipped, dropping "." and "..". The 28 that remain show that one
    // lock creates every lock file, not only the one asked for.
    while (dirent *e = readdir(d)) {
        nFiles += e->d_name[0] != '.';
    }
    closedir(d);
    EXPECT_EQ(nFiles, 28);
    EXPECT_TRUE(fixture::Exists("/tmp/lock/lock_sshd_refernce"));
    EXPECT_TRUE(fixture::Exists("/tmp/lock/lock_sftp_currlog"));
}

// Processes that take their first lock at once all find the folder
// missing, and all but one find it made when they make it: each must still
// get the lock in its turn.
TEST(LockFile, EightProcessesTakingTheirFirstLockAtOnceAllGetIt)
{
    constexpr int kProcesses = 8;
    for (int round = 0; round < 25; ++round) {
        // Each round starts without the folder, so every child meets the missing-folder path.
        // unlinkat fails on "." and "..", which rmdir does not need gone.
        if (DIR *d = opendir("/tmp/lock")) {
            while (dirent *e = readdir(d)) {
                unlinkat(dirfd(d), e->d_name, 0);
            }
            closedir(d);
            ASSERT_EQ(rmdir("/tmp/lock"), 0);
        }
        // The children block reading the pipe. When the parent closes its write end, they all see
        // end of file together; a byte read instead makes a child exit 100.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> pids;
        for (int i = 0; i < kProcesses; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                char c;
                if (read(go[0], &c, 1) != 0) {
                    _exit(100);
                }
                // Exclusive and without a time limit: only a failure ends the wait.
                if (QLIBCFileLock(0x806, -1) != 0) {
                    // A failing child exits with its error code shifted right by eight, and the
                    // message below shifts it back to print the code.
                    _exit(QLIBCErrGet() >> 8);
                }
                // Holding the lock briefly makes the other children wait on it instead of finding
                // it free.
                usleep(200);
                _exit(QLIBCFileUnlock(0x800) == 0 ? 0 : 101);
            }
            ASSERT_GT(pid, 0);
            pids.push_back(pid);
        }
        close(go[0]);
        close(go[1]); // every child starts now
        for (pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0)
                << "round " << round << ": a process failed with error 0x" << std::hex << (WEXITSTATUS(status) << 8);
        }
        // The folder made during the race still has mode 0755.
        struct stat st;
        ASSERT_EQ(stat("/tmp/lock", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
}

TEST(LockFile, ALinkPlantedInTheLockFolderIsNeverFollowed)
{
    // The check passes on an intact folder. Replacing lock_pw with a link to a missing file makes
    // it fail with ERR_OPEN, and the target is not created.
    ASSERT_EQ(QLIBCFileLockCheckDir(), 0);
    unlink(kPw);
    ASSERT_EQ(symlink("/tmp/victim", kPw), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileLockCheckDir(), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_FALSE(fixture::Exists("/tmp/victim")) << "a lock file was created through a planted link";

    fixture::WriteFile("/tmp/target", "x");
    unlink(kPw);
    ASSERT_EQ(symlink("/tmp/target", kPw), 0);
    // A link to an existing file makes the lock fail, and the target gets no hold.
    EXPECT_EQ(QLIBCFileLock(0x15, 0), -1);
    EXPECT_TRUE(OtherCanTake("/tmp/target", LOCK_EX)) << "the link's target was locked";
}

TEST(LockFile, CountsNestAndTheLastUnlockReleases)
{
    // Two shared takes in one process count to two, and only the second unlock gives up the file's
    // hold.
    ASSERT_EQ(QLIBCFileLock(0x15, 0), 0);
    ASSERT_EQ(QLIBCFileLock(0x15, 0), 0);
    EXPECT_FALSE(OtherCanTake(kPw, LOCK_EX));
    EXPECT_TRUE(OtherCanTake(kPw, LOCK_SH)) << "a shared hold must let other readers in";
    ASSERT_EQ(QLIBCFileUnlock(0x10), 0);
    EXPECT_FALSE(OtherCanTake(kPw, LOCK_EX)) << "the first of two unlocks released the lock";
    ASSERT_EQ(QLIBCFileUnlock(0x10), 0);
    EXPECT_TRUE(OtherCanTake(kPw, LOCK_EX)) << "the second unlock did not release the lock";
    EXPECT_EQ(QLIBCFileUnlock(0x10), 0); // nothing held: nothing to do
}

TEST(LockFile, ASharedHoldIsNeverUpgradedToExclusive)
{
    // kPw is held shared, so 0x816, asking for it and kInfo exclusively, fails at once with
    // ERR_LOCK instead of waiting 5 seconds. kInfo is let go.
    ASSERT_EQ(QLIBCFileLock(0x15, 5), 0);
    QLIBCErrSetCode(0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QLIBCFileLock(0x816, 5), -1);
    EXPECT_LT(SecondsSince(t0), 4.0) << "the refused upgrade waited for the time-out";
    EXPECT_EQ(QLIBCErrGet(), ERR_LOCK);
    EXPECT_TRUE(OtherCanTake(kInfo, LOCK_EX)) << "the info lock of the refused call stayed held";
    // The refused call gave back the hold it counted: one unlock frees it.
    ASSERT_EQ(QLIBCFileUnlock(0x10), 0);
    EXPECT_TRUE(OtherCanTake(kPw, LOCK_EX));
}

TEST(LockFile, AnExclusiveHoldAskedForSharedStaysExclusive)
{
    // A shared request after an exclusive take adds to the count but keeps the hold exclusive, so
    // readers stay out until both unlocks.
    ASSERT_EQ(QLIBCFileLock(0x16, 0), 0);
    ASSERT_EQ(QLIBCFileLock(0x15, 0), 0);
    EXPECT_FALSE(OtherCanTake(kPw, LOCK_SH));
    ASSERT_EQ(QLIBCFileUnlock(0x1F), 0); // the low four bits are ignored
    EXPECT_FALSE(OtherCanTake(kPw, LOCK_SH));
    ASSERT_EQ(QLIBCFileUnlock(0x10), 0);
    EXPECT_TRUE(OtherCanTake(kPw, LOCK_EX));
}

TEST(LockFile, AnArgumentWithoutLockBitsHoldsNothing)
{
    // Only mode bits are set, so both calls succeed and lock nothing.
    EXPECT_EQ(QLIBCFileLock(0x6, 0), 0);
    EXPECT_EQ(QLIBCFileLock(0x0, 0), 0);
    EXPECT_TRUE(OtherCanTake(kPw, LOCK_EX));
}

TEST(LockFile, SharedHoldersCoexist)
{
    // Two other processes and this one hold the share lock at once, and together they keep an
    // exclusive taker out.
    Holder reader(0x45);
    ASSERT_TRUE(reader.Held());
    Holder other(0x45);
    EXPECT_TRUE(other.Held()) << "a second process could not share the share lock";
    EXPECT_EQ(QLIBCFileLock(0x45, 0), 0);
    EXPECT_FALSE(OtherCanTake(kSmb, LOCK_EX));
}

TEST(LockFile, AnExclusiveRequestTimesOutAndHoldsNothingOfItsSet)
{
    Holder reader(0x45);
    ASSERT_TRUE(reader.Held());
    QLIBCErrSetCode(0);
    auto t0 = std::chrono::steady_clock::now();
    // The info and password locks are free; the share lock is busy.
    EXPECT_EQ(QLIBCFileLock(0x856, 1), -1);
    // The call waits its full second for kSmb and then gives back kInfo and kPw, which it had been
    // able to take.
    EXPECT_GE(SecondsSince(t0), 0.95) << "gave up before the 1-second time-out";
    EXPECT_EQ(QLIBCErrGet(), ERR_LOCK);
    EXPECT_TRUE(OtherCanTake(kInfo, LOCK_EX)) << "the free locks of a failed call stayed held";
    EXPECT_TRUE(OtherCanTake(kPw, LOCK_EX)) << "the free locks of a failed call stayed held";

    // Once the holder is gone the same request succeeds.
    reader.Release();
    EXPECT_EQ(QLIBCFileLock(0x856, 1), 0);
    EXPECT_FALSE(OtherCanTake(kSmb, LOCK_SH));
}

TEST(LockFile, ARequestWaitsForALockThatIsFreedWithinItsTimeOut)
{
    Holder writer(0x46, 300000);
    ASSERT_TRUE(writer.Held());
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QLIBCFileLock(0x45, 5), 0);
    // Success after at least 0.2 s shows the request waited for the other process's exclusive hold
    // to end rather than failing at once.
    EXPECT_GE(SecondsSince(t0), 0.2) << "the share lock was taken while another process held it exclusively";
}

TEST(LockFile, ACopyClosedInAForkedChildKeepsTheParentsLock)
{
    ASSERT_EQ(QLIBCFileLock(0x46, 0), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // The child closes the descriptors it inherited through fork. The parent still has its
        // own, so its exclusive hold on kSmb survives.
        _exit(QLIBCFileLockCloseAll() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(OtherCanTake(kSmb, LOCK_SH)) << "closing the child's copies released the parent's lock";
    // In the parent, closing everything drops the lock and the counts.
    EXPECT_EQ(QLIBCFileLockCloseAll(), 0);
    EXPECT_TRUE(OtherCanTake(kSmb, LOCK_EX));
    // One lock and one unlock leave kSmb free, so the counts restarted at zero after the close.
    EXPECT_EQ(QLIBCFileLock(0x46, 0), 0);
    EXPECT_EQ(QLIBCFileUnlock(0x40), 0);
    EXPECT_TRUE(OtherCanTake(kSmb, LOCK_EX)) << "counts survived QLIBCFileLockCloseAll";
}

} // namespace
