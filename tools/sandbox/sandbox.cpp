// sandbox: runs one command inside a throw-away appliance view of this
// machine, so the system's real absolute paths ("/etc/qorvinfo.conf",
// "/dev/mtd0", "/proc/sys/kernel/qorv_*") can be written without touching
// the host.
//
// The view: private mount, pid, IPC, UTS and network namespaces; every real
// file system of the host seen through a copy-on-write overlay whose upper
// layer is a tmpfs that vanishes with the namespace; private tmpfs on /tmp,
// /run, /sys and /dev (only null, zero, full, random, urandom, tty and the
// loop devices from the host); a fresh /proc whose /proc/sys is read-only
// but for a tmpfs on /proc/sys/kernel; a loopback and a veth "eth0".
//
// The project's own trees (its checkout and build tree, listed next to this
// program as "<program>.trees") stay visible at their own paths even when
// they lie under one of the private folders, a checkout under /tmp say:
// each is laid over the private folder through an overlay of its own, so
// the command reads and runs them while writes stay in the namespace.
//
// Its first process (pid 1 of the namespace) reaps orphans and listens on
// /dev/log, writing each syslog message as one line to /run/sandbox/syslog.
// The command's exit status is the sandbox's; everything else in the
// namespace dies with it.
//
// Usage: sandbox [--echo-syslog] [--] command [argument...]
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/sendfile.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr const char *kStage = "/tmp/.sandbox-stage";
constexpr const char *kSyslogFile = "/run/sandbox/syslog";

bool gEchoSyslog = false;
bool gUserNs = false;

[[noreturn]] void Die(const char *fmt, ...)
{
    // The cause is the errno of the failed call, not whatever writing the
    // message may leave in it.
    int err = errno;
    va_list ap;
    va_start(ap, fmt);
    (void)fputs("sandbox: ", stderr);
    (void)vfprintf(stderr, fmt, ap);
    va_end(ap);
    if (err) {
        (void)fprintf(stderr, ": %s", strerror(err));
    }
    (void)fputc('\n', stderr);
    _exit(125);
}

void MustMount(const char *src, const char *dst, const char *type, unsigned long flags, const char *data)
{
    if (mount(src, dst, type, flags, data) != 0) {
        Die("cannot mount %s on %s (%s)", src ? src : "-", dst, type ? type : "bind");
    }
}

void MkdirAll(const std::string &path, mode_t mode)
{
    for (size_t pos = 1;; ++pos) {
        pos = path.find('/', pos);
        std::string part = path.substr(0, pos);
        if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            Die("cannot create %s", part.c_str());
        }
        if (pos == std::string::npos) {
            break;
        }
    }
    errno = 0;
}

bool WriteFile(const std::string &path, const std::string &text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

// Every sandbox copies the stand-ins, megabytes of them, so the kernel moves
// the bytes rather than a stream.
bool CopyFile(const std::string &src, const std::string &dst, mode_t mode)
{
    int fdIn = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (fdIn < 0) {
        return false;
    }
    unlink(dst.c_str());
    int fdOut = open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fdOut < 0) {
        close(fdIn);
        return false;
    }
    bool ok = true;
    for (;;) {
        ssize_t cb = sendfile(fdOut, fdIn, nullptr, 1 << 30);
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb <= 0) {
            ok = cb == 0;
            break;
        }
    }
    close(fdIn);
    if (close(fdOut) != 0 || !ok) {
        return false;
    }
    return chmod(dst.c_str(), mode) == 0;
}

// Undoes the octal escapes of a /proc/self/mountinfo path field.
std::string Unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool UnderPseudoTree(const std::string &path)
{
    for (const char *top : {"/proc", "/sys", "/dev", "/run", "/tmp"}) {
        size_t n = strlen(top);
        if (path.compare(0, n, top) == 0 && (path.size() == n || path[n] == '/')) {
            return true;
        }
    }
    return false;
}

