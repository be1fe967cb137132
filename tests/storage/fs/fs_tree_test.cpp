// Folder trees and file-system marks: sizes by du and by walking, folder
// creation with owner and mode, the progress files of mkfs and resize2fs,
// the RS2 signature and little-endian fields.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_fs.h"

namespace
{

// A file whose blocks are all written, so du counts them.
void DataFile(const std::string &path, size_t cb)
{
    // For a cb of 1 << 20 the file holds 1048576 bytes of 'x', one MiB, which the size bounds in
    // the first test are built on.
    fixture::WriteFile(path, std::string(cb, 'x'));
}

std::string Cwd()
{
    // PATH_MAX bytes fit any path getcwd can return; if getcwd fails the function returns "",
    // which never equals "/tmp" in the check below.
    char szCwd[PATH_MAX];
    return getcwd(szCwd, sizeof(szCwd)) ? szCwd : "";
}

} // namespace

TEST(FSDirSize, DuCountsHardLinksEachTime)
{
    std::string szDir = "/tmp/share $(touch /tmp/owned);x";
    DataFile(szDir + "/a", 1 << 20);
    // A hard link gives the same 1 MiB of blocks a second name, and du is expected to count that
    // data once per name.
    ASSERT_EQ(link((szDir + "/a").c_str(), (szDir + "/b").c_str()), 0);
    uint64_t ullSize = QORVFSGetDirSize(szDir.c_str());
    // The lower bound 2 << 20 = 2097152 bytes is both names; the upper bound adds 65536 bytes of
    // slack, so a result of 1 MiB or 3 MiB fails either check.
    EXPECT_GE(ullSize, 2u << 20) << "both names of the 1 MiB file count";
    EXPECT_LT(ullSize, (2u << 20) + (64u << 10));
    EXPECT_FALSE(fixture::Exists("/tmp/owned")) << "the path reached a shell";

    // A missing folder gives 0 and leaves a syslog line naming it; nullptr also gives 0.
    EXPECT_EQ(QORVFSGetDirSize("/tmp/missing"), 0u);
    EXPECT_TRUE(fixture::SyslogHas("failed to get string from popen(/tmp/missing)"));
    EXPECT_EQ(QORVFSGetDirSize(nullptr), 0u);
}

