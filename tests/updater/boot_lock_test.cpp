// Taking and giving up the boot device: the semaphore shared with the
// unit's other programs, the kernel's install flag, and the mount of the
// boot partition (a real file system in an image at "/dev/qorvboot2") at
// "/tmp/bootmnt".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "boot_patch.h"
#include "fixture.h"
#include "platform.h"

namespace
{

// -1 when the set does not exist.
int SemValue()
{
    // With flags 0, semget only looks up an existing set and never creates one. So a missing set
    // gives -1, while an existing one reports its count: 1 when the device is free, 0 while
    // someone holds it.
    int semId = semget(BOOT_SEM_KEY, 1, 0);
    return semId < 0 ? -1 : semctl(semId, 0, GETVAL);
}

// Gives the nine permission bits of the boot semaphore. It returns 0 when the set is absent or
// IPC_STAT fails, so a missing set fails the 0600 check instead of passing it.
unsigned SemPermissions()
{
    int semId = semget(BOOT_SEM_KEY, 1, 0);
    struct semid_ds ds {
    };
    if (semId < 0 || semctl(semId, 0, IPC_STAT, &ds) != 0) {
        return 0;
    }
    return ds.sem_perm.mode & 0777;
}

// The type of the file system mounted at a folder, or "" when none is.
std::string MountedType(const std::string &folder)
{
    // Each line reads "device point type options ...". The last matching line wins, so with two
    // file systems stacked on one folder the later mount is reported, ext2 over tmpfs in
    // AnotherFileSystemOnTheMountPointIsLeftAlone.
    std::ifstream mounts("/proc/self/mounts");
    std::string line, type;
    while (std::getline(mounts, line)) {
        std::istringstream words(line);
        std::string device, point, fsType;
        words >> device >> point >> fsType;
        if (point == folder) {
            type = fsType;
        }
    }
    return type;
}

// Whether the running kernel can mount a file system type at all.
bool KernelHas(const std::string &fsType)
{
    std::ifstream known("/proc/filesystems");
    std::string line;
    while (std::getline(known, line)) {
        // The name follows the last space or tab, as in "nodev\ttmpfs". A line with neither gives
        // npos + 1, which is 0, so the whole line is compared.
        if (line.substr(line.find_last_of(" \t") + 1) == fsType) {
            return true;
        }
    }
    return false;
}

std::string Flag()
{
    return fixture::ReadFile(SZF_INSTALL_FLAG);
}

// With dynModule "1" the take raises the install flag.
// AKernelWithoutDynamicModulesHasNoInstallFlag passes "0" to check that the flag is never touched.
void LayOutUnit(const std::string &dynModule = "1")
{
    fixture::Appliance unit;
    unit.dynModule = dynModule;
    fixture::LayOut(unit);
}

// What a device given back looks like: nothing mounted, flag "0", the
// semaphore free.
void ExpectGivenBack(const std::string &context)
{
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "") << context << ": the boot partition is still mounted";
    // Only the first character is compared, so a trailing newline in the flag file does not
    // matter. A flag read as empty yields the string's terminating '\0' and fails the check.
    EXPECT_EQ(Flag()[0], '0') << context << ": the install flag should be back at 0";
    EXPECT_EQ(SemValue(), 1) << context << ": the semaphore should be free (1)";
}

} // namespace

