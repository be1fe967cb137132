// The storage-manager locks between processes: real System V semaphores in
// the sandbox's IPC namespace, keyed by the lock files under
// "/tmp/space/lock/" as the appliance's other storage programs key them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_spacelock.h"

namespace
{

constexpr const char *kVgLock = "/tmp/space/lock/action_lvm_vg.lock";

// The value of a lock's semaphore, -1 when the set does not exist.
int SemValue(const char *szLockFile)
{
    key_t key = ftok(szLockFile, 0);
    int semId = key == -1 ? -1 : semget(key, 1, 0);
    return semId < 0 ? -1 : semctl(semId, 0, GETVAL);
}

// The number of semaphore sets in this IPC namespace.
int SemSetCount()
{
    std::ifstream sets("/proc/sysvipc/sem");
    std::string line;
    int n = -1; // the heading
    while (std::getline(sets, line)) {
        ++n;
    }
    return n;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Another process that takes a lock and keeps it until told, or dies
// holding it.
class OtherProcess
{
  public:
    enum class Then { Hold, Die };

    OtherProcess(int nId, Then then)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            int semId = QORVSpaceLock(nId, 5);
            if (write(fromChild[1], &semId, sizeof(semId)) != sizeof(semId)) {
                _exit(2);
            }
            if (then == Then::Die) {
                _exit(0); // without giving the lock back
            }
            char c;
            if (read(toChild[0], &c, 1) == 1 && c == 'r') {
                QORVSpaceUnlock(semId);
            }
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        toChild_ = toChild[1];
        if (read(fromChild[0], &semId_, sizeof(semId_)) != sizeof(semId_)) {
            semId_ = -1;
        }
        close(fromChild[0]);
        if (then == Then::Die) {
            close(toChild_);
            toChild_ = -1;
            Wait();
        }
    }
    ~OtherProcess() { Release(); }
    OtherProcess(const OtherProcess &) = delete;
    OtherProcess &operator=(const OtherProcess &) = delete;

    int SemId() const { return semId_; }
    void Release()
    {
        if (toChild_ >= 0) {
            char c = 'r';
            if (write(toChild_, &c, 1) != 1) {
                c = 0;
            }
            close(toChild_);
            toChild_ = -1;
            Wait();
        }
    }

  private:
    void Wait()
    {
        int status;
        if (pid_ > 0) {
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
    int toChild_ = -1;
    int semId_ = -1;
};

// Whether another process can take the lock within `seconds`.
bool OtherCanTake(int nId, int seconds)
{
    pid_t pid = fork();
    if (pid == 0) {
        int semId = QORVSpaceLock(nId, seconds);
        _exit(semId >= 0 ? 0 : QLIBCErrGet() == ERR_TIMEOUT ? 1 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(SpaceLock, TableNamesEveryLockFileByItsId)
{
    struct Case {
        int nId;
        const char *szFile;
    } cases[] = {
        {1, "/tmp/space/lock/action_batch.lock"},
        {128, "/tmp/space/lock/action_service.lock"},
        {2, "/tmp/space/lock/action_lvm_vg.lock"},
        {4, "/tmp/space/lock/action_iscsi_progress.lock"},
        {8, "/tmp/space/lock/action_iscsi_lun_conf.lock"},
        {16, "/tmp/space/lock/action_iscsi_trg_conf.lock"},
        {32, "/tmp/space/lock/action_iscsi_mapping_conf.lock"},
        {64, "/tmp/space/lock/action_iscsi_acl_conf.lock"},
        {256, "/tmp/space/lock/action_lunbkpfile_conf.lock"},
    };
    for (const Case &c : cases) {
        ASSERT_NE(SpaceLockPathGet(c.nId), nullptr) << c.nId;
        EXPECT_STREQ(SpaceLockPathGet(c.nId), c.szFile) << c.nId;
    }
    for (int nId : {0, 3, 6, 512, -1}) {
        EXPECT_EQ(SpaceLockPathGet(nId), nullptr) << nId;
    }
}

TEST(SpaceLock, AnIdOutsideTheTableIsRefusedAndCreatesNothing)
{
    int nSets = SemSetCount();
    for (int nId : {3, 0, 512}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVSpaceLock(nId, 1), -1) << nId;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << nId;
    }
    EXPECT_FALSE(fixture::Exists("/tmp/space/lock"));
    EXPECT_EQ(SemSetCount(), nSets);
}

TEST(SpaceLock, FirstTakeMakesTheFileAndTheSetAndHoldsIt)
{
    ASSERT_FALSE(fixture::Exists("/tmp/space"));
    int semId = QORVSpaceLock(SPACE_LOCK_LVM_VG, 10);
    ASSERT_GE(semId, 0);
    struct stat st {
    };
    ASSERT_EQ(lstat(kVgLock, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(semget(ftok(kVgLock, 0), 1, 0), semId) << "the set is keyed by ftok(lock file, 0)";
    EXPECT_EQ(SemValue(kVgLock), 0) << "held";
    EXPECT_FALSE(OtherCanTake(SPACE_LOCK_LVM_VG, 0));

    QORVSpaceUnlock(semId);
    EXPECT_EQ(SemValue(kVgLock), 1) << "free again";
    EXPECT_TRUE(OtherCanTake(SPACE_LOCK_LVM_VG, 0));
    // Each id has a set of its own.
    int semLun = QORVSpaceLock(SPACE_LOCK_ISCSI_LUN_CONF, 1);
    ASSERT_GE(semLun, 0);
    EXPECT_NE(semLun, semId);
    EXPECT_TRUE(OtherCanTake(SPACE_LOCK_LVM_VG, 0));
    QORVSpaceUnlock(semLun);
}

TEST(SpaceLock, LockFilesAreNeitherTruncatedNorFollowed)
{
    // An existing lock file keeps what it holds.
    fixture::WriteFile(kVgLock, "kept");
    int semId = QORVSpaceLock(SPACE_LOCK_LVM_VG, 1);
    ASSERT_GE(semId, 0);
    QORVSpaceUnlock(semId);
    EXPECT_EQ(fixture::ReadFile(kVgLock), "kept");

    // A link planted at a lock file's name to a file that does not exist yet
    // makes no file there: the take fails.
    const char *szLun = "/tmp/space/lock/action_iscsi_lun_conf.lock";
    unlink(szLun);
    ASSERT_EQ(symlink("/etc/planted", szLun), 0);
    EXPECT_EQ(QORVSpaceLock(SPACE_LOCK_ISCSI_LUN_CONF, 1), -1);
    EXPECT_FALSE(fixture::Exists("/etc/planted"));
    EXPECT_TRUE(fixture::SyslogHas("failed to ftok(/tmp/space/lock/action_iscsi_lun_conf.lock)"));

    // A link to an existing file is only used for the key; the file is left
    // as it was.
    fixture::WriteFile("/etc/precious", "data");
    const char *szTrg = "/tmp/space/lock/action_iscsi_trg_conf.lock";
    unlink(szTrg);
    ASSERT_EQ(symlink("/etc/precious", szTrg), 0);
    semId = QORVSpaceLock(SPACE_LOCK_ISCSI_TRG_CONF, 1);
    EXPECT_GE(semId, 0);
    QORVSpaceUnlock(semId);
    EXPECT_EQ(fixture::ReadFile("/etc/precious"), "data");
}

TEST(SpaceLock, TakeTimesOutWhileAnotherProcessHoldsIt)
{
    OtherProcess holder(SPACE_LOCK_ISCSI_ACL_CONF, OtherProcess::Then::Hold);
    ASSERT_GE(holder.SemId(), 0);
    QLIBCErrSetCode(0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QORVSpaceLock(SPACE_LOCK_ISCSI_ACL_CONF, 1), -1);
    double waited = SecondsSince(start);
    EXPECT_EQ(QLIBCErrGet(), ERR_TIMEOUT);
    EXPECT_GE(waited, 0.9) << "gave up before the time-out";
    EXPECT_LT(waited, 5.0);

    // Once the holder gives it back, it can be had.
    holder.Release();
    int semId = QORVSpaceLock(SPACE_LOCK_ISCSI_ACL_CONF, 1);
    EXPECT_GE(semId, 0);
    QORVSpaceUnlock(semId);
}

TEST(SpaceLock, AWaiterWithoutLimitGetsTheLockWhenItIsGivenBack)
{
    int semId = QORVSpaceLock(SPACE_LOCK_BATCH, -1);
    ASSERT_GE(semId, 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        char c = 'w';
        if (write(ready[1], &c, 1) != 1) {
            _exit(3);
        }
        int semChild = QORVSpaceLock(SPACE_LOCK_BATCH, -1);
        _exit(semChild >= 0 ? 0 : 1);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    usleep(200 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the waiter did not wait for the holder";
    QORVSpaceUnlock(semId);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SpaceLock, AHolderThatDiesLeavesTheLockFree)
{
    OtherProcess dead(SPACE_LOCK_LVM_VG, OtherProcess::Then::Die);
    ASSERT_GE(dead.SemId(), 0);
    EXPECT_EQ(SemValue(kVgLock), 1);
    auto start = std::chrono::steady_clock::now();
    int semId = QORVSpaceLock(SPACE_LOCK_LVM_VG, 5);
    EXPECT_GE(semId, 0);
    EXPECT_LT(SecondsSince(start), 1.0);
    QORVSpaceUnlock(semId);
}

TEST(SpaceLock, TheLockIsNotReentrant)
{
    int semId = QORVSpaceLock(SPACE_LOCK_SERVICE, 1);
    ASSERT_GE(semId, 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVSpaceLock(SPACE_LOCK_SERVICE, 1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_TIMEOUT);
    QORVSpaceUnlock(semId);
}

TEST(SpaceLock, OnlyTheHolderCanGiveTheLockBack)
{
    // Another process's lock.
    OtherProcess holder(SPACE_LOCK_LVM_VG, OtherProcess::Then::Hold);
    ASSERT_GE(holder.SemId(), 0);
    QLIBCErrSetCode(0);
    QORVSpaceUnlock(holder.SemId());
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SemValue(kVgLock), 0) << "a stray release let a second taker in";
    EXPECT_FALSE(OtherCanTake(SPACE_LOCK_LVM_VG, 0));
    holder.Release();
    EXPECT_EQ(SemValue(kVgLock), 1);

    // A second release by the process that gave it back.
    int semId = QORVSpaceLock(SPACE_LOCK_LVM_VG, 1);
    ASSERT_GE(semId, 0);
    QORVSpaceUnlock(semId);
    QLIBCErrSetCode(0);
    QORVSpaceUnlock(semId);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SemValue(kVgLock), 1) << "two releases made room for two holders";

    // No lock at all.
    QLIBCErrSetCode(0);
    QORVSpaceUnlock(-1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SemValue(kVgLock), 1);
}

TEST(SpaceLock, ASetWhoseMakerDiedBeforeSettingItIsRecovered)
{
    // What a maker leaves that dies between semget and SETVAL: a set at 0
    // that no process ever took.
    fixture::WriteFile(kVgLock, "");
    int semId = semget(ftok(kVgLock, 0), 1, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(semId, 0);
    ASSERT_EQ(semctl(semId, 0, GETVAL), 0);

    auto start = std::chrono::steady_clock::now();
    int semTaken = QORVSpaceLock(SPACE_LOCK_LVM_VG, 3);
    EXPECT_EQ(semTaken, semId);
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_EQ(SemValue(kVgLock), 0) << "taken";
    QORVSpaceUnlock(semTaken);
    EXPECT_EQ(SemValue(kVgLock), 1);

    // A set at 0 that was taken before is a held lock, not a broken one.
    OtherProcess holder(SPACE_LOCK_LVM_VG, OtherProcess::Then::Hold);
    ASSERT_GE(holder.SemId(), 0);
    EXPECT_FALSE(OtherCanTake(SPACE_LOCK_LVM_VG, 1));
}
