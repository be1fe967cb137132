// Shared steps of the process helpers.
#include "qlib_proc_int.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_lock.h"

void ProcIStdStreamsToNull()
{
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) {
        return;
    }
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    if (fd > STDERR_FILENO) {
        close(fd);
    }
}

bool ProcISpawnStreamsToNull(posix_spawn_file_actions_t *pActions)
{
    return posix_spawn_file_actions_addopen(pActions, STDIN_FILENO, "/dev/null", O_RDWR, 0) == 0 &&
           posix_spawn_file_actions_adddup2(pActions, STDIN_FILENO, STDOUT_FILENO) == 0 &&
           posix_spawn_file_actions_adddup2(pActions, STDIN_FILENO, STDERR_FILENO) == 0;
}

void ProcICleanChild()
{
    ProcIStdStreamsToNull();
    QLIBCFileLockCloseAll();
    setsid();
    // A folder that cannot be left is no reason not to run the tool.
    if (chdir("/") != 0) {
        return;
    }
}

pid_t ProcIWaitChild(pid_t pid, int *pStatus)
{
    pid_t ret;
    do {
        ret = waitpid(pid, pStatus, 0);
    } while (ret < 0 && errno == EINTR);
    return ret;
}

int ProcIExitResult(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t ProcIStartPs(const char *szOption, int fdOut)
{
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // Output first: fdOut may itself be one of the standard descriptors.
    dup2(fdOut, STDOUT_FILENO);
    dup2(fdOut, STDERR_FILENO);
    int fdNull = open("/dev/null", O_RDONLY);
    if (fdNull >= 0) {
        dup2(fdNull, STDIN_FILENO);
        if (fdNull > STDERR_FILENO) {
            close(fdNull);
        }
    }
    QLIBCFileLockCloseAll();
    execl(QLIB_PS_PATH, QLIB_PS_PATH, szOption, static_cast<char *>(nullptr));
    _exit(255);
}

namespace
{

constexpr std::string_view kBlanks = " \t\r\n";

// The next blank-separated word of *pRest, which moves past it.
std::string_view NextWord(std::string_view *pRest)
{
    std::string_view rest = *pRest;
    size_t start = rest.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        *pRest = {};
        return {};
    }
    rest.remove_prefix(start);
    size_t end = rest.find_first_of(kBlanks);
    std::string_view word = rest.substr(0, end);
    *pRest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return word;
}

std::string_view LastPart(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A name with a folder in it names one path; a bare name matches the last
// part of any path.
bool WordIsProgram(std::string_view word, std::string_view name)
{
    if (word == name) {
        return true;
    }
    return name.find('/') == std::string_view::npos && LastPart(word) == name;
}

// Programs that run a script named by their first argument that is no
// option, as the kernel starts a "#!" script.
bool IsInterpreter(std::string_view word)
{
    constexpr std::string_view kInterpreters[] = {"sh",  "ash",    "bash",    "dash",   "perl",
                                                  "php", "python", "python2", "python3"};
    std::string_view program = LastPart(word);
    for (std::string_view interpreter : kInterpreters) {
        if (program == interpreter) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ProcILineRunsProgram(std::string_view line, std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    // "  PID USER       VSZ STAT COMMAND": a process line starts with its id;
    // kernel threads have no size.
    std::string_view rest = line;
    std::string_view pid = NextWord(&rest);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    NextWord(&rest); // user
    std::string_view word = NextWord(&rest);
    if (!word.empty() && word[0] >= '0' && word[0] <= '9') {
        word = NextWord(&rest); // that was the size; this is the state
    }
    if (word.empty()) {
        return false;
    }

    size_t start = rest.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        return false;
    }
    std::string_view command = rest.substr(start);
    command = command.substr(0, command.find_last_not_of(kBlanks) + 1);
    if (command.front() == '[' && command.back() == ']') {
        return command == name;
    }

    std::string_view argv0 = NextWord(&command);
    // Daemons that describe themselves in their name: "sshd: root@pts/0".
    if (argv0.size() > 1 && argv0.back() == ':') {
        argv0.remove_suffix(1);
    }
    if (WordIsProgram(argv0, name)) {
        return true;
    }
    if (!IsInterpreter(argv0)) {
        return false;
    }
    for (std::string_view arg = NextWord(&command); !arg.empty(); arg = NextWord(&command)) {
        if (arg[0] != '-') {
            return WordIsProgram(arg, name);
        }
    }
    return false;
}