TEST(BootDeviceLock, TakesAndGivesUpTheDevice)
{
    // Each file system gets a fresh unit and partition. A kernel that cannot mount one skips that
    // case with a printed note rather than failing it.
    for (const char *fsType : {"ext2", "vfat"}) {
        if (!KernelHas(fsType)) {
            std::cout << "this kernel cannot mount " << fsType << "; that case is not run\n";
            continue;
        }
        LayOutUnit();
        fixture::LayOutBootPartition({fsType, 2048, {{"zImage", "old kernel"}}});

        // ASSERT ends the test here, because every check after it assumes the device was taken.
        ASSERT_EQ(QORVBootPartitionUnlock(), 0) << fsType;
        EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), fsType);
        EXPECT_EQ(fixture::ReadFile(SZD_BOOT_MOUNT "/zImage"), "old kernel") << fsType;
        EXPECT_EQ(Flag()[0], '1') << fsType << ": the install flag is raised while the device is taken";
        EXPECT_EQ(SemValue(), 0) << fsType << ": the semaphore is held while the device is taken";
        EXPECT_EQ(SemPermissions(), 0600u) << "the semaphore is root's alone";
        // This is read back through BootPartitionFiles only after the give-back. It shows that the
        // write reached the partition image and not just the mount folder.
        fixture::WriteFile(SZD_BOOT_MOUNT "/written", "new");

        ASSERT_EQ(QORVBootPartitionLock(), 0) << fsType;
        ExpectGivenBack(fsType);
        struct stat st;
        ASSERT_EQ(stat(SZD_BOOT_MOUNT, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the mount point is root's alone";
        EXPECT_EQ(fixture::BootPartitionFiles()["written"], "new") << fsType << ": writes reach the partition";
    }
}