TEST(FSDirSize, FullSizeWalksRegularFilesAndSurvivesLinkLoops)
{
    // The sizes are picked so every mistake changes the sum: a counted .hidden adds 5000, a
    // counted .dir adds 7000.
    fixture::WriteFile("/tmp/tree/a", std::string(1000, 'a'));
    fixture::WriteFile("/tmp/tree/.hidden", std::string(5000, 'h'));
    fixture::WriteFile("/tmp/tree/.dir/inside", std::string(7000, 'i'));
    fixture::WriteFile("/tmp/tree/sub/b", std::string(200, 'b'));
    fixture::WriteFile("/tmp/tree/sub/deeper/c", std::string(30, 'c'));
    fixture::WriteFile("/tmp/outside", std::string(400, 'o'));
    ASSERT_EQ(symlink("/tmp/outside", "/tmp/tree/link"), 0);
    // loop points from sub back up to /tmp/tree, and again points from deeper back to sub, so both
    // form cycles that a walk must not follow forever or count twice.
    ASSERT_EQ(symlink("..", "/tmp/tree/sub/loop"), 0);
    ASSERT_EQ(symlink("/tmp/tree/sub", "/tmp/tree/sub/deeper/again"), 0);
    ASSERT_EQ(symlink("/tmp/nothing", "/tmp/tree/dangling"), 0);

    ASSERT_EQ(chdir("/tmp"), 0);
    // 1000 (a) + 200 (sub/b) + 30 (sub/deeper/c) + 400 (outside, through link) = 1630; dangling,
    // loop and again add nothing more.
    EXPECT_EQ(QORVFSGetFullDirSize("/tmp/tree"), 1000u + 200u + 30u + 400u)
        << "hidden names are left out, a link to a file counts its target, folders count once";
    EXPECT_EQ(Cwd(), "/tmp") << "the working directory is left as it was";
    // Starting in sub gives b 200 + c 30, then loop climbs into the tree for a 1000 and link 400,
    // still 1630; again points into sub, which is already counted.
    EXPECT_EQ(QORVFSGetFullDirSize("tree/sub"), 200u + 30u + 1000u + 400u) << "loop leads back up to the tree";

    // A regular file and a missing path both give 0 with ERR_INVALID_PATH, while "" is turned away
    // earlier with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVFSGetFullDirSize("/tmp/tree/a"), 0u);
    EXPECT_EQ(QLIBCErrGet(), ERR_INVALID_PATH);
    EXPECT_EQ(QORVFSGetFullDirSize("/tmp/none"), 0u);
    EXPECT_EQ(QLIBCErrGet(), ERR_INVALID_PATH);
    EXPECT_EQ(QORVFSGetFullDirSize(""), 0u);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(FSMkdirP, CreatesParentsWithOwnerAndMode)
{
    const char *szPath = "/tmp/a/b/c/";
    const char *pEnd = nullptr;
    ASSERT_EQ(QORVFSMkdirP(szPath, &pEnd, 0, 1001, -1, 0750), 0);
    // In "/tmp/a/b/c/" the c sits at index 9, so the end is index 10, the trailing slash.
    EXPECT_EQ(pEnd, szPath + 10) << "the end of the last component, c";
    for (const char *szDir : {"/tmp/a", "/tmp/a/b", "/tmp/a/b/c"}) {
        struct stat st;
        ASSERT_EQ(stat(szDir, &st), 0) << szDir;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0750u) << szDir << ": the mode is exact, whatever the umask";
        EXPECT_EQ(st.st_uid, 1001u) << szDir;
        EXPECT_EQ(st.st_gid, getegid()) << szDir << ": a gid of -1 is the process's";
    }
    struct stat stTmp;
    ASSERT_EQ(stat("/tmp", &stTmp), 0);
    // Only the folders the call creates get uid 1001; /tmp already existed and stays with uid 0.
    EXPECT_EQ(stTmp.st_uid, 0u) << "existing folders keep their owner";

    mode_t old = umask(022);
    ASSERT_EQ(QORVFSMkdirP("/tmp/a/b/d", nullptr, 0, -1, -1, -1), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/a/b/d", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "without a mode the umask applies";
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(umask(old), 022u) << "the umask is restored";
}

TEST(FSMkdirP, FilesInTheWayFailUnlessReplaced)
{
    struct Case {
        const char *szFile;
        const char *szPath;
        int code;
        int err;
        size_t end;
    } cases[] = {
        {"/tmp/m/b", "/tmp/m/b/", ERR_NOT_FOLDER_EXISTS, EEXIST, 8},
        {"/tmp/m/a", "/tmp/m/a/b", ERR_PATH_COMPONENT, ENOTDIR, 8},
    };
    for (const Case &c : cases) {
        // Each round starts from an empty /tmp/m, because the replace call turns the previous
        // case's file into a folder.
        fixture::RemoveTree("/tmp/m");
        fixture::WriteFile(c.szFile, "file");
        const char *pEnd = nullptr;
        errno = 0;
        EXPECT_EQ(QORVFSMkdirP(c.szPath, &pEnd, 0, -1, -1, -1), -1) << c.szPath;
        EXPECT_EQ(errno, c.err) << c.szPath;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.szPath;
        // Both cases stop at offset 8, the end of "/tmp/m/b" or "/tmp/m/a". A file as the last
        // component gives EEXIST, and a file as a middle component gives ENOTDIR.
        EXPECT_EQ(pEnd, c.szPath + c.end) << c.szPath;
        ASSERT_EQ(QORVFSMkdirP(c.szPath, nullptr, 1, -1, -1, -1), 0) << c.szPath << " with replace";
        struct stat st;
        EXPECT_EQ(stat(c.szFile, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.szFile << " was replaced by a folder";
    }
    // nullptr and "" fail the argument checks, which log the failed condition. /proc/self takes no
    // new folders, so mkdir itself fails there and the code is ERR_MKDIR.
    EXPECT_EQ(QORVFSMkdirP(nullptr, nullptr, 0, -1, -1, -1), -1);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != szPath)=[0]"));
    EXPECT_EQ(QORVFSMkdirP("", nullptr, 0, -1, -1, -1), -1);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (0 != *szPath)=[0]"));
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVFSMkdirP("/proc/self/newfolder", nullptr, 0, -1, -1, -1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_MKDIR);
}

TEST(FSProgress, KeysAndMkfsProgress)
{
    struct Case {
        const char *szDev;
        const char *szKey;
    } cases[] = {{"/dev/vg1/volume_1", "vg1.volume_1"}, {"/dev/md2", "md2"}, {"md3", "md3"}, {"/tmp/x", "tmp.x"}};
    for (const Case &c : cases) {
        char szKey[32];
        ASSERT_EQ(QORVFSProgressKeyGet(c.szDev, szKey, sizeof(szKey)), 0) << c.szDev;
        EXPECT_STREQ(szKey, c.szKey) << c.szDev;
    }
    char szSmall[4];
    // A size of 0 fails. "vg1.volume_1" needs 13 bytes with its terminator, so a 4-byte buffer
    // fails instead of holding a cut key.
    EXPECT_EQ(QORVFSProgressKeyGet("/dev/md2", szSmall, 0), -1);
    EXPECT_EQ(QORVFSProgressKeyGet("/dev/vg1/volume_1", szSmall, sizeof(szSmall)), -1)
        << "a cut key would name another device's file";

    uint64_t ullDone = 0, ullTotal = 0;
    // The mkfs progress file is /tmp/mkfs.progress.<key> and holds "done/total", so "12/40" reads
    // as 12 of 40.
    fixture::WriteFile("/tmp/mkfs.progress.vg1.volume_1", "12/40\n");
    ASSERT_EQ(QORVFSMkfsStatusGet("/dev/vg1/volume_1", &ullDone, &ullTotal), 0);
    EXPECT_EQ(ullDone, 12u);
    EXPECT_EQ(ullTotal, 40u);
    fixture::WriteFile("/tmp/mkfs.progress.md2", "starting\n");
    // Text that is not two numbers fails with ERR_STEP_FAILED, and a missing file fails with
    // ERR_NOT_EXIST; each leaves a syslog line.
    EXPECT_EQ(QORVFSMkfsStatusGet("/dev/md2", &ullDone, &ullTotal), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_STEP_FAILED);
    EXPECT_TRUE(fixture::SyslogHas("Failed to sscanf 'starting"));
    EXPECT_EQ(QORVFSMkfsStatusGet("/dev/md4", &ullDone, &ullTotal), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_EXIST);
    EXPECT_TRUE(fixture::SyslogHas("Failed to open file: /tmp/mkfs.progress.md4 , errno : No such file"));
}

TEST(FSProgress, ExpandWithoutResize2fsGivesUpAfterFourSeconds)
{
    // The value starts at 50 so that the check after the call shows the failure reset it to 0.
    float fPercent = 50;
    time_t start = time(nullptr);
    EXPECT_EQ(QORVFSExpandProgress("/dev/md2", &fPercent), -1);
    EXPECT_EQ(fPercent, 0);
    // With no resize2fs process running, the call waits before it gives up; a bound of 3 allows
    // for time() counting whole seconds.
    EXPECT_GE(time(nullptr) - start, 3);
    EXPECT_EQ(QORVFSExpandProgress(nullptr, &fPercent), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(FSProgress, ExpandReadsTheFileWhileResize2fsRuns)
{
    // A process that the process list shows as resize2fs.
    fixture::WriteFile("/tmp/bin/resize2fs", fixture::ReadFile("/bin/sleep"), 0755);
    pid_t pid = fork();
    if (pid == 0) {
        // The child runs the copy of sleep for 30 seconds under the name resize2fs, so a process
        // of that name is running during the call.
        execl("/tmp/bin/resize2fs", "/tmp/bin/resize2fs", "30", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The resize2fs progress file uses the same key as mkfs and holds a percentage, read here as
    // 42.5.
    fixture::WriteFile("/tmp/resize2fs.progress.vg1.volume_1", "42.5\n");
    float fPercent = 0;
    EXPECT_EQ(QORVFSExpandProgress("/dev/vg1/volume_1", &fPercent), 0);
    EXPECT_FLOAT_EQ(fPercent, 42.5f);
    // The child is killed and reaped so that no process named resize2fs is left for later tests.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(FSMarks, Rs2SignatureAndLittleEndianFields)
{
    fixture::AddPartition("sdb1", 1 << 20);
    fixture::AddPartition("sdb2", 1 << 20);
    // Both partitions get a nine-byte string at offset 128 * 512 + 52 = 65588; sdb2's string
    // differs only in its last byte, and that alone makes the answer 0.
    fixture::WriteAt("/dev/sdb1", 128 * 512 + 52, "QoRvRs2Fs");
    fixture::WriteAt("/dev/sdb2", 128 * 512 + 52, "QoRvRs2FX");
    EXPECT_EQ(QORVFSIsRs2Fs("sdb1"), 1);
    // A bare name and a /dev/ path are both accepted; a missing partition or nullptr gives 0.
    EXPECT_EQ(QORVFSIsRs2Fs("/dev/sdb1"), 1);
    EXPECT_EQ(QORVFSIsRs2Fs("sdb2"), 0);
    EXPECT_EQ(QORVFSIsRs2Fs("sdb3"), 0);
    EXPECT_EQ(QORVFSIsRs2Fs(nullptr), 0);

    const unsigned char bytes[] = {0x53, 0xEF, 0x01, 0x80, 0xFF};
    struct Case {
        int cb;
        uint32_t expected;
    } cases[] = {{1, 0x53}, {2, 0xEF53}, {3, 0x01EF53}, {4, 0x8001EF53}, {5, 0x8001EF53}, {0, 0}, {-1, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(FSLeBytesToInt(bytes, c.cb), c.expected) << c.cb << " bytes";
    }
    EXPECT_EQ(FSLeBytesToInt(nullptr, 2), 0u);
}