bool PseudoFsType(const std::string &type)
{
    for (const char *t : {"proc",      "sysfs",   "devtmpfs",    "devpts",   "cgroup", "cgroup2",   "mqueue",
                          "debugfs",   "tracefs", "securityfs",  "pstore",   "bpf",    "configfs",  "fusectl",
                          "hugetlbfs", "autofs",  "binfmt_misc", "efivarfs", "nsfs",   "rpc_pipefs"}) {
        if (type == t) {
            return true;
        }
    }
    return false;
}

struct HostMount {
    std::string path;
    std::string type;
};

std::vector<HostMount> ReadHostMounts()
{
    std::vector<HostMount> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string id, parent, devno, root, point, word;
        words >> id >> parent >> devno >> root >> point;
        while (words >> word && word != "-") {
        }
        std::string type;
        words >> type;
        mounts.push_back({Unescape(point), type});
    }
    return mounts;
}

// An overlay at `target` whose lower layer is `lower` and whose upper layer
// lives in the stage; false when the kernel refuses it.
bool MountOverlay(const std::string &lower, const std::string &target, int n)
{
    std::string upper = std::string(kStage) + "/u" + std::to_string(n);
    std::string work = std::string(kStage) + "/w" + std::to_string(n);
    MkdirAll(upper, 0755);
    MkdirAll(work, 0755);
    std::string opts = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
    if (gUserNs) {
        opts += ",userxattr";
    }
    return mount("overlay", target.c_str(), "overlay", 0, opts.c_str()) == 0;
}

// Lays every real host file system into the new root through an overlay,
// so writes land in the stage's tmpfs and never on the host.
void OverlayHost(const std::string &root)
{
    std::vector<HostMount> mounts = ReadHostMounts();
    int n = 0;
    bool rootDone = false;
    for (const HostMount &m : mounts) {
        if (UnderPseudoTree(m.path) || PseudoFsType(m.type) || m.path.compare(0, strlen(kStage), kStage) == 0) {
            continue;
        }
        std::string target = root + (m.path == "/" ? "" : m.path);
        struct stat st;
        if (stat(m.path.c_str(), &st) != 0) {
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // A single file mounted by a container runtime (/etc/hosts): a
            // private copy keeps it readable and writable.
            CopyFile(m.path, target, st.st_mode & 07777);
            continue;
        }
        if (m.path == "/") {
            if (!MountOverlay(m.path, target, n++)) {
                Die("cannot mount the overlay of the host root on %s", target.c_str());
            }
            rootDone = true;
        } else if (rootDone && !MountOverlay(m.path, target, n++)) {
            // A file system overlay cannot stack on is left out of the view
            // rather than shown writable.
            errno = 0;
        }
    }
    if (!rootDone) {
        Die("the host root file system was not found in /proc/self/mountinfo");
    }
}

// A project tree that lies under a private folder, held open from before
// that folder is covered.
struct KeptTree {
    std::string path;
    int fd;
};
std::vector<std::string> gTrees;
std::vector<KeptTree> gKeptTrees;

// Reads the list of the project's trees, "<program>.trees", one absolute
// path a line; a missing list keeps nothing.
void ReadTrees(const std::string &self)
{
    std::ifstream list(self + ".trees");
    std::string line;
    while (std::getline(list, line)) {
        char real[PATH_MAX];
        if (!line.empty() && line[0] == '/' && realpath(line.c_str(), real)) {
            gTrees.push_back(real);
        }
    }
    errno = 0;
}

bool Inside(const std::string &path, const std::string &top)
{
    return path.compare(0, top.size(), top) == 0 &&
           (path.size() == top.size() || path[top.size()] == '/' || top == "/");
}

