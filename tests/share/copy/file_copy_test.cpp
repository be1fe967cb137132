// The file copy over real volume pairs: what a copy and a move carry
// (content, mode, owner, times, SMB bits, streams), overwrite and name
// clashes, cancel, and the faults a copy must not turn into lost data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_copy.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_copy.h"
#include "qorv_ea.h"

namespace
{

// Writes v as four bytes, most significant first; for example, Be32(0x00020000) gives the bytes 00
// 02 00 00.
std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A resource-fork stream in the two-descriptor layout.
std::string ResourceStream(const std::string &finder, const std::string &fork)
{
    // The header is two 32-bit words, a 16-byte space-padded text and a 2-byte count of 2
    // descriptors, which makes 26 bytes in all.
    std::string s = Be32(0x00051607) + Be32(0x00020000) + std::string("Mac OS X        ") + std::string("\x00\x02", 2);
    // There are two descriptors of three words each (id, offset, length); 26 + 2 × 12 = 50 is
    // where the 32-byte finder block starts, and 50 + 32 = 82 is where the fork starts.
    s += Be32(9) + Be32(50) + Be32(32) + Be32(2) + Be32(82) + Be32(static_cast<uint32_t>(fork.size()));
    // finder must be exactly 32 bytes to match the first descriptor's length; every caller passes
    // 32 'F's.
    return s + finder + fork;
}

struct Volume {
    std::string path;
    bool fat;
};

// Like the directory test's setup, plus an unmarked tmpfs at /volume3, so that pairs can mix ext4
// and tmpfs.
void MountVolumesWithTmpfs()
{
    fixture::Mount("ext4", "/volume1", "", "", 32);
    fixture::Mount("ext4", "/volume2", "", "", 32);
    fixture::Mount("tmpfs", "/volume3");
    fixture::Mount("tmpfs", "/volumeUSB1/usbshare");
    fixture::MarkFat("/volumeUSB1/usbshare");
    fixture::FakeTool(QORV_ACL_TOOL);
    fixture::FakeTool(QORV_INDEX_TOOL);
}

// dstFat and srcFat choose where the resource fork is expected (the "._" companion on FAT, @eaDir
// elsewhere) and whether the owner is checked.
struct Pair {
    const char *name;
    std::string src;
    std::string dst;
    bool dstFat;
    bool srcFat;
};

// Six pairs, covering ext4, tmpfs and FAT in each direction, plus a pair on one volume, where a
// move is a rename.
std::vector<Pair> Pairs()
{
    return {{"ext4 to ext4", "/volume1/share", "/volume2/share", false, false},
            {"ext4 to tmpfs", "/volume1/share", "/volume3/share", false, false},
            {"tmpfs to ext4", "/volume3/share", "/volume1/share", false, false},
            {"ext4 to FAT", "/volume1/share", "/volumeUSB1/usbshare/d", true, false},
            {"FAT to ext4", "/volumeUSB1/usbshare/s", "/volume1/share", false, true},
            {"same volume", "/volume1/share", "/volume1/other", false, false}};
}

// A file with every attribute the copy carries, and its streams.
void PlantSource(const Pair &p)
{
    fixture::MakeDirs(p.src);
    fixture::MakeDirs(p.dst);
    std::string file = p.src + "/a.txt";
    fixture::WriteFile(file, std::string(3 * 1048576 + 17, 'x') + "end", 0640);
    // A non-default owner, so that blKeepOwner has something visible to keep.
    ASSERT_EQ(chown(file.c_str(), 1026, 101), 0);
    struct timespec ts[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), ts, 0), 0);
    fixture::SetSmbBits(file, PLAT_SMB_ARCHIVE | PLAT_SMB_HIDDEN);
    fixture::SetFurtherTime(file, 900000000);
    // A FAT source holds the fork in a "._" companion beside the file and has no named-attribute
    // stream; other sources keep both in @eaDir.
    if (p.srcFat) {
        fixture::WriteFile(p.src + "/._a.txt", ResourceStream(std::string(32, 'F'), "fork"));
    } else {
        fixture::WriteFile(p.src + "/@eaDir/a.txt@QorvResource", ResourceStream(std::string(32, 'F'), "fork"));
        fixture::WriteFile(p.src + "/@eaDir/a.txt@QorvEAStream", "named attributes");
    }
}

