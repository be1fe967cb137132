// Shared pieces of the network family: socket and lock guards, name and
// number checks, and the paths of the interface configuration files.
#include "qorv_net_int.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "qlib_fd.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qlib_str.h"

namespace qnet
{

Socket::Socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

Socket::~Socket()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

// Every interface ioctl of the family goes through this one call; the ifreq is filled by the
// kernel in place, so callers read their answer from the same struct they passed.
bool Socket::Request(unsigned long request, struct ifreq &ifr) const
{
    return PLATIoctl(fd_, request, &ifr) == 0;
}

// held_ records whether the shared host lock was actually taken, so the destructor unlocks only a
// lock this object holds.
HostLock::HostLock() : held_(QLIBCFileLock(QLIB_LOCK_HOST | QLIB_LOCK_SHARED, 5) == 0) {}

HostLock::~HostLock()
{
    if (held_) {
        QLIBCFileUnlock(QLIB_LOCK_HOST);
    }
}

bool FitsIfname(const char *szIfname)
{
    // The name plus its NUL must fit ifr_name: with IFNAMSIZ 16, a 15-byte name passes and a
    // 16-byte one gives cb 16 and fails, as does an empty one.
    size_t cb = strnlen(szIfname, IFNAMSIZ);
    return cb > 0 && cb < IFNAMSIZ;
}

struct ifreq IfreqFor(const char *szIfname)
{
    struct ifreq ifr;
    memset(&ifr, 0, sizeof(ifr));
    // The memset leaves the last byte zero, so ifr_name is always terminated; callers check
    // FitsIfname first, so nothing is cut.
    strncpy(ifr.ifr_name, szIfname, IFNAMSIZ - 1);
    return ifr;
}

uint32_t Ipv4Word(const struct sockaddr &addr)
{
    struct sockaddr_in sin;
    // Copied rather than cast, so the sockaddr is read as sockaddr_in without aliasing; s_addr
    // stays in network byte order.
    memcpy(&sin, &addr, sizeof(sin));
    return sin.sin_addr.s_addr;
}

std::string Ipv4Text(uint32_t ulAddr)
{
    struct in_addr in;
    in.s_addr = ulAddr;
    char szText[INET_ADDRSTRLEN] = "";
    // If inet_ntop fails, szText stays empty and the result is "".
    inet_ntop(AF_INET, &in, szText, sizeof(szText));
    return szText;
}

std::string IfcfgPath(const char *szIfname)
{
    return std::string("/etc/sysconfig/network-scripts/ifcfg-") + szIfname;
}

std::string DhcpInfoPath(const char *szIfname)
{
    return std::string("/etc/dhcpc/dhcpcd-") + szIfname + ".info";
}

bool ParseDecimal(const char *szText, int *pnValue)
{
    errno = 0;
    char *pEnd = nullptr;
    long value = strtol(szText, &pEnd, 10);
    // Rejects text with no digits and values outside int; strtol skips leading spaces, and
    // trailing spaces are skipped below, so " 1500\n" gives 1500 while "1500x" fails. *pnValue is
    // untouched on failure.
    if (pEnd == szText || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    while (isspace(static_cast<unsigned char>(*pEnd))) {
        ++pEnd;
    }
    if (*pEnd != '\0') {
        return false;
    }
    *pnValue = static_cast<int>(value);
    return true;
}

bool IsIfname(const char *szIfname)
{
    // The name becomes a path component of the configuration and sysfs paths; refusing '/', "."
    // and ".." keeps those paths inside their folder.
    return szIfname && FitsIfname(szIfname) && !strchr(szIfname, '/') && strcmp(szIfname, ".") != 0 &&
           strcmp(szIfname, "..") != 0;
}

ToolOutput::ToolOutput(const char *szPath, const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(szPath));
    for (const std::string &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // PATH is copied before the fork because the child clears its environment and then restores
    // only this value.
    const char *szEnvPath = getenv("PATH");
    std::string envPath = szEnvPath ? szEnvPath : "";

    int fds[2];
    // Without a pipe, fp_ stays unset and ReadLine returns false at once.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    // The child's status must stay collectable while it runs.
    if (sigaction(SIGCHLD, nullptr, &oldChld_) == 0 &&
        (oldChld_.sa_handler == SIG_IGN || (oldChld_.sa_flags & SA_NOCLDWAIT))) {
        // An ignored SIGCHLD or SA_NOCLDWAIT would let the kernel reap the child and make waitpid
        // fail; the default handler is set, and chldChanged_ tells the destructor to restore the
        // old one.
        struct sigaction act;
        memset(&act, 0, sizeof(act));
        act.sa_handler = SIG_DFL;
        sigemptyset(&act.sa_mask);
        chldChanged_ = sigaction(SIGCHLD, &act, nullptr) == 0;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, stdin and stderr go to /dev/null and stdout to the pipe's write end; the
        // pipe's own descriptors are close-on-exec, so only the dup2 copy survives execv.
        int fdNull = open("/dev/null", O_RDWR);
        if (fdNull >= 0) {
            dup2(fdNull, STDIN_FILENO);
            dup2(fdNull, STDERR_FILENO);
            if (fdNull > STDERR_FILENO) {
                close(fdNull);
            }
        }
        dup2(fds[1], STDOUT_FILENO);
        QLIBCFileLockCloseAll();
        setsid();
        if (chdir("/") != 0) {
            _exit(255);
        }
        // The tool runs with an empty environment except PATH; a failed chdir or execv ends the
        // child with 255.
        clearenv();
        if (szEnvPath) {
            setenv("PATH", envPath.c_str(), 1);
        }
        execv(szPath, argv.data());
        _exit(255);
    }
    // The parent drops its write end so that reading sees EOF once the child exits.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    fp_ = fdopen(fds[0], "r");
    if (!fp_) {
        close(fds[0]);
    }
}

ToolOutput::~ToolOutput()
{
    if (fp_) {
        (void)fclose(fp_);
    }
    if (pid_ > 0) {
        // A child whose output was not read to the end is killed, then reaped in every case, with
        // the wait retried on EINTR.
        if (!eof_ || !fp_) {
            // Nothing more is read: a tool still talking is not waited for.
            kill(pid_, SIGKILL);
        }
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (chldChanged_) {
        sigaction(SIGCHLD, &oldChld_, nullptr);
    }
}

bool ToolOutput::ReadLine(std::string *pLine)
{
    if (!fp_ || eof_) {
        return false;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    // eof_ is sticky: after the first failed getline, every later call returns false without
    // reading. One trailing newline is stripped.
    ssize_t cch = getline(&szLine, &cbLine, fp_);
    if (cch < 0) {
        free(szLine);
        eof_ = true;
        return false;
    }
    pLine->assign(szLine, static_cast<size_t>(cch));
    free(szLine);
    if (!pLine->empty() && pLine->back() == '\n') {
        pLine->pop_back();
    }
    return true;
}

bool ConnectSucceeded(int fd)
{
    int err = -1;
    socklen_t cbErr = sizeof(err);
    // err starts at -1, so a failing getsockopt also reads as a failed connect.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &cbErr) == 0 && err == 0;
}

bool NmbLookupAddress(std::string_view line, std::string_view host, std::string *pAddr)
{
    if (host.empty() || line.find(std::string(host) + "<") == std::string_view::npos) {
        return false;
    }
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return false;
    }
    size_t end = line.find_first_of(" \t", start);
    std::string word(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    struct in_addr in;
    if (word.size() > 19 || inet_pton(AF_INET, word.c_str(), &in) != 1) {
        return false;
    }
    *pAddr = word;
    return true;
}

bool NmbLookupHostOk(const char *szHost)
{
    // A host starting with '-' could be read by the tool as an option, so it is refused.
    return szHost && szHost[0] != '\0' && szHost[0] != '-';
}

std::string EscapeHash(std::string_view user)
{
    std::string out;
    // Every '#' gets a backslash: "a#b" becomes "a\#b"; UnescapeHash drops a backslash only when
    // '#' follows it.
    for (char c : user) {
        if (c == '#') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string UnescapeHash(std::string_view user)
{
    std::string out;
    for (size_t i = 0; i < user.size(); ++i) {
        if (user[i] == '\\' && i + 1 < user.size() && user[i + 1] == '#') {
            continue;
        }
        out += user[i];
    }
    return out;
}

namespace
{

// The trimming rule of every configuration reader, on a copy.
std::string Trimmed(std::string_view text)
{
    std::string copy(text);
    // QLIBCStrTrimSpace edits in place, so it works on a NUL-terminated copy; a failed trim gives
    // "".
    std::vector<char> buf(copy.c_str(), copy.c_str() + copy.size() + 1);
    if (QLIBCStrTrimSpace(buf.data(), nullptr) < 0) {
        return "";
    }
    return buf.data();
}

} // namespace

bool PapSecretsLine(std::string_view line, std::string *pUser, std::string *pPassword)
{
    // At most 511 bytes are looked at. The line splits at its first '*': "bob * secret" gives user
    // "bob" and password "secret". The user is unescaped after trimming, then cut to 255 bytes and
    // the password to 31.
    line = line.substr(0, std::min<size_t>(line.size(), 511));
    // The file is read as text: a NUL ends the line.
    line = line.substr(0, line.find('\0'));
    if (line.empty() || line[0] == '#') {
        return false;
    }
    size_t star = line.find('*');
    if (star == std::string_view::npos) {
        return false;
    }
    std::string user = UnescapeHash(Trimmed(line.substr(0, star)));
    std::string password = Trimmed(line.substr(star + 1));
    *pUser = user.substr(0, std::min<size_t>(user.size(), 255));
    *pPassword = password.substr(0, std::min<size_t>(password.size(), 31));
    return true;
}

std::string BondSysPath(const char *szBond, const char *szFile)
{
    return std::string("/sys/class/net/") + szBond + "/bonding/" + szFile;
}

std::string BondStatusPath(const char *szBond)
{
    return std::string("/proc/net/bonding/") + szBond;
}

std::string SavedPath(const char *szIfname)
{
    return IfcfgPath(szIfname) + ".saved";
}

bool CopyFile(const std::string &from, const std::string &to)
{
    return QLIBCProcExec("/bin/cp", "-f", from.c_str(), to.c_str()) == 0;
}

bool MoveFile(const std::string &from, const std::string &to)
{
    return QLIBCProcExec("/bin/mv", "-f", from.c_str(), to.c_str()) == 0;
}

int BondModeOfLine(std::string_view line)
{
    static const struct {
        std::string_view name;
        int mode;
    } kModes[] = {
        {"802.3ad 4", QORV_BOND_8023AD},
        {"balance-alb 6", QORV_BOND_BALANCE_ALB},
        {"active-backup 1", QORV_BOND_ACTIVE_BACKUP},
    };
    for (const auto &m : kModes) {
        // Prefix match on the driver's "name number" mode line, e.g. "802.3ad 4\n" gives
        // QORV_BOND_8023AD; any other mode gives QORV_BOND_NONE.
        if (line.substr(0, m.name.size()) == m.name) {
            return m.mode;
        }
    }
    return QORV_BOND_NONE;
}

bool BondPartnerLine(std::string_view line, bool *pbPartner)
{
    static const std::string_view kPrefix = "\tPartner Mac Address: ";
    // Returns true as soon as the partner line is found, which stops the caller's scan; a blank
    // value or an all-zero MAC means no partner.
    if (line.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    std::string_view value = line.substr(kPrefix.size());
    value = value.substr(0, value.find('\n'));
    size_t start = value.find_first_not_of(" \t\r\n");
    value = start == std::string_view::npos ? std::string_view() : value.substr(start);
    *pbPartner = !value.empty() && value != "00:00:00:00:00:00";
    return true;
}

bool IsAddressProto(const char *szProto)
{
    return strcasecmp(szProto, "static") == 0 || strcasecmp(szProto, "dhcp") == 0;
}

void FilesSnapshot::Take(const std::string &path)
{
    // A missing file is recorded as not existing, so Restore deletes it. Other stat errors,
    // non-regular files, or open and read failures add no entry. lstat and O_NOFOLLOW keep a
    // symlink from being followed.
    Entry entry{path, false, "", 0644};
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            entries_.push_back(entry);
        }
        return;
    }
    // Only a regular file is kept; anything else is left alone.
    if (!S_ISREG(st.st_mode)) {
        return;
    }
    FdGuard fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) {
        return;
    }
    entry.existed = true;
    entry.mode = st.st_mode & 07777;
    char buf[4096];
    ssize_t cb;
    while ((cb = read(fd.fd, buf, sizeof(buf))) > 0) {
        entry.content.append(buf, static_cast<size_t>(cb));
    }
    if (cb < 0) {
        // A file that cannot be read whole cannot be put back: left alone.
        return;
    }
    entries_.push_back(entry);
}

bool FilesSnapshot::Restore() const
{
    bool ok = true;
    for (const Entry &entry : entries_) {
        if (!entry.existed) {
            if (unlink(entry.path.c_str()) != 0 && errno != ENOENT) {
                ok = false;
            }
            continue;
        }
        // Each file is written to a temporary file beside it, synced, then renamed over the path,
        // so a reader sees the old or the restored content whole. A failure removes the temporary
        // file, moves on to the next entry and makes the result false.
        std::string tmp = entry.path + ".XXXXXX";
        FdGuard fd(mkostemp(tmp.data(), O_CLOEXEC));
        if (fd.fd < 0) {
            ok = false;
            continue;
        }
        bool written =
            write(fd.fd, entry.content.data(), entry.content.size()) == static_cast<ssize_t>(entry.content.size()) &&
            fchmod(fd.fd, entry.mode) == 0 && fsync(fd.fd) == 0 && fd.Close() == 0;
        if (!written || rename(tmp.c_str(), entry.path.c_str()) != 0) {
            unlink(tmp.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace qnet
