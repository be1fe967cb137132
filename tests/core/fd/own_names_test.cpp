// The opens of names in folders others can write: what each accepts, what
// it replaces and what it refuses, checked on the descriptor after the open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "fixture.h"
#include "fixture_plant.h"
#include "qlib_fd.h"

namespace
{

// One fixed path in the world-writable /tmp, shared by the FdOpenOwn tests; each test resets it
// before use.
constexpr const char *kName = "/tmp/own.file";

// Reads from the current offset until read returns 0 at end of file or -1 on an error.
std::string ReadFd(int fd)
{
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof(buf))) > 0;) {
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

TEST(FdOpenOwn, KeepsRootsOwnFileAndEmptiesItOnlyWhenAsked)
{
    // Written by the test process itself, which is root as the uid checks below show, so the file
    // counts as root's own and is kept.
    fixture::WriteFile(kName, "kept\n", 0640);
    // FdGuard closes its descriptor when it leaves scope; Close lets the next open start without
    // this one still open.
    FdGuard fd(QLIBCFdOpenOwn(kName, O_RDWR | O_CREAT, 0600));
    ASSERT_GE(fd.fd, 0);
    EXPECT_EQ(ReadFd(fd.fd), "kept\n");
    EXPECT_EQ(fcntl(fd.fd, F_GETFL) & O_NONBLOCK, 0) << "the caller did not ask for a non-blocking descriptor";
    // Close-on-exec is set even though the flags passed did not ask for O_CLOEXEC.
    EXPECT_NE(fcntl(fd.fd, F_GETFD) & FD_CLOEXEC, 0);
    fd.Close();

    // O_TRUNC on a kept file empties it, but the file keeps its 0640 mode instead of taking the
    // 0600 given here.
    FdGuard fdTrunc(QLIBCFdOpenOwn(kName, O_WRONLY | O_CREAT | O_TRUNC, 0600));
    ASSERT_GE(fdTrunc.fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fdTrunc.fd, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a kept file keeps its mode";
}

// Every plant is refused without O_CREAT and left as it stands; with it the
// name becomes a new file of root's, and a root file a hard link reached
// is neither emptied nor changed.
TEST(FdOpenOwn, RefusesOrReplacesEveryPlant)
{
    struct Expect {
        fixture::Plant plant;
        int err;
    };
    // Each plant is paired with the errno of its refusal: any symlink gives ELOOP, a hard link
    // EMLINK, and a file or folder of the user's EPERM.
    const Expect table[] = {{fixture::Plant::kLinkToRootFile, ELOOP},
                            {fixture::Plant::kDanglingLink, ELOOP},
                            {fixture::Plant::kHardLink, EMLINK},
                            {fixture::Plant::kUserFile, EPERM},
                            {fixture::Plant::kUserFolder, EPERM}};
    for (const Expect &e : table) {
        SCOPED_TRACE(fixture::PlantName(e.plant));
        // Each case starts from a cleared name and a fresh root file for the links to aim at.
        fixture::RemoveTree(kName);
        fixture::RootFile target = fixture::MakeRootFile("/tmp/.qorv.root-only");
        fixture::PlantAt(e.plant, kName, target);
        struct stat before;
        // lstat takes the plant's own inode, not the inode of whatever a link points to.
        ASSERT_EQ(lstat(kName, &before), 0);

        // errno is cleared so the check after the call sees only what this refusal set.
        errno = 0;
        EXPECT_EQ(QLIBCFdOpenOwn(kName, O_RDWR | O_TRUNC, 0600), -1);
        EXPECT_EQ(errno, e.err);
        struct stat after;
        ASSERT_EQ(lstat(kName, &after), 0) << "a refusal without O_CREAT removed the name";
        EXPECT_EQ(after.st_ino, before.st_ino);

        // With O_CREAT the same plant is replaced: the result must be a regular root file with one
        // link and the requested mode.
        FdGuard fd(QLIBCFdOpenOwn(kName, O_RDWR | O_CREAT | O_TRUNC, 0600));
        ASSERT_GE(fd.fd, 0) << strerror(errno);
        ASSERT_EQ(write(fd.fd, "new\n", 4), 4);
        struct stat st;
        ASSERT_EQ(fstat(fd.fd, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // RootFileChange is expected to report nothing, meaning the root file a link pointed at
        // was neither emptied nor altered.
        EXPECT_EQ(fixture::RootFileChange(target), "");
        // Nothing was created at the place the dangling link named.
        EXPECT_FALSE(fixture::Exists(fixture::kDanglingTarget));
    }
}

TEST(FdOpenOwn, AFolderThatHoldsSomethingIsNotEmptiedButRefused)
{
    fixture::RemoveTree(kName);
    // The lambda returns 0 only when both the folder and the symlink inside it were made.
    ASSERT_EQ(fixture::AsLocalUser(
                  [] { return mkdir(kName, 0755) == 0 && symlink("/etc/passwd", "/tmp/own.file/x") == 0 ? 0 : 1; }),
              0);
    // Even with O_CREAT a non-empty folder is refused with ENOTEMPTY instead of being removed
    // together with its contents.
    EXPECT_EQ(QLIBCFdOpenOwn(kName, O_RDWR | O_CREAT, 0600), -1);
    EXPECT_EQ(errno, ENOTEMPTY);
    EXPECT_TRUE(fixture::Exists("/tmp/own.file/x")) << "what the user keeps in its folder stays";
}

TEST(FdOpenOwn, NothingThereWithoutCreateIsENOENT)
{
    fixture::RemoveTree(kName);
    // Without O_CREAT a missing name fails with ENOENT, and nothing is created.
    EXPECT_EQ(QLIBCFdOpenOwn(kName, O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fixture::Exists(kName));
}

constexpr const char *kDir = "/tmp/own.dir";

TEST(FdDirMakeOwn, MakesTheFolderWithItsModeWhateverTheUmask)
{
    fixture::RemoveTree(kDir);
    // Under a umask of 077 a plain mkdir with 0755 would give 0700; the folder must still come out
    // as 0755.
    mode_t old = umask(077);
    EXPECT_EQ(QLIBCFdDirMakeOwn(kDir, 0755), 0);
    // Restores the old mask before any assertion can return early.
    umask(old);
    struct stat st;
    ASSERT_EQ(lstat(kDir, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_uid, 0u);
}

// A link, a file, an empty folder of the user's or a folder of root's that
// others may write: each is made the caller's own, shut to others; what a
// link named is untouched.
TEST(FdDirMakeOwn, ReplacesWhatIsNotRootsOwnAndShutsAnOpenFolder)
{
    struct Case {
        const char *what;
        std::function<void()> plant;
    };
    // The plants run inside the loop after the name is cleared; an ASSERT that fails inside a
    // lambda returns only from that lambda.
    const Case table[] = {
        {"a link to a root folder",
         [] { ASSERT_EQ(fixture::AsLocalUser([] { return symlink("/etc", kDir) == 0 ? 0 : 1; }), 0); }},
        {"a dangling link",
         [] {
             ASSERT_EQ(fixture::AsLocalUser([] { return symlink(fixture::kDanglingTarget, kDir) == 0 ? 0 : 1; }), 0);
         }},
        {"a file of the user's", [] { fixture::PlantAt(fixture::Plant::kUserFile, kDir, {}); }},
        {"an empty folder of the user's", [] { fixture::PlantAt(fixture::Plant::kUserFolder, kDir, {}); }},
        {"a folder of root's others may write",
         [] {
             ASSERT_EQ(mkdir(kDir, 0777), 0);
             // mkdir alone would be cut by the umask, so chmod sets 01777, sticky and writable by
             // everyone.
             ASSERT_EQ(chmod(kDir, 01777), 0);
         }},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        fixture::RemoveTree(kDir);
        struct stat etcBefore;
        // Keeps /etc's mode from before the call, so a link to it can be shown not to have had its
        // target's mode changed.
        ASSERT_EQ(stat("/etc", &etcBefore), 0);
        c.plant();
        EXPECT_EQ(QLIBCFdDirMakeOwn(kDir, 0755), 0) << strerror(errno);
        struct stat st;
        ASSERT_EQ(lstat(kDir, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        // Group and other write bits must be off, which is what shuts the folder that was open to
        // others.
        EXPECT_EQ(st.st_mode & 022, 0u);
        struct stat etcAfter;
        ASSERT_EQ(stat("/etc", &etcAfter), 0);
        EXPECT_EQ(etcAfter.st_mode, etcBefore.st_mode);
        EXPECT_FALSE(fixture::Exists(fixture::kDanglingTarget));
    }
}

TEST(FdDirMakeOwn, AUsersFolderThatHoldsSomethingIsRefused)
{
    fixture::RemoveTree(kDir);
    ASSERT_EQ(fixture::AsLocalUser(
                  [] { return mkdir(kDir, 0777) == 0 && symlink("/etc/passwd", "/tmp/own.dir/lock_pw") == 0 ? 0 : 1; }),
              0);
    // A user's folder that holds something is refused with ENOTEMPTY instead of being emptied.
    EXPECT_EQ(QLIBCFdDirMakeOwn(kDir, 0755), -1);
    EXPECT_EQ(errno, ENOTEMPTY);
}

TEST(FdMakePrivate, ShutsAnOldOpenFileAndFollowsNoLink)
{
    fixture::WriteFile("/tmp/secret.conf", "pass=x\n", 0644);
    // An existing file readable by everyone at 0644 is narrowed to 0600.
    EXPECT_EQ(QLIBCFdMakePrivate("/tmp/secret.conf", 0600), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/secret.conf", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    EXPECT_EQ(QLIBCFdMakePrivate("/tmp/no.such.conf", 0600), 0) << "nothing to shut yet";
    EXPECT_FALSE(fixture::Exists("/tmp/no.such.conf"));

    fixture::RootFile target = fixture::MakeRootFile("/tmp/.qorv.root-only", 0644);
    ASSERT_EQ(symlink(target.path.c_str(), "/tmp/link.conf"), 0);
    // A symlink at the name fails with ELOOP, and the root file it points to is left unchanged.
    EXPECT_EQ(QLIBCFdMakePrivate("/tmp/link.conf", 0600), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(fixture::RootFileChange(target), "");
}

} // namespace

namespace
{

// In a share the owner does not count, the links do: a user's own file is
// kept, a link or hard link is not, and the name is taken in the folder
// opened once.
TEST(FdOpenOneLinkAt, KeepsAUsersFileButNoLinkNorHardLink)
{
    fixture::RemoveTree("/tmp/share");
    fixture::MakeDirs("/tmp/share");
    // The share belongs to the local user, who can therefore place names in it.
    ASSERT_EQ(chown("/tmp/share", fixture::kLocalUser, fixture::kLocalGroup), 0);
    // The folder is opened once, and every name below is looked up relative to this descriptor.
    FdGuard dir(open("/tmp/share", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(dir.fd, 0);
    fixture::RootFile target = fixture::MakeRootFile("/tmp/share/.qorv.root-only");

    fixture::PlantAt(fixture::Plant::kUserFile, "/tmp/share/f", target);
    FdGuard kept(QLIBCFdOpenOneLinkAt(dir.fd, "f", O_RDONLY, 0));
    ASSERT_GE(kept.fd, 0) << strerror(errno);
    // The user's file is opened as it stands and reads back the bytes the plant wrote.
    EXPECT_EQ(ReadFd(kept.fd), fixture::kUserBytes);

    fixture::PlantAt(fixture::Plant::kHardLink, "/tmp/share/h", target);
    // A second link to the root file is refused with EMLINK.
    EXPECT_EQ(QLIBCFdOpenOneLinkAt(dir.fd, "h", O_RDWR, 0), -1);
    EXPECT_EQ(errno, EMLINK);
    fixture::PlantAt(fixture::Plant::kLinkToRootFile, "/tmp/share/l", target);
    // With O_CREAT a symlink to the root file is replaced by a new empty file with one link,
    // instead of being followed.
    FdGuard made(QLIBCFdOpenOneLinkAt(dir.fd, "l", O_WRONLY | O_CREAT | O_TRUNC, 0644));
    ASSERT_GE(made.fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(made.fd, &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(fixture::RootFileChange(target), "");
}

} // namespace
