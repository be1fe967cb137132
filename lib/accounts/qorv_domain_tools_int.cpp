// Runs the domain tools and reads their answers.
#include "qorv_domain_tools_int.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qlib_fd.h"

namespace accounts
{

namespace
{

// The child's whole environment apart from the optional PASSWD entry. This PATH is fixed no matter
// what the caller's environment holds, so anything the tool itself starts is looked up only in
// these folders.
constexpr const char *kPath = "PATH=/sbin:/bin:/usr/sbin:/usr/bin:/usr/qorv/sbin:/usr/qorv/bin";

// Keeps SIGCHLD at its default while a run waits, so the child's status
// can be collected even when the caller ignores it.
class ChildSignal
{
  public:
    // Saves the caller's SIGCHLD action in old_ and installs the default. If the caller had set
    // SIG_IGN, exited children would be reaped automatically and waitpid would find no status to
    // return.
    ChildSignal()
    {
        struct sigaction dfl {
        };
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGCHLD, &dfl, &old_);
    }
    ChildSignal(const ChildSignal &) = delete;
    ChildSignal &operator=(const ChildSignal &) = delete;
    // Puts the saved action back. RunTool creates the guard before fork and keeps it until after
    // waitpid, so even a child that exits at once leaves a status.
    ~ChildSignal() { sigaction(SIGCHLD, &old_, nullptr); }

  private:
    struct sigaction old_ {
    };
};

int OpenNull(int flags)
{
    return open("/dev/null", flags | O_CLOEXEC);
}

// Runs only in the forked child and never returns. Any setup or exec failure exits with 127, which
// RunTool reports like any other exit code.
[[noreturn]] void Child(const ToolRun &run, int inFd, int outFd, int errFd)
{
    // A new session detaches the tool from the caller's controlling terminal and process group, so
    // terminal signals sent to that group do not reach it.
    setsid();
    // When errFd equals outFd, both streams share one open file. dup2 clears close-on-exec on the
    // copies, so they survive execve while the O_CLOEXEC originals do not.
    if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) {
        _exit(127);
    }
    // Also closes any descriptor the caller opened without O_CLOEXEC.
    closefrom(3);
    if (chdir("/") != 0) {
        _exit(127);
    }
    std::vector<char *> argv;
    for (const std::string &arg : run.argv) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // envp[1] points into this string's buffer, so the string must stay alive until execve.
    std::string password = run.szPassword ? std::string("PASSWD=") + run.szPassword : std::string();
    char *envp[3] = {const_cast<char *>(kPath), nullptr, nullptr};
    if (run.szPassword) {
        envp[1] = password.data();
    }
    // execve does no PATH search, so argv[0] must be the full path that ToolStartable checked in
    // the parent.
    execve(argv[0], argv.data(), envp);
    _exit(127);
}

} // namespace