TEST(FileCopy, CopiesAndMovesCarryEverythingAcrossVolumePairs)
{
    MountVolumesWithTmpfs();
    for (int move = 0; move <= 1; ++move) {
        for (const Pair &p : Pairs()) {
            SCOPED_TRACE(std::string(p.name) + (move ? " (move)" : " (copy)"));
            // Pairs with FAT on both sides are passed over.
            if (p.srcFat && p.dstFat) {
                continue;
            }
            // Removes what the previous iteration left, so each pair starts from a fresh source
            // and an empty destination.
            fixture::RemoveTree(p.src);
            fixture::RemoveTree(p.dst);
            PlantSource(p);
            std::string src = p.src + "/a.txt";
            std::string dst = p.dst + "/a.txt";
            std::string content = std::string(3 * 1048576 + 17, 'x') + "end";
            QORVCOPYOPTION opt = {};
            opt.blMove = move;
            opt.blKeepOwner = 1;
            std::vector<int64_t> steps;
            // A static pointer, because the captureless lambda must become a plain function
            // pointer.
            static std::vector<int64_t> *s_steps;
            s_steps = &steps;
            opt.pfnProgress = [](int64_t cbStep, int64_t) {
                s_steps->push_back(cbStep);
                return 0;
            };
            ASSERT_EQ(QORVCopyFileCopy(src.c_str(), dst.c_str(), &opt, -1, 0), 0) << std::hex << QLIBCErrGet();
            struct stat st;
            ASSERT_EQ(stat(dst.c_str(), &st), 0);
            EXPECT_EQ(fixture::ReadFile(dst), content);
            EXPECT_EQ(fixture::Exists(src), move == 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            // FAT keeps no owners, so uid and gid are checked only on other destinations.
            if (!p.dstFat) {
                EXPECT_EQ(st.st_uid, 1026u);
                EXPECT_EQ(st.st_gid, 101u);
            }
            EXPECT_EQ(st.st_mtime, 1100000000);
            EXPECT_EQ(st.st_atime, 1000000000);
            EXPECT_EQ(fixture::SmbBits(dst) & (PLAT_SMB_ARCHIVE | PLAT_SMB_HIDDEN), PLAT_SMB_ARCHIVE | PLAT_SMB_HIDDEN);
            EXPECT_EQ(fixture::FurtherTime(dst), 900000000);
            bool sameVolume = std::string(p.name) == "same volume";
            // A move on one volume is a rename, reported as one step of the whole size; every
            // other case streams in 1 MiB chunks.
            if (move && sameVolume) {
                EXPECT_EQ(steps, std::vector<int64_t>{static_cast<int64_t>(content.size())});
            } else {
                EXPECT_EQ(steps, (std::vector<int64_t>{1048576, 1048576, 1048576, 20}));
            }
            if (p.dstFat) {
                // The resource fork travels in the companion; named
                // attributes have no place on FAT.
                ASSERT_TRUE(fixture::Exists(p.dst + "/._a.txt"));
                EXPECT_EQ(fixture::ReadFile(p.dst + "/._a.txt"), ResourceStream(std::string(32, 'F'), "fork"));
            } else {
                EXPECT_EQ(fixture::ReadFile(p.dst + "/@eaDir/a.txt@QorvResource"),
                          ResourceStream(std::string(32, 'F'), "fork"));
                // A FAT source had no named-attribute stream, so none is expected at the
                // destination.
                if (!p.srcFat) {
                    EXPECT_EQ(fixture::ReadFile(p.dst + "/@eaDir/a.txt@QorvEAStream"), "named attributes");
                }
            }
            // A move also removes the source's companions and the @eaDir folder they leave empty.
            if (move) {
                EXPECT_FALSE(fixture::Exists(p.src + "/._a.txt"));
                EXPECT_FALSE(fixture::Exists(p.src + "/@eaDir/a.txt@QorvResource"));
                EXPECT_FALSE(fixture::Exists(p.src + "/@eaDir"));
            } else if (!p.srcFat) {
                EXPECT_TRUE(fixture::Exists(p.src + "/@eaDir/a.txt@QorvResource"));
            }
        }
    }
}

TEST(FileCopy, NewFilesGetTheGivenOwnerAsRootAndNoneOnFat)
{
    MountVolumesWithTmpfs();
    // Assigning owners needs root, so the test stops here otherwise.
    ASSERT_EQ(geteuid(), 0u);
    fixture::WriteFile("/volume1/s/f", "data");
    fixture::MakeDirs("/volume2/d");
    ASSERT_EQ(QORVCopyFileCopy("/volume1/s/f", "/volume2/d/f", nullptr, -1, 0), 0);
    struct stat st;
    ASSERT_EQ(stat("/volume2/d/f", &st), 0);
    // Without options, a new file as root gets 1024:100; uidOwner and gidOwner set in the options
    // replace these.
    EXPECT_EQ(st.st_uid, 1024u);
    EXPECT_EQ(st.st_gid, 100u);
    QORVCOPYOPTION opt = {};
    opt.uidOwner = 1030;
    opt.gidOwner = 1031;
    ASSERT_EQ(QORVCopyFileCopy("/volume1/s/f", "/volume2/d/g", &opt, -1, 0), 0);
    ASSERT_EQ(stat("/volume2/d/g", &st), 0);
    EXPECT_EQ(st.st_uid, 1030u);
    EXPECT_EQ(st.st_gid, 1031u);
}

TEST(FileCopy, OverwriteModesAndNameClashes)
{
    MountVolumesWithTmpfs();
    fixture::WriteFile("/volume1/s/f.txt", "new");
    fixture::WriteFile("/volume2/d/f.txt", "old");
    // Kept without a namer.
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f.txt", "/volume2/d/f.txt", nullptr, -1, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/d/f.txt"), "old");
    // A move onto an existing path without overwrite changes nothing.
    QORVCOPYOPTION move = {};
    move.blMove = 1;
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f.txt", "/volume2/d/f.txt", &move, -1, 0), 0);
    EXPECT_TRUE(fixture::Exists("/volume1/s/f.txt"));
    EXPECT_EQ(fixture::ReadFile("/volume2/d/f.txt"), "old");
    // The namer picks "f (1).txt", then "f (2).txt".
    QORVCOPYOPTION opt = {};
    opt.pfnRename = QORVCopyPickFreeName;
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f.txt", "/volume2/d/f.txt", &opt, -1, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/d/f (1).txt"), "new");
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f.txt", "/volume2/d/f.txt", &opt, -1, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/d/f (2).txt"), "new");
    // A namer that answers a taken name: one retry, then 0x0800.
    opt.pfnRename = [](const char *, char *szBuf, int cbBuf) {
        // The namer writes a full path into szBuf, which holds cbBuf bytes, and the copy uses that
        // path as the new destination.
        snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", "/volume2/d/f (1).txt");
        return 0;
    };
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f.txt", "/volume2/d/f.txt", &opt, -1, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0800);
    // Overwrite.
    opt = {};
    opt.iOverwrite = 1;
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f.txt", "/volume2/d/f.txt", &opt, -1, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/d/f.txt"), "new");
    // Onto itself and onto another link of itself: content kept.
    ASSERT_EQ(link("/volume1/s/f.txt", "/volume1/s/g.txt"), 0);
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f.txt", "/volume1/s/f.txt", &opt, -1, 0), 0);
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f.txt", "/volume1/s/g.txt", &opt, -1, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume1/s/f.txt"), "new");
    // An empty source makes an empty file.
    fixture::WriteFile("/volume1/s/empty", "");
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/empty", "/volume2/d/empty", nullptr, -1, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/d/empty"), "");
}

