// The MTD stand-in: a regular file at "/dev/mtdN" behaves as NOR flash
// through the platform layer, with faults a test can arm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "emulation_device.h"
#include "fixture.h"
#include "platform.h"

namespace
{

constexpr size_t kSize = 8 * kErase;

std::string Bytes(const std::string &path, size_t off, size_t cb)
{
    return fixture::ReadFile(path).substr(off, cb);
}

int Erase(int fd, unsigned start, unsigned length)
{
    erase_info_user ei{start, length};
    return PLATIoctl(fd, MEMERASE, &ei);
}

// The request is a parameter so that one helper serves MEMLOCK, MEMUNLOCK and MEMISLOCKED. For
// MEMISLOCKED the result itself is 1 or 0.
int Lock(int fd, unsigned long request, unsigned start, unsigned length)
{
    erase_info_user ei{start, length};
    return PLATIoctl(fd, request, &ei);
}

class MtdEmulation : public testing::Test
{
  protected:
    // Each test starts with every byte 0x5A. That value has both set and clear bits, so erases to
    // 0xFF and bit-clearing writes both show up.
    void SetUp() override { fixture::MtdImage(0, kSize, kErase, 0x5A); }
};

} // namespace

TEST_F(MtdEmulation, InfoReportsSizeAndEraseSize)
{
    Fd dev("/dev/mtd0", O_RDWR);
    mtd_info_user info{};
    ASSERT_EQ(PLATIoctl(dev.fd, MEMGETINFO, &info), 0);
    EXPECT_EQ(info.size, kSize);
    EXPECT_EQ(info.erasesize, kErase);
    EXPECT_EQ(info.type, MTD_NORFLASH);
}

TEST_F(MtdEmulation, EraseFillsWholeBlocksWithFF)
{
    Fd dev("/dev/mtd0", O_RDWR);
    ASSERT_EQ(Erase(dev.fd, kErase, 2 * kErase), 0);
    EXPECT_EQ(Bytes("/dev/mtd0", 0, kErase), std::string(kErase, '\x5A'));
    EXPECT_EQ(Bytes("/dev/mtd0", kErase, 2 * kErase), std::string(2 * kErase, '\xFF'));
    EXPECT_EQ(Bytes("/dev/mtd0", 3 * kErase, kErase), std::string(kErase, '\x5A'));
}

TEST_F(MtdEmulation, EraseRejectsUnalignedOrOutsideRanges)
{
    Fd dev("/dev/mtd0", O_RDWR);
    struct {
        unsigned start, length;
    } bad[] = {{1, kErase}, {0, kErase + 1}, {7 * kErase, 2 * kErase}};
    for (auto b : bad) {
        errno = 0;
        EXPECT_EQ(Erase(dev.fd, b.start, b.length), -1) << b.start << "+" << b.length;
        EXPECT_EQ(errno, EINVAL);
    }
}

TEST_F(MtdEmulation, WritesOnlyClearBitsAsOnNorFlash)
{
    Fd dev("/dev/mtd0", O_RDWR);
    ASSERT_EQ(Erase(dev.fd, 0, kErase), 0);
    ASSERT_EQ(PLATWrite(dev.fd, "\x0F\xF0", 2), 2);
    lseek(dev.fd, 0, SEEK_SET);
    ASSERT_EQ(PLATWrite(dev.fd, "\x3C\x3C", 2), 2);
    // A write can only clear bits, so the cell keeps the AND of the two writes: 0x0F & 0x3C = 0x0C
    // and 0xF0 & 0x3C = 0x30.
    EXPECT_EQ(Bytes("/dev/mtd0", 0, 2), std::string("\x0C\x30", 2));
}

