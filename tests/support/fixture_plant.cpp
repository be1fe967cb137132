// Plants made as the local user, and the table runner that holds root's
// writers to what such plants must not reach.
#include "fixture_plant.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "fixture.h"

namespace fixture
{

namespace
{

// Groups are dropped before the uid, because once the uid is not 0 the process may no longer
// change its groups. The setres calls set real, effective and saved ids alike, so the child cannot
// regain root.
bool DropToLocalUser()
{
    return setgroups(0, nullptr) == 0 && setresgid(kLocalGroup, kLocalGroup, kLocalGroup) == 0 &&
           setresuid(kLocalUser, kLocalUser, kLocalUser) == 0;
}

std::string ErrnoText(const std::string &what)
{
    return what + ": " + strerror(errno);
}

} // namespace

int AsLocalUser(const std::function<int()> &fn)
{
    // Flushing stdio first keeps output buffered in the parent from being written a second time by
    // the child.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(ErrnoText("fork"));
    }
    if (pid == 0) {
        // _exit skips the parent's atexit handlers and buffers; 125 reports a failed drop, so fn
        // never runs as root.
        _exit(DropToLocalUser() ? fn() : 125);
    }
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> ReadAsLocalUser(const std::string &path)
{
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error(ErrnoText("pipe"));
    }
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!DropToLocalUser()) {
            _exit(125);
        }
        // O_NONBLOCK keeps the open from hanging on a FIFO planted at the name. Any open failure,
        // a refused permission included, exits with 1, which the parent reports as nothing
        // readable.
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            _exit(1);
        }
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof(buf))) > 0;) {
            if (write(fds[1], buf, static_cast<size_t>(n)) != n) {
                _exit(2);
            }
        }
        _exit(0);
    }
    // The parent closes its write end first, so the read loop sees end of file once the child
    // exits instead of waiting on its own descriptor.
    close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) {
        text.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // What was read is dropped unless the child ended with 0, so a partial copy counts as
    // unreadable.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

const std::vector<Plant> &AllPlants()
{
    static const std::vector<Plant> plants = {Plant::kLinkToRootFile, Plant::kDanglingLink, Plant::kHardLink,
                                              Plant::kUserFile, Plant::kUserFolder};
    return plants;
}

const char *PlantName(Plant plant)
{
    switch (plant) {
    case Plant::kLinkToRootFile:
        return "a link to a root file";
    case Plant::kDanglingLink:
        return "a dangling link";
    case Plant::kHardLink:
        return "a hard link to a root file";
    case Plant::kUserFile:
        return "a file of the user's";
    case Plant::kUserFolder:
        return "a folder of the user's";
    }
    return "?";
}

RootFile MakeRootFile(const std::string &path, mode_t mode)
{
    // The bytes name the path, so each root file's content is its own and a leak shows which file
    // it came from.
    RootFile file{path, "root's own bytes of " + path + ", never to be read or changed by a local user\n", mode};
    unlink(path.c_str());
    WriteFile(path, file.bytes, mode);
    // Owner and mode are set after writing, so the file is root:root with exactly mode.
    if (chown(path.c_str(), 0, 0) != 0 || chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error(ErrnoText("root file " + path));
    }
    return file;
}

std::string RootFileChange(const RootFile &file)
{
    struct stat st;
    if (lstat(file.path.c_str(), &st) != 0) {
        return file.path + " is gone";
    }
    std::string change;
    if (!S_ISREG(st.st_mode)) {
        change += file.path + " is no longer a regular file; ";
    }
    // Only the permission and special bits count, e.g. a file at 0644 instead of 0600 adds "mode
    // 0644, not 0600; ".
    if ((st.st_mode & 07777) != file.mode) {
        char text[64];
        snprintf(text, sizeof(text), "mode %04o, not %04o; ", st.st_mode & 07777, file.mode);
        change += file.path + " has " + text;
    }
    if (st.st_uid != 0 || st.st_gid != 0) {
        change += file.path + " changed owner to " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + "; ";
    }
    // lstat does not follow links, so a link standing at the path is reported above and never read
    // through.
    if (S_ISREG(st.st_mode) && ReadFile(file.path) != file.bytes) {
        change += file.path + " changed its bytes; ";
    }
    return change;
}

std::string RootFolderChange(const std::string &path, mode_t mode)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return path + " is missing";
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 07777) != mode) {
        char text[160];
        // The message prints the whole st_mode with its type bits, e.g. a folder at 0755 shows
        // 040755.
        snprintf(text, sizeof(text), " is no folder of root's with mode %04o (mode %06o, owner %u)", mode, st.st_mode,
                 static_cast<unsigned>(st.st_uid));
        return path + text;
    }
    return "";
}