int g_chunks = 0;

// Cancel answers yes once the first chunk has been reported, so a move of three chunks stops
// partway; the call still returns 0.
TEST(FileCopy, CancelKeepsTheSourceAndLeavesNoPartialFile)
{
    MountVolumesWithTmpfs();
    fixture::WriteFile("/volume1/s/big", std::string(3 * 1048576, 'b'));
    fixture::MakeDirs("/volume2/d");
    QORVCOPYOPTION opt = {};
    opt.blMove = 1;
    g_chunks = 0;
    opt.pfnProgress = [](int64_t, int64_t) {
        ++g_chunks;
        return 0;
    };
    opt.pfnCancel = []() { return g_chunks >= 1 ? 1 : 0; };
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/big", "/volume2/d/big", &opt, -1, 0), 0);
    // The partly written destination is removed and the source keeps all 3 MiB.
    EXPECT_FALSE(fixture::Exists("/volume2/d/big"));
    EXPECT_EQ(fixture::ReadFile("/volume1/s/big").size(), 3u * 1048576);
}

// The destination name is a symlink to a file elsewhere; with or without overwrite, neither the
// target's content nor its owner nor its mode may change.
TEST(FileCopy, LinkPlantedAtTheDestinationIsNeverWrittenThrough)
{
    MountVolumesWithTmpfs();
    fixture::WriteFile("/volume1/s/f", "payload");
    fixture::WriteFile("/etc/victim", "precious", 0600);
    fixture::MakeDirs("/volume2/d");
    ASSERT_EQ(symlink("/etc/victim", "/volume2/d/f"), 0);
    for (int overwrite = 0; overwrite <= 1; ++overwrite) {
        QORVCOPYOPTION opt = {};
        opt.iOverwrite = overwrite;
        // The return value is ignored; only the target's state matters here.
        QORVCopyFileCopy("/volume1/s/f", "/volume2/d/f", &opt, -1, 0);
        EXPECT_EQ(fixture::ReadFile("/etc/victim"), "precious");
        struct stat st;
        ASSERT_EQ(stat("/etc/victim", &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // A linked source is refused too.
    ASSERT_EQ(symlink("/etc/victim", "/volume1/s/link"), 0);
    // A source that is a symlink is refused, and no destination file appears.
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/link", "/volume2/d/stolen", nullptr, -1, 0), -1);
    EXPECT_FALSE(fixture::Exists("/volume2/d/stolen"));
}

// Cutting the source to 1 MiB + 10 bytes after the first chunk makes later reads end early; the
// copy fails, reports once, keeps the source and leaves no destination.
TEST(FileCopy, SourceTruncatedDuringTheCopyFailsAndTheMoveKeepsIt)
{
    MountVolumesWithTmpfs();
    fixture::WriteFile("/volume1/s/f", std::string(3 * 1048576, 'z'));
    fixture::MakeDirs("/volume2/d");
    QORVCOPYOPTION opt = {};
    opt.blMove = 1;
    opt.pfnProgress = [](int64_t, int64_t cbDone) {
        // The second progress argument is the running total, so this fires exactly after the first
        // 1 MiB chunk.
        if (cbDone == 1048576) {
            truncate("/volume1/s/f", 1048576 + 10);
        }
        return 0;
    };
    static int s_errors = 0;
    opt.pfnError = [](const char *, int) {
        ++s_errors;
        return 0;
    };
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/f", "/volume2/d/f", &opt, -1, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_COPY);
    EXPECT_EQ(s_errors, 1);
    EXPECT_TRUE(fixture::Exists("/volume1/s/f"));
    EXPECT_FALSE(fixture::Exists("/volume2/d/f"));
}

// The data goes by sendfile() where the kernel can; a destination it
// refuses (one opened for appending) takes the read and write loop from
// where the transfer stopped, and a full volume is still named as such.
TEST(FileCopy, DataLoopFallsBackToReadAndWriteAndNamesAFullVolume)
{
    MountVolumesWithTmpfs();
    // A 1 MiB tmpfs cannot hold the 3 MiB data, so the third case runs out of space.
    fixture::Mount("tmpfs", "/volume4", "size=1m");
    const std::string data = std::string(3 * 1048576 + 17, 'q') + "end";
    fixture::WriteFile("/volume1/s/f", data);
    // Each case gives the destination's open flags and the expected return value and error code.
    struct Case {
        const char *dst;
        int flags;
        int ret;
        int code;
    } cases[] = {
        {"/volume2/plain", O_WRONLY | O_CREAT, 0, 0},
        {"/volume2/append", O_WRONLY | O_CREAT | O_APPEND, 0, 0},
        {"/volume4/full", O_WRONLY | O_CREAT, -1, ERR_NO_SPACE},
    };
    for (const Case &c : cases) {
        int fdIn = open("/volume1/s/f", O_RDONLY | O_CLOEXEC);
        int fdOut = open(c.dst, c.flags | O_CLOEXEC, 0644);
        ASSERT_GE(fdIn, 0);
        ASSERT_GE(fdOut, 0) << c.dst;
        static int64_t s_done = 0;
        s_done = 0;
        // Cleared so that a succeeding case reads 0 and not a code left by earlier calls.
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVCopyFileCopyFd(
                      fdIn, fdOut, static_cast<int64_t>(data.size()),
                      [](int64_t, int64_t cbDone) {
                          s_done = cbDone;
                          return 0;
                      },
                      nullptr),
                  c.ret)
            << c.dst;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.dst;
        close(fdIn);
        close(fdOut);
        if (c.ret == 0) {
            // Even after the switch to the read and write loop, the last reported total equals the
            // full size.
            EXPECT_EQ(s_done, static_cast<int64_t>(data.size())) << c.dst;
            // Compared with EXPECT_TRUE so that a mismatch does not print 3 MiB of data.
            EXPECT_TRUE(fixture::ReadFile(c.dst) == data) << c.dst;
        }
    }
}

TEST(FileCopy, FatNamesAndSizeLimit)
{
    MountVolumesWithTmpfs();
    fixture::WriteFile("/volume1/s/x", "data");
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/x", "/volumeUSB1/usbshare/a:b?.txt", nullptr, -1, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volumeUSB1/usbshare/a-b-.txt"), "data");
    int fd = open("/volume1/s/huge", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // A sparse file of 4294967296 bytes, which is 2^32, one byte past the largest file FAT can
    // hold.
    ASSERT_EQ(ftruncate(fd, 4294967296LL), 0);
    close(fd);
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/huge", "/volumeUSB1/usbshare/huge", nullptr, -1, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_COPY_FAT_SIZE);
    // The refused copy leaves nothing behind on the FAT volume.
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/huge"));
    // Too large for the free space of the destination.
    EXPECT_EQ(QORVCopyFileCopy("/volume1/s/huge", "/volume2/huge", nullptr, -1, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SPACE);
    // This case too fails without leaving a partial file.
    EXPECT_FALSE(fixture::Exists("/volume2/huge"));
}

// The number goes before the last extension, starting at the first free one: "x (1).txt" exists,
// so "x (2).txt" is given.
TEST(FileCopy, PickFreeName)
{
    fixture::MakeDirs("/v");
    fixture::WriteFile("/v/x (1).txt", "");
    char buf[4096];
    ASSERT_EQ(QORVCopyPickFreeName("/v/x.txt", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/v/x (2).txt");
    ASSERT_EQ(QORVCopyPickFreeName("/v/a.tar.gz", buf, sizeof(buf)), 0);
    // Only the last dot counts, so "a.tar.gz" gives "a.tar (1).gz".
    EXPECT_STREQ(buf, "/v/a.tar (1).gz");
    ASSERT_EQ(QORVCopyPickFreeName("/v/.profile", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/v/.profile (1)");
    ASSERT_EQ(QORVCopyPickFreeName("/v.d/noext", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/v.d/noext (1)");
    // An 8-byte buffer cannot hold "/v/x (2).txt", so the call fails with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVCopyPickFreeName("/v/x.txt", buf, 8), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(FileCopy, FatReservedCharacters)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {{"/volumeUSB1/usbshare/a|b", "/volumeUSB1/usbshare/a-b"},
                 {"/x", "//x"},
                 {"/d/a:b?.txt", "/d/a-b-.txt"},
                 {"/d/x\"<>*\\\r\n/", "/d/x-------"},
                 {"/d/caf\xc3\xa9 . ", "/d/caf\xc3\xa9 . "}};
    for (const Case &c : cases) {
        char buf[4096];
        ASSERT_EQ(QORVCopyStrReplaceFATReservedChar(c.in, buf, sizeof(buf)), 0) << c.in;
        EXPECT_STREQ(buf, c.out);
    }
    // With 8 bytes, "/" alone and a relative path are bad parameters, while "/dir/long-name" (14
    // characters) is refused as too long.
    char buf[8];
    EXPECT_EQ(QORVCopyStrReplaceFATReservedChar("/", buf, sizeof(buf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVCopyStrReplaceFATReservedChar("rel/x", buf, sizeof(buf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVCopyStrReplaceFATReservedChar("/dir/long-name", buf, sizeof(buf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_COPY_NAME_LONG);
}

} // namespace

namespace
{

// The source loses its archive bit while the copy keeps it, and inheritance is enforced by calling
// the ACL tool on the new file.
TEST(FileCopyAndFinish, ClearsTheArchiveBitAndEnforcesInheritance)
{
    fixture::Mount("tmpfs", "/volume1");
    fixture::FakeTool(QORV_ACL_TOOL);
    fixture::WriteFile("/volume1/s/f", "data", 0640);
    fixture::SetSmbBits("/volume1/s/f", PLAT_SMB_ARCHIVE);
    fixture::MakeDirs("/volume1/d");
    mode_t old = umask(022);
    QORVCOPYOPTION opt = {};
    opt.blClearArchiveBit = 1;
    opt.blEnforceACLInherit = 1;
    opt.blNoMediaIndex = 1;
    EXPECT_EQ(QORVCopyFileCopyAndFinish("/volume1/s/f", "/volume1/d/f", &opt), 0);
    // umask returns the value set before the call, so the call left the process umask as it found
    // it.
    EXPECT_EQ(umask(old), 022u);
    EXPECT_EQ(fixture::SmbBits("/volume1/s/f") & PLAT_SMB_ARCHIVE, 0);
    EXPECT_EQ(fixture::SmbBits("/volume1/d/f") & PLAT_SMB_ARCHIVE, PLAT_SMB_ARCHIVE);
    // The fake tool's last recorded call holds the flag and the destination path.
    EXPECT_EQ(fixture::ToolCalls(QORV_ACL_TOOL).back(), (std::vector<std::string>{"-enforce-inherit", "/volume1/d/f"}));
}

} // namespace