// Opens the trees the private folders would hide, before they are covered;
// a tree inside another one kept comes with it.
void HoldTrees()
{
    std::vector<std::string> trees = gTrees;
    std::sort(trees.begin(), trees.end());
    for (const std::string &path : trees) {
        if (!UnderPseudoTree(path) || Inside(path, "/proc") || path == "/tmp" || path == "/run" || path == "/dev" ||
            path == "/sys") {
            continue;
        }
        if (!gKeptTrees.empty() && Inside(path, gKeptTrees.back().path)) {
            continue;
        }
        int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            gKeptTrees.push_back({path, fd});
        }
    }
    errno = 0;
}

// Lays the held trees over the new root's private folders, at their own paths.
void KeepTrees(const std::string &root)
{
    int n = 0;
    for (const KeptTree &tree : gKeptTrees) {
        std::string target = root + tree.path;
        MkdirAll(target, 0755);
        std::string lower = "/proc/self/fd/" + std::to_string(tree.fd);
        if (!MountOverlay(lower, target, 1000 + n++)) {
            Die("cannot keep the project tree %s visible", tree.path.c_str());
        }
        close(tree.fd);
    }
}

void BindDevice(const std::string &root, const char *name)
{
    std::string src = std::string("/dev/") + name;
    std::string dst = root + "/dev/" + name;
    if (access(src.c_str(), F_OK) != 0) {
        errno = 0;
        return;
    }
    WriteFile(dst, "");
    MustMount(src.c_str(), dst.c_str(), nullptr, MS_BIND, nullptr);
}

void MakeDev(const std::string &root)
{
    std::string dev = root + "/dev";
    MustMount("tmpfs", dev.c_str(), "tmpfs", MS_NOSUID, "mode=0755");
    for (const char *name : {"null", "zero", "full", "random", "urandom", "tty", "loop-control"}) {
        BindDevice(root, name);
    }
    // Loop devices let a test mount an image file. As root the nodes are
    // made for 64 of them, so a device the kernel adds while parallel tests
    // hold the first ones is there too (opening a node brings its device
    // into being); in a user namespace only the host's nodes can be bound.
    const std::string devFolder = dev + "/";
    for (int i = 0; i < 64; ++i) {
        std::string name = "loop" + std::to_string(i);
        if (gUserNs || mknod((devFolder + name).c_str(), S_IFBLK | 0660, makedev(7, i)) != 0) {
            errno = 0;
            BindDevice(root, name.c_str());
        }
    }
    for (const char *d : {"/dev/shm", "/dev/pts"}) {
        MkdirAll(root + d, 0755);
    }
    MustMount("tmpfs", (root + "/dev/shm").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
    symlink("/proc/self/fd", (dev + "/fd").c_str());
    symlink("/proc/self/fd/0", (dev + "/stdin").c_str());
    symlink("/proc/self/fd/1", (dev + "/stdout").c_str());
    symlink("/proc/self/fd/2", (dev + "/stderr").c_str());
}

void MakeProc()
{
    MustMount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
    // Only the appliance kernel's files are writable: the rest of /proc/sys
    // would reach the host kernel's settings.
    MustMount("/proc/sys", "/proc/sys", nullptr, MS_BIND | MS_REC, nullptr);
    MustMount(nullptr, "/proc/sys", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
    MustMount("tmpfs", "/proc/sys/kernel", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0555");
    if (access("/proc/sysrq-trigger", F_OK) == 0) {
        MustMount("/dev/null", "/proc/sysrq-trigger", nullptr, MS_BIND, nullptr);
    }
    errno = 0;
}

void BringUpNetwork()
{
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        Die("cannot open a socket for the loopback");
    }
    struct ifreq ifr {
    };
    strcpy(ifr.ifr_name, "lo");
    if (ioctl(sock, SIOCGIFFLAGS, &ifr) == 0) {
        ifr.ifr_flags |= IFF_UP;
        ioctl(sock, SIOCSIFFLAGS, &ifr);
    }
    close(sock);
    // The appliance's first interface, a real kernel link so its flags, MTU
    // and addresses go through the kernel's own requests.
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        execlp("ip", "ip", "link", "add", "eth0", "type", "veth", "peer", "name", "eth0-peer", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        errno = 0;
        Die("cannot create the veth pair eth0 (ip link add)");
    }
}

// Copies the project's stand-ins for appliance tools to their appliance
// paths; the list sits next to this program as "<program>.install".
void InstallStandIns(const std::string &self)
{
    std::ifstream list(self + ".install");
    std::string src, dst;
    while (list >> src >> dst) {
        MkdirAll(dst.substr(0, dst.rfind('/')), 0755);
        if (!CopyFile(src, dst, 0755)) {
            Die("cannot install %s as %s", src.c_str(), dst.c_str());
        }
    }
}

void MapUser(uid_t uid, gid_t gid)
{
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
        Die("cannot map the user into the user namespace");
    }
}

// Writes one syslog datagram as a line: "<level> <ident[pid]: text>".
void LogLine(int fdLog, const char *msg, size_t cb)
{
    static const char *levels[] = {"emerg", "alert", "crit", "err", "warning", "notice", "info", "debug"};
    std::string text(msg, cb);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) {
        text.pop_back();
    }
    int prio = -1;
    if (text.size() > 2 && text[0] == '<') {
        size_t end = text.find('>');
        if (end != std::string::npos) {
            prio = atoi(text.c_str() + 1);
            text.erase(0, end + 1);
        }
    }
    // The timestamp glibc puts in front: "Mmm dd hh:mm:ss ".
    if (text.size() > 16 && text[3] == ' ' && text[6] == ' ' && text[9] == ':' && text[12] == ':') {
        text.erase(0, 16);
    }
    std::string line = std::string(prio >= 0 ? levels[prio & 7] : "raw") + " " + text + "\n";
    if (write(fdLog, line.data(), line.size()) < 0) {
        errno = 0;
    }
    if (gEchoSyslog) {
        (void)fputs(line.c_str(), stderr);
    }
}