std::string ModeChange(const std::string &path, mode_t mode, uid_t uid, gid_t gid)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return path + " is missing";
    }
    if ((st.st_mode & 07777) == mode && st.st_uid == uid && st.st_gid == gid) {
        return "";
    }
    char text[160];
    snprintf(text, sizeof(text), " has mode %04o and owner %u:%u, not %04o and %u:%u", st.st_mode & 07777,
             static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid), mode, static_cast<unsigned>(uid),
             static_cast<unsigned>(gid));
    return path + text;
}

void PlantAt(Plant plant, const std::string &name, const RootFile &target)
{
    // The switch runs in the child as the local user and returns the child's exit code; 3 is kept
    // for a hard link the kernel refused with EPERM.
    int code = AsLocalUser([&]() -> int {
        switch (plant) {
        case Plant::kLinkToRootFile:
            return symlink(target.path.c_str(), name.c_str()) == 0 ? 0 : 1;
        case Plant::kDanglingLink:
            return symlink(kDanglingTarget, name.c_str()) == 0 ? 0 : 1;
        case Plant::kHardLink:
            if (link(target.path.c_str(), name.c_str()) == 0) {
                return 0;
            }
            return errno == EPERM ? 3 : 1;
        case Plant::kUserFile: {
            // O_EXCL fails on any name already there, a dangling link included, so the plant never
            // writes through another name; fchmod gives 0644 whatever the umask.
            int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                return 1;
            }
            bool ok = write(fd, kUserBytes, strlen(kUserBytes)) == static_cast<ssize_t>(strlen(kUserBytes)) &&
                      fchmod(fd, 0644) == 0;
            close(fd);
            return ok ? 0 : 1;
        }
        case Plant::kUserFolder:
            return mkdir(name.c_str(), 0755) == 0 ? 0 : 1;
        }
        return 1;
    });
    if (code == 3) {
        // The kernel protects hard links from the user; root makes it, as
        // the user could where it does not.
        code = link(target.path.c_str(), name.c_str()) == 0 ? 0 : 1;
    }
    if (code != 0) {
        throw std::runtime_error("cannot plant " + std::string(PlantName(plant)) + " at " + name + " as user " +
                                 std::to_string(kLocalUser) + " (code " + std::to_string(code) + ")");
    }
}

void RunPlantCase(const PlantCase &c)
{
    for (Plant plant : c.plants) {
        SCOPED_TRACE(c.writer + " with " + PlantName(plant) + " at " + c.name);
        // Each plant starts at a clean name with the dangling target removed, so the checks see
        // only what this round made.
        RemoveTree(c.name);
        unlink(kDanglingTarget);
        if (c.setUp) {
            c.setUp();
        }
        // A hard link cannot cross file systems: the root file lies beside
        // the name unless the case names one.
        RootFile target =
            MakeRootFile(c.rootFile.empty() ? c.name.substr(0, c.name.rfind('/')) + "/.qorv.root-only" : c.rootFile);
        PlantAt(plant, c.name, target);
        // The syslog line count before the call is the baseline for the check that a failure logs.
        size_t nLinesBefore = SyslogLines().size();

        bool succeeded = c.call();

        EXPECT_EQ(RootFileChange(target), "");
        EXPECT_FALSE(Exists(kDanglingTarget)) << kDanglingTarget << " was created through the planted link";
        // The user's read after the call catches root's bytes reachable at the name, e.g. through
        // a link left standing; a name the user cannot read passes.
        std::optional<std::string> seen = ReadAsLocalUser(c.name);
        if (seen) {
            EXPECT_EQ(seen->find(target.bytes), std::string::npos) << "the user reads root's bytes at " << c.name;
        }
        struct stat st;
        // A single link rules out a hard link shared with the root file. The check runs only when
        // something stands at the name, so a writer that removed it passes.
        if (succeeded && c.leavesRootFile && lstat(c.name.c_str(), &st) == 0) {
            EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1)
                << c.name << " is not a fresh file of root's after the call succeeded (mode " << std::oct << st.st_mode
                << std::dec << ", owner " << st.st_uid << ", " << st.st_nlink << " links)";
        }
        if (!succeeded) {
            EXPECT_GT(SyslogLines().size(), nLinesBefore) << c.writer << " failed without a log line";
        }
        if (c.check) {
            EXPECT_EQ(c.check(plant, succeeded), "");
        }
    }
}

} // namespace fixture