TEST_F(MtdEmulation, WriteOnlyDescriptorsStillOnlyClearBits)
{
    // Written through a write-only descriptor, as a flash image is.
    int fd = open("/dev/mtd0", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(PLATWrite(fd, "\x0F\xF0", 2), 2);
    // A write-only descriptor still ANDs with the old cells: 0x5A & 0x0F = 0x0A and 0x5A & 0xF0 =
    // 0x50, while the third byte keeps 0x5A.
    EXPECT_EQ(Bytes("/dev/mtd0", 0, 3), std::string("\x0A\x50\x5A", 3));
    close(fd);

    // A stand-in laid out anew at the same path is the new file's cells.
    fixture::MtdImage(0, kSize, kErase, 0xF0);
    fd = open("/dev/mtd0", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(PLATWrite(fd, "\x3C", 1), 1);
    // 0xF0 & 0x3C = 0x30, and the next byte keeps the new file's 0xF0. No cell content from the
    // earlier file is reused.
    EXPECT_EQ(Bytes("/dev/mtd0", 0, 2), std::string("\x30\xF0", 2));
    close(fd);
}

TEST_F(MtdEmulation, WritePastTheEndIsCutThenRefused)
{
    Fd dev("/dev/mtd0", O_RDWR);
    ASSERT_EQ(Erase(dev.fd, 0, kSize), 0);
    lseek(dev.fd, kSize - 2, SEEK_SET);
    // Only 2 bytes fit before the end, so 2 are written. At the end itself a write fails with
    // ENOSPC, and the file never grows.
    EXPECT_EQ(PLATWrite(dev.fd, "abcd", 4), 2);
    errno = 0;
    EXPECT_EQ(PLATWrite(dev.fd, "abcd", 4), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(fixture::ReadFile("/dev/mtd0").size(), kSize);
}

TEST_F(MtdEmulation, LockedBlocksRefuseEraseAndWriteUntilUnlocked)
{
    Fd dev("/dev/mtd0", O_RDWR);
    ASSERT_EQ(Lock(dev.fd, MEMLOCK, 2 * kErase, kErase), 0);
    EXPECT_EQ(Lock(dev.fd, MEMISLOCKED, 2 * kErase, kErase), 1);
    EXPECT_EQ(Lock(dev.fd, MEMISLOCKED, 0, kErase), 0);

    errno = 0;
    // The range covers blocks 1 and 2, and only block 2 is locked. The whole erase is refused, so
    // block 1 also keeps its 0x5A.
    EXPECT_EQ(Erase(dev.fd, kErase, 2 * kErase), -1);
    EXPECT_EQ(errno, EROFS);
    lseek(dev.fd, 2 * kErase + 10, SEEK_SET);
    errno = 0;
    EXPECT_EQ(PLATWrite(dev.fd, "x", 1), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(Bytes("/dev/mtd0", kErase, 2 * kErase), std::string(2 * kErase, '\x5A'));

    ASSERT_EQ(Lock(dev.fd, MEMUNLOCK, 0, kSize), 0);
    EXPECT_EQ(Erase(dev.fd, kErase, 2 * kErase), 0);
}

TEST_F(MtdEmulation, LockStateOutlivesTheDescriptor)
{
    {
        Fd dev("/dev/mtd0", O_RDWR);
        // The lock is kept in the emulation's state, not with the descriptor, so a descriptor
        // opened later sees it.
        ASSERT_EQ(Lock(dev.fd, MEMLOCK, 0, kErase), 0);
    }
    Fd again("/dev/mtd0", O_RDWR);
    EXPECT_EQ(Lock(again.fd, MEMISLOCKED, 0, kErase), 1);
}

TEST_F(MtdEmulation, ArmedFaultHitsTheNthOperationOnly)
{
    fixture::ArmFault("/dev/mtd0", "write", 3, EIO);
    fixture::ArmFault("/dev/mtd0", "erase", 2, ETIMEDOUT);
    Fd dev("/dev/mtd0", O_RDWR);
    // The first erase turns block 0 to 0xFF, so the writes below land as plain bytes.
    EXPECT_EQ(Erase(dev.fd, 0, kErase), 0);
    errno = 0;
    EXPECT_EQ(Erase(dev.fd, 0, kErase), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(Erase(dev.fd, 0, kErase), 0);

    EXPECT_EQ(PLATWrite(dev.fd, "a", 1), 1);
    EXPECT_EQ(PLATWrite(dev.fd, "b", 1), 1);
    errno = 0;
    // The failed third write does not move the file position. "d" therefore lands at offset 2, and
    // the bytes read "abd".
    EXPECT_EQ(PLATWrite(dev.fd, "c", 1), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(PLATWrite(dev.fd, "d", 1), 1);
    EXPECT_EQ(Bytes("/dev/mtd0", 0, 3), "abd");
}

TEST_F(MtdEmulation, FaultOnEveryRead)
{
    // Count 0 fails every read, not just the first.
    fixture::ArmFault("/dev/mtd0", "read", 0, EIO);
    Fd dev("/dev/mtd0", O_RDWR);
    char buf[16];
    for (int i = 0; i < 3; ++i) {
        errno = 0;
        EXPECT_EQ(PLATRead(dev.fd, buf, sizeof(buf)), -1);
        EXPECT_EQ(errno, EIO);
    }
}

// What the emulation keeps between the chunks of an open descriptor gives
// way to every change of the state files, whoever makes it: a fault armed,
// a block locked by another process, the erase size, a fork's own view.
TEST_F(MtdEmulation, StateChangedWhileADescriptorIsOpenTakesEffectAtOnce)
{
    Fd dev("/dev/mtd0", O_RDWR);
    char buf[16];
    // A first read and write let the emulation build its per-descriptor view before the state
    // files change.
    ASSERT_EQ(PLATRead(dev.fd, buf, sizeof(buf)), 16);
    ASSERT_EQ(PLATWrite(dev.fd, "a", 1), 1);

    fixture::ArmFault("/dev/mtd0", "read", 0, EIO);
    errno = 0;
    EXPECT_EQ(PLATRead(dev.fd, buf, sizeof(buf)), -1) << "a fault armed after the open was missed";
    EXPECT_EQ(errno, EIO);
    // Emptying the faults file disarms every fault of the device.
    fixture::WriteFile(std::string(PLAT_EMU_ROOT) + "/dev/mtd0/faults", "");
    EXPECT_EQ(PLATRead(dev.fd, buf, sizeof(buf)), 16) << "a fault taken back still hit";

    // Another process locks the block the descriptor writes next.
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("/dev/mtd0", O_RDWR);
        _exit(fd >= 0 && Lock(fd, MEMLOCK, 0, kErase) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Offset 100 lies in block 0, which the child just locked.
    lseek(dev.fd, 100, SEEK_SET);
    errno = 0;
    EXPECT_EQ(PLATWrite(dev.fd, "b", 1), -1) << "a lock taken by another process was missed";
    EXPECT_EQ(errno, EROFS);

    // A child made by fork keeps its own view: what it learns and changes
    // reaches the parent through the state files only.
    pid = fork();
    if (pid == 0) {
        int fd = open("/dev/mtd0", O_RDWR);
        // The child must see the parent's lock and then unlock the whole chip. The parent's next
        // write shows whether the unlock reached it.
        bool ok = fd >= 0 && Lock(fd, MEMISLOCKED, 0, kErase) == 1 && Lock(fd, MEMUNLOCK, 0, kSize) == 0;
        _exit(ok ? 0 : 1);
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(PLATWrite(dev.fd, "b", 1), 1) << "the child's unlock was missed";

    // With the erase size now two of the old blocks, one old block of length kErase is no longer
    // aligned.
    fixture::WriteFile(std::string(PLAT_EMU_ROOT) + "/dev/mtd0/erasesize", std::to_string(2 * kErase) + "\n");
    mtd_info_user info{};
    ASSERT_EQ(PLATIoctl(dev.fd, MEMGETINFO, &info), 0);
    EXPECT_EQ(info.erasesize, 2 * kErase);
    errno = 0;
    EXPECT_EQ(Erase(dev.fd, kErase, kErase), -1) << "an erase of the old block size passed";
    EXPECT_EQ(errno, EINVAL);
}

// A state folder made after the descriptor was first used is seen too.
TEST(MtdEmulationState, AStateFolderMadeLaterIsSeen)
{
    fixture::WriteFile("/dev/mtd3", std::string(4 * 65536, '\xFF'));
    // Removing the state folder makes the first write run with no state at all. Arming the fault
    // creates the folder again, and the same descriptor must then see it.
    fixture::RemoveTree(std::string(PLAT_EMU_ROOT) + "/dev/mtd3");
    int fd = open("/dev/mtd3", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(PLATWrite(fd, "a", 1), 1);
    fixture::ArmFault("/dev/mtd3", "write", 0, ENOSPC);
    errno = 0;
    EXPECT_EQ(PLATWrite(fd, "b", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
}

TEST(PlatformPassThrough, OrdinaryFilesAndDevicesGetTheKernelsAnswer)
{
    fixture::WriteFile("/tmp/plain", "hello");
    int fd = open("/tmp/plain", O_RDWR);
    ASSERT_GE(fd, 0);
    mtd_info_user info{};
    errno = 0;
    EXPECT_EQ(PLATIoctl(fd, MEMGETINFO, &info), -1);
    EXPECT_EQ(errno, ENOTTY);
    char buf[8] = {0};
    EXPECT_EQ(PLATRead(fd, buf, 5), 5);
    close(fd);
    int null = open("/dev/null", O_WRONLY);
    EXPECT_EQ(PLATWrite(null, "abc", 3), 3);
    close(null);
}