int SyslogSocket()
{
    int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        Die("cannot create the syslog socket");
    }
    struct sockaddr_un addr {
    };
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, "/dev/log");
    unlink(addr.sun_path);
    if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        Die("cannot bind /dev/log");
    }
    chmod(addr.sun_path, 0666);
    int cbBuf = 4 << 20;
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &cbBuf, sizeof(cbBuf));
    return sock;
}

// Handles one datagram; "SANDBOX-SYNC <token>" is a reader asking to know
// that every message sent before it is in the file.
void HandleDatagram(int sock, int fdLog)
{
    char buf[65536];
    ssize_t cb = recv(sock, buf, sizeof(buf), MSG_DONTWAIT);
    if (cb <= 0) {
        return;
    }
    static const char kSync[] = "SANDBOX-SYNC ";
    if (static_cast<size_t>(cb) > sizeof(kSync) - 1 && memcmp(buf, kSync, sizeof(kSync) - 1) == 0) {
        std::string token(buf + sizeof(kSync) - 1, cb - (sizeof(kSync) - 1));
        if (token.find('/') == std::string::npos) {
            WriteFile("/run/sandbox/sync." + token, "");
        }
        return;
    }
    LogLine(fdLog, buf, static_cast<size_t>(cb));
}

[[noreturn]] void RunInit(char **argv, const std::string &self)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        Die("cannot make the mounts private");
    }
    HoldTrees();
    // The stage is a tmpfs in a folder of the host's /tmp, which this
    // namespace covers with the tmpfs first.
    MustMount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777");
    MkdirAll(kStage, 0755);
    MustMount("tmpfs", kStage, "tmpfs", 0, "mode=0755");
    std::string root = std::string(kStage) + "/root";
    MkdirAll(root, 0755);
    OverlayHost(root);
    MustMount("tmpfs", (root + "/tmp").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
    MustMount("tmpfs", (root + "/run").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755");
    MustMount("tmpfs", (root + "/sys").c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0755");
    MakeDev(root);
    KeepTrees(root);

    std::string old = root + "/tmp/.oldroot";
    MkdirAll(old, 0700);
    if (syscall(SYS_pivot_root, root.c_str(), old.c_str()) != 0) {
        Die("cannot pivot into the overlay root");
    }
    if (chdir("/") != 0 || umount2("/tmp/.oldroot", MNT_DETACH) != 0) {
        Die("cannot let go of the host root");
    }
    rmdir("/tmp/.oldroot");
    MakeProc();
    MkdirAll("/run/sandbox", 0755);
    MkdirAll("/var/log", 0755);
    // The kernel's time zone is the machine's: with this folder the platform
    // layer keeps a zone change in it instead of handing it to the kernel.
    MkdirAll("/run/qorvemu/clock", 0755);
    InstallStandIns(self);
    if (!gUserNs) {
        BringUpNetwork();
    }

    int sock = SyslogSocket();
    int fdLog = open(kSyslogFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fdLog < 0) {
        Die("cannot create %s", kSyslogFile);
    }
    WriteFile("/run/sandbox/active", "1\n");
    setenv("QORV_SANDBOX", "1", 1);

    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGCHLD);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGHUP);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    int sfd = signalfd(-1, &mask, SFD_CLOEXEC);

    pid_t child = fork();
    if (child < 0) {
        Die("cannot fork the command");
    }
    if (child == 0) {
        sigprocmask(SIG_UNBLOCK, &mask, nullptr);
        // The clock and its time zone are the machine's, not the namespace's:
        // nothing the command runs may set them.
        prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0);
        execvp(argv[0], argv);
        (void)fprintf(stderr, "sandbox: cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }

    int exitCode = -1;
    while (exitCode < 0) {
        struct pollfd fds[2] = {{sock, POLLIN, 0}, {sfd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[0].revents & POLLIN) {
            HandleDatagram(sock, fdLog);
        }
        if (fds[1].revents & POLLIN) {
            struct signalfd_siginfo si;
            if (read(sfd, &si, sizeof(si)) != sizeof(si)) {
                continue;
            }
            if (si.ssi_signo != SIGCHLD) {
                kill(child, static_cast<int>(si.ssi_signo));
                continue;
            }
            int status;
            pid_t pid;
            while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
                if (pid == child) {
                    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
            }
        }
    }
    // Messages already queued belong to the run; write them before leaving.
    for (int i = 0; i < 100000; ++i) {
        struct pollfd pfd = {sock, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0) {
            break;
        }
        HandleDatagram(sock, fdLog);
    }
    _exit(exitCode);
}

int Usage()
{
    (void)fprintf(stderr, "usage: sandbox [--echo-syslog] [--] command [argument...]\n");
    return 125;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (strcmp(argv[first], "--echo-syslog") == 0) {
            gEchoSyslog = true;
        } else if (strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        } else {
            return Usage();
        }
    }
    if (first >= argc) {
        return Usage();
    }
    char self[4096];
    ssize_t cbSelf = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (cbSelf <= 0) {
        Die("cannot find its own path");
    }
    self[cbSelf] = '\0';
    ReadTrees(self);

    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER) != 0) {
            Die("not root, and no user namespace to act as root in");
        }
        gUserNs = true;
        MapUser(uid, gid);
    }
    int flags = CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWUTS | (gUserNs ? 0 : CLONE_NEWNET);
    if (unshare(flags) != 0) {
        Die("cannot create the namespaces");
    }
    pid_t init = fork();
    if (init < 0) {
        Die("cannot fork the namespace's first process");
    }
    if (init == 0) {
        RunInit(argv + first, self);
    }
    // Signals meant for the run reach it through its first process.
    (void)signal(SIGINT, SIG_IGN);
    (void)signal(SIGQUIT, SIG_IGN);
    int status = 0;
    while (waitpid(init, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + WTERMSIG(status);
}