// stat follows symlinks, so a link to an executable regular file also passes.
bool ToolStartable(const std::string &path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

int RunTool(ToolRun *pRun)
{
    if (!pRun || pRun->argv.empty() || !ToolStartable(pRun->argv[0])) {
        return -1;
    }
    FdGuard nullIn(OpenNull(O_RDONLY));
    FdGuard nullOut(OpenNull(O_WRONLY));
    if (nullIn.fd < 0 || nullOut.fd < 0) {
        return -1;
    }
    FdGuard file;
    if (pRun->out == Sink::File) {
        // O_NOFOLLOW makes open fail when the path is a symlink. Mode 0600 applies only when the
        // file is created; an existing file keeps its mode but is truncated.
        file.fd = open(pRun->outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd < 0) {
            return -1;
        }
    }
    int inPipe[2] = {-1, -1};
    int capPipe[2] = {-1, -1};
    if (pRun->pInput && pipe2(inPipe, O_CLOEXEC) != 0) {
        return -1;
    }
    FdGuard inRead(inPipe[0]), inWrite(inPipe[1]);
    // One pipe serves both streams, so when out and err are both Capture their text is interleaved
    // in captured.
    bool capture = pRun->out == Sink::Capture || pRun->err == Sink::Capture;
    if (capture && pipe2(capPipe, O_CLOEXEC) != 0) {
        return -1;
    }
    FdGuard capRead(capPipe[0]), capWrite(capPipe[1]);

    int outFd = pRun->out == Sink::File ? file.fd : pRun->out == Sink::Capture ? capWrite.fd : nullOut.fd;
    // ToOut follows whatever out resolved to. For example, out File with err ToOut sends both
    // streams into outFile. ToOut given for out falls to /dev/null.
    int errFd = pRun->err == Sink::ToOut     ? outFd
                : pRun->err == Sink::Capture ? capWrite.fd
                : pRun->err == Sink::File    ? file.fd
                                             : nullOut.fd;
    int inFd = pRun->pInput ? inRead.fd : nullIn.fd;

    ChildSignal guard;
    pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        Child(*pRun, inFd, outFd, errFd);
    }
    // The parent drops its copies of the child's ends. Without closing capWrite, read on capRead
    // would never see end of file.
    inRead.Close();
    capWrite.Close();
    file.Close();
    if (pRun->pInput) {
        // The child may not read it all; a closed pipe must not kill us.
        struct sigaction ign {
        }, oldPipe{};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        // With SIGPIPE ignored, writing to a pipe the child has closed fails with EPIPE, and the
        // loop stops instead of the process being killed.
        sigaction(SIGPIPE, &ign, &oldPipe);
        const char *p = pRun->pInput->data();
        size_t left = pRun->pInput->size();
        while (left > 0) {
            // A partial write advances p. EINTR retries; any other failure abandons the rest of
            // the input.
            ssize_t n = write(inWrite.fd, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        // Closing the write end gives the child end of file on its standard input.
        inWrite.Close();
        sigaction(SIGPIPE, &oldPipe, nullptr);
    }
    // Cleared even when nothing is captured, so a reused ToolRun never keeps old text.
    pRun->captured.clear();
    if (capture) {
        char buf[4096];
        for (;;) {
            ssize_t n = read(capRead.fd, buf, sizeof(buf));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            // Answers are small; a tool that floods is cut, not followed.
            if (pRun->captured.size() < (1u << 20)) {
                // The size check comes before the append, so captured can pass 1 MiB by up to one
                // 4096-byte read. After that, reading goes on and discards data, so the child is
                // never left blocked on a full pipe.
                pRun->captured.append(buf, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A tool ended by a signal gives -1, the same value as a failed start. An exec failure inside
    // Child shows up as 127.
    if (!WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Tab and line feed are rejected as control bytes. Bytes 0x80 and above pass, so UTF-8 names are
// accepted.
bool PlainName(const std::string &text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == '=' || c == '{' || c == '}') {
            return false;
        }
    }
    return true;
}

std::vector<std::string> ServerTargets(const std::string &list)
{
    std::vector<std::string> targets;
    size_t start = 0;
    // Worked examples: "a:88,*.x,b\n" gives "a" and "b". "a,,b" gives "a", "" and "b". An empty
    // list gives one empty entry.
    for (;;) {
        size_t comma = list.find(',', start);
        std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (entry.find('*') == std::string::npos) {
            targets.push_back(entry.substr(0, entry.find_first_of(":\n")));
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return targets;
}

// Only the first line is used. "DOM\bob%pw" gives DOM, bob and pw, while "DOM" alone sets only
// domain. The first '%' after the slash splits user from password, so the password may itself hold
// '%'.
AuthUser ParseAuthUser(const std::string &line)
{
    AuthUser au;
    std::string text = line.substr(0, line.find('\n'));
    size_t slash = text.find('\\');
    au.domain = text.substr(0, slash);
    if (slash == std::string::npos) {
        return au;
    }
    size_t pct = text.find('%', slash + 1);
    au.user = text.substr(slash + 1, pct == std::string::npos ? std::string::npos : pct - slash - 1);
    au.hasUser = true;
    if (pct != std::string::npos) {
        au.password = text.substr(pct + 1);
        au.hasPassword = true;
    }
    return au;
}

bool ParseSidLine(const std::string &output, std::string *pSid)
{
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        std::string line = output.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? output.size() : end + 1;
        size_t colon = line.find(':');
        // colon + 2 skips the ':' and the one character after it. "SID:" with nothing after yields
        // an empty SID and still returns true.
        if (line.compare(0, 3, "SID") == 0 && colon != std::string::npos) {
            *pSid = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
            return true;
        }
    }
    return false;
}

bool ParseNmbGroup(const std::string &output, std::string *pName)
{
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        std::string line = output.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? output.size() : end + 1;
        // Example: "  XWORK  #1c$ - #GROUP$" gives the word "XWORK" and the name "WORK".
        if (line.find("#1c$ - #GROUP$") == std::string::npos) {
            continue;
        }
        size_t begin = line.find_first_not_of(" \t");
        if (begin == std::string::npos) {
            continue;
        }
        size_t stop = line.find_first_of(" \t", begin);
        std::string word = line.substr(begin, stop == std::string::npos ? std::string::npos : stop - begin);
        std::string name = word.empty() ? word : word.substr(1);
        if (name == "INet~Services") {
            continue;
        }
        *pName = name;
        return true;
    }
    return false;
}

int ParseWorkgroupFile(const std::string &content, std::string *pName, int *pWhy)
{
    std::string line = content.substr(0, content.find('\n'));
    // The emptiness test covers the whole content. "\nX" passes it, then fails with 2 because its
    // first line has no blank.
    if (content.empty()) {
        *pWhy = 1;
        return -1;
    }
    size_t blank = line.find(' ');
    if (blank == std::string::npos) {
        *pWhy = 2;
        return -1;
    }
    *pName = line.substr(blank + 1);
    // *pName is already set when 3 is reported, so the caller is left with an empty name.
    if (pName->empty()) {
        *pWhy = 3;
        return -1;
    }
    return 0;
}

std::string ParseSidName(const std::string &line)
{
    std::string text = line.substr(0, line.find('\n'));
    // Example: "DOM\bob 1" gives "DOM\bob". Only the last blank splits, so a name holding blanks
    // stays whole; with no blank the whole first line is returned.
    size_t blank = text.rfind(' ');
    return blank == std::string::npos ? text : text.substr(0, blank);
}

bool ReadFirstLine(const char *szPath, std::string *pLine)
{
    // The "e" mode of glibc's fopen opens the file close-on-exec.
    FILE *fp = fopen(szPath, "re");
    if (!fp) {
        return false;
    }
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&buf, &cap, fp);
    // An empty file or a getline failure gives an empty line but still returns true.
    pLine->assign(n > 0 ? buf : "");
    if (!pLine->empty() && pLine->back() == '\n') {
        pLine->pop_back();
    }
    free(buf);
    (void)fclose(fp);
    return true;
}

} // namespace accounts