TEST(BootDeviceLock, AnOpenMountPointIsClosedToOthers)
{
    // Both a world-writable and a world-readable mount point must end at 0700 after one take and
    // give-back. The chmod sets the exact mode whatever MakeDirs left.
    for (mode_t mode : {0777, 0755}) {
        LayOutUnit();
        fixture::LayOutBootPartition({});
        fixture::MakeDirs(SZD_BOOT_MOUNT, mode);
        chmod(SZD_BOOT_MOUNT, mode);
        ASSERT_EQ(QORVBootPartitionUnlock(), 0);
        ASSERT_EQ(QORVBootPartitionLock(), 0);
        struct stat st;
        ASSERT_EQ(stat(SZD_BOOT_MOUNT, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "a mount point of mode 0" << std::oct << mode;
    }
}

TEST(BootDeviceLock, AKernelWithoutDynamicModulesHasNoInstallFlag)
{
    // With no dynamic modules the take and give-back must leave the flag file byte for byte as
    // written, newline included, yet still use the semaphore.
    LayOutUnit("0");
    fixture::WriteFile(SZF_INSTALL_FLAG, "untouched\n");
    fixture::LayOutBootPartition({});
    ASSERT_EQ(QORVBootPartitionUnlock(), 0);
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "ext2");
    ASSERT_EQ(QORVBootPartitionLock(), 0);
    EXPECT_EQ(Flag(), "untouched\n");
    EXPECT_EQ(SemValue(), 1);
}

TEST(BootDeviceLock, ADeviceMountedElsewhereIsGivenUpSilently)
{
    LayOutUnit();
    fixture::LayOutBootPartition({});
    fixture::MakeDirs("/run/other");
    // The same image is loop-mounted at another folder, so the boot device is busy. The take must
    // fail with -1, give everything back and log no mount failure. The closing umount runs even if
    // an EXPECT failed, since none of these stop the test.
    ASSERT_EQ(fixture::Run({"/bin/mount", "-o", "loop", "/dev/qorvboot2", "/run/other"}).exitCode, 0);

    EXPECT_EQ(QORVBootPartitionUnlock(), -1);
    ExpectGivenBack("mounted elsewhere");
    EXPECT_FALSE(fixture::SyslogHas("failed to mount boot device"));
    fixture::Run({"/bin/umount", "/run/other"});
}

TEST(BootDeviceLock, FailuresBeforeTheMountGiveEverythingBack)
{
    // Each case breaks one precondition after the standard layout. logged is a substring that the
    // syslog must then contain.
    struct Case {
        const char *name;
        void (*arrange)();
        const char *logged;
    } cases[] = {
        {
            "no file system on the partition",
            [] {
                fixture::LayOutBootPartition({"", 2048, {}});
            },
            "boot_lock(",
        },
        {"mount point is another user's folder with something in it",
         [] {
             fixture::WriteFile(SZD_BOOT_MOUNT "/kept", "the user's own");
             chown(SZD_BOOT_MOUNT, 1000, 100);
         },
         "failed to mkdir."},
    };
    for (const Case &c : cases) {
        LayOutUnit();
        // The mount point is removed first so the code under test makes it itself. The second case
        // recreates it with a file inside, owned by uid 1000.
        fixture::RemoveTree(SZD_BOOT_MOUNT);
        fixture::LayOutBootPartition({});
        c.arrange();
        EXPECT_EQ(QORVBootPartitionUnlock(), -1) << c.name;
        EXPECT_TRUE(fixture::SyslogHas(c.logged)) << c.name << ": expected a line with " << c.logged;
        ExpectGivenBack(c.name);
    }
    // This is checked once after the loop, so it passes if either case logged the mount failure.
    EXPECT_TRUE(fixture::SyslogHas("failed to mount boot device /dev/qorvboot2 /tmp/bootmnt (errno:"));
}

// A name planted at the mount point in advance is replaced by root's own
// folder: the partition lands there, never where a link points.
TEST(BootDeviceLock, ANamePlantedAtTheMountPointIsReplaced)
{
    struct Case {
        const char *name;
        void (*plant)();
    } cases[] = {
        {"a file", [] { fixture::WriteFile(SZD_BOOT_MOUNT, "planted"); }},
        {"a link to another folder",
         [] {
             fixture::MakeDirs("/run/elsewhere");
             // The link sits at the mount point itself. The check below shows that nothing got
             // mounted at its target.
             symlink("/run/elsewhere", SZD_BOOT_MOUNT);
         }},
    };
    for (const Case &c : cases) {
        LayOutUnit();
        fixture::RemoveTree(SZD_BOOT_MOUNT);
        fixture::LayOutBootPartition({"ext2", 2048, {{"zImage", "old kernel"}}});
        c.plant();
        ASSERT_EQ(QORVBootPartitionUnlock(), 0) << c.name;
        EXPECT_EQ(fixture::ReadFile(SZD_BOOT_MOUNT "/zImage"), "old kernel") << c.name;
        EXPECT_EQ(MountedType("/run/elsewhere"), "") << c.name;
        ASSERT_EQ(QORVBootPartitionLock(), 0) << c.name;
        struct stat st;
        // lstat, not stat, so a link left at the path shows as a link and fails S_ISDIR.
        ASSERT_EQ(lstat(SZD_BOOT_MOUNT, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 0777) == 0700) << c.name;
    }
}

// A run killed while it held the partition left it mounted at the mount
// point; the semaphore's undo gave the device back when it died.
void MountAsARunThatIsGone()
{
    // This mounts the partition directly and leaves the flag at "1" but the semaphore free. That
    // is the state a killed holder leaves once SEM_UNDO has released its hold.
    fixture::MakeDirs(SZD_BOOT_MOUNT, 0700);
    ASSERT_EQ(PLATMount(SZF_BOOT_DEVICE, SZD_BOOT_MOUNT, "ext2", MS_SILENT, nullptr), 0);
    fixture::WriteFile(SZF_INSTALL_FLAG, "1");
}

TEST(BootDeviceLock, AMountLeftByARunThatIsGoneIsUndoneFirst)
{
    LayOutUnit();
    fixture::LayOutBootPartition({"ext2", 2048, {{"zImage", "old"}}});
    MountAsARunThatIsGone();

    // The take must unmount the left-over, log it, and mount the partition afresh while holding
    // the semaphore.
    ASSERT_EQ(QORVBootPartitionUnlock(), 0);
    EXPECT_TRUE(
        fixture::SyslogHas("/dev/qorvboot2 is still mounted at /tmp/bootmnt by a run that is gone: unmount it"));
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "ext2");
    EXPECT_EQ(fixture::ReadFile(SZD_BOOT_MOUNT "/zImage"), "old");
    EXPECT_EQ(SemValue(), 0);
    ASSERT_EQ(QORVBootPartitionLock(), 0);
    ExpectGivenBack("after the left-over mount was undone");
}

// A mount something still works in is not taken away from it: the take
// fails as for a device mounted elsewhere.
TEST(BootDeviceLock, ALeftOverMountStillInUseFailsTheTake)
{
    LayOutUnit();
    fixture::LayOutBootPartition({"ext2", 2048, {{"zImage", "old"}}});
    MountAsARunThatIsGone();
    // The open file keeps the left-over mount busy, so unmounting it fails.
    int fd = open(SZD_BOOT_MOUNT "/zImage", O_RDONLY);
    ASSERT_GE(fd, 0);

    EXPECT_EQ(QORVBootPartitionUnlock(), -1);
    EXPECT_TRUE(fixture::SyslogHas("failed to umount /tmp/bootmnt (errno:16)"));
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "ext2");
    // The failed take still lowers the flag and frees the semaphore, even though the busy mount
    // stays where it was.
    EXPECT_EQ(Flag()[0], '0');
    EXPECT_EQ(SemValue(), 1);
    close(fd);
}

// Only the boot device is taken for a left-over: another file system on
// the mount point stays, under the boot partition mounted over it.
TEST(BootDeviceLock, AnotherFileSystemOnTheMountPointIsLeftAlone)
{
    LayOutUnit();
    fixture::LayOutBootPartition({});
    // The tmpfs sits under the boot partition while it is taken. After the give-back it is visible
    // again, so only the boot device was unmounted.
    fixture::Mount("tmpfs", SZD_BOOT_MOUNT);
    ASSERT_EQ(QORVBootPartitionUnlock(), 0);
    EXPECT_FALSE(fixture::SyslogHas("by a run that is gone"));
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "ext2");
    ASSERT_EQ(QORVBootPartitionLock(), 0);
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "tmpfs");
}

TEST(BootDeviceLock, InstallFlagFailuresFailTheTake)
{
    struct Case {
        const char *name;
        void (*arrange)();
        const char *logged;
    } cases[] = {
        {"no install flag", [] { unlink(SZF_INSTALL_FLAG); }, "failed to open /proc/sys/kernel/qorv_install_flag"},
        {"install flag refuses the write",
         [] {
             unlink(SZF_INSTALL_FLAG);
             // Writes to /dev/full fail, so raising the flag fails after the open succeeds.
             symlink("/dev/full", SZF_INSTALL_FLAG);
         },
         "failed to inc refcnt on /proc/sys/kernel/qorv_install_flag"},
    };
    for (const Case &c : cases) {
        LayOutUnit();
        fixture::LayOutBootPartition({});
        c.arrange();
        EXPECT_EQ(QORVBootPartitionUnlock(), -1) << c.name;
        EXPECT_TRUE(fixture::SyslogHas(c.logged)) << c.name;
        EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "") << c.name << ": mounted without the install flag";
        // A value of 2 would mean the failure path released the semaphore twice.
        EXPECT_EQ(SemValue(), 1) << c.name << ": the semaphore should be given back exactly once";
    }
}

TEST(BootDeviceLock, WaitsForTheHolderAndTakesOverWhenItDies)
{
    LayOutUnit();
    fixture::LayOutBootPartition({});
    // The child writes one byte once it holds the semaphore. The parent's read makes sure the take
    // starts only after that.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        // Another program of the unit takes the device and dies holding it.
        int semId = -1;
        // SEM_UNDO makes the kernel reverse this -1 when the child exits. The device is freed by
        // its death, with no release call of its own.
        struct sembuf take = {0, -1, SEM_UNDO};
        if (!QORVBootSemGet(&semId) || semop(semId, &take, 1) != 0) {
            _exit(1);
        }
        (void)!write(ready[1], "x", 1);
        // The child holds the device about 300 ms and leaves the marker just before exiting. A
        // take that returns with the marker present must have waited for the holder to die.
        usleep(300 * 1000);
        fixture::WriteFile("/run/holder-done", "");
        _exit(0);
    }
    char ch;
    ASSERT_EQ(read(ready[0], &ch, 1), 1);
    EXPECT_EQ(QORVBootPartitionUnlock(), 0);
    EXPECT_TRUE(fixture::Exists("/run/holder-done")) << "the device was taken while another program held it";
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(QORVBootPartitionLock(), 0);
    EXPECT_EQ(SemValue(), 1);
}

TEST(BootDeviceLock, AFailedWaitFailsTheTake)
{
    LayOutUnit();
    fixture::LayOutBootPartition({});
    int semId = -1;
    // A successful QORVBootSemGet returns 1 here and in SemaphoreIsMadeOnceWithTheValueOne.
    ASSERT_EQ(QORVBootSemGet(&semId), 1);
    ASSERT_EQ(semctl(semId, 0, SETVAL, 0), 0); // held by another program
    // After 200 ms the child removes the set while the take is blocked in semop. The wait then
    // fails with EIDRM, and the take must return -1 without mounting or raising the flag.
    pid_t remover = fork();
    if (remover == 0) {
        usleep(200 * 1000);
        semctl(semId, 0, IPC_RMID);
        _exit(0);
    }
    EXPECT_EQ(QORVBootPartitionUnlock(), -1);
    // The child is reaped before the syslog is read, so the removal has certainly happened.
    waitpid(remover, nullptr, 0);
    EXPECT_TRUE(fixture::SyslogHas("semop fail semid " + std::to_string(semId) + " errno " + std::to_string(EIDRM)));
    EXPECT_TRUE(fixture::SyslogHas("Wait fail"));
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "") << "mounted without the semaphore";
    EXPECT_EQ(Flag()[0], '0');
}

TEST(BootDeviceLock, GiveUpReportsAPartitionStillInUse)
{
    LayOutUnit();
    fixture::LayOutBootPartition({"ext2", 2048, {{"zImage", "old"}}});
    ASSERT_EQ(QORVBootPartitionUnlock(), 0);
    int fd = open(SZD_BOOT_MOUNT "/zImage", O_RDONLY);
    ASSERT_GE(fd, 0);

    // A give-back that cannot unmount keeps the device taken: the flag stays 1 and the semaphore
    // 0. The next line proves that.
    EXPECT_EQ(QORVBootPartitionLock(), -1);
    EXPECT_TRUE(fixture::SyslogHas("failed to umount /tmp/bootmnt (errno:16)"));
    // Still mounted: the device stays taken rather than handed to another.
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "ext2");
    EXPECT_EQ(Flag()[0], '1');
    EXPECT_EQ(SemValue(), 0);

    close(fd);
    // Once the file is closed, a second give-back completes normally.
    EXPECT_EQ(QORVBootPartitionLock(), 0);
    ExpectGivenBack("after the file was closed");
}

TEST(BootDeviceLock, GiveUpReportsAFlagLeftRaised)
{
    LayOutUnit();
    fixture::LayOutBootPartition({});
    ASSERT_EQ(QORVBootPartitionUnlock(), 0);
    unlink(SZF_INSTALL_FLAG);
    // The flag is swapped for /dev/full only after the take succeeded, so just the lowering fails.
    // The partition is still unmounted and the semaphore still freed, yet the result is -1.
    symlink("/dev/full", SZF_INSTALL_FLAG);

    EXPECT_EQ(QORVBootPartitionLock(), -1);
    EXPECT_TRUE(fixture::SyslogHas("failed to dec refcnt on /proc/sys/kernel/qorv_install_flag"));
    EXPECT_EQ(MountedType(SZD_BOOT_MOUNT), "");
    EXPECT_EQ(SemValue(), 1);
}

TEST(BootDeviceLock, SemaphoreIsMadeOnceWithTheValueOne)
{
    int first = -1, second = -1;
    ASSERT_EQ(QORVBootSemGet(&first), 1);
    EXPECT_EQ(SemValue(), 1);
    // A second call must return the same set and leave its value at 1, not create or reset it.
    ASSERT_EQ(QORVBootSemGet(&second), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(SemValue(), 1);
}
