// Fake daemon tools and daemon children for the service tests.
#include "fixture_service.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fixture.h"
#include "fixture_internal.h"

namespace fixture
{

namespace
{

// The one file every fake tool appends to, so ServiceLog shows the order of runs across all of
// them.
const char *kServiceLog = "/run/fake/service.log";

} // namespace

// Builds a shell script that logs its own file name, adding a space and its arguments only when it
// has any, then picks its end by a case on the first argument. With exitCodes {"stop": 1}, running
// "S80samba.sh stop" logs "S80samba.sh stop" and exits 1, while a bare run logs "S80samba.sh" and
// ends with defaultCode.
void ServiceTool(const std::string &path, const std::map<std::string, int> &exitCodes, int defaultCode)
{
    if (!InSandbox()) {
        abort();
    }
    MakeDirs("/run/fake");
    // Any negative code, not only -1, makes the shell send SIGKILL to itself, so the caller sees a
    // death by signal.
    auto end = [](int code) { return code < 0 ? std::string("kill -KILL $$") : "exit " + std::to_string(code); };
    std::string text = "#!/bin/sh\n"
                       "# fake appliance tool: logs its run into the shared service log\n"
                       "printf '%s\\n' \"${0##*/}${*:+ $*}\" >> " +
                       std::string(kServiceLog) +
                       "\n"
                       "case \"$1\" in\n";
    for (const auto &[arg, code] : exitCodes) {
        text += "  " + ShellQuote(arg) + ") " + end(code) + " ;;\n";
    }
    // A first argument that matches no entry, or no argument at all, falls past esac to the
    // default end.
    text += "esac\n" + end(defaultCode) + "\n";
    WriteFile(path, text, 0755);
}

void ServiceTools()
{
    for (const char *script :
         {"S81atalk.sh",      "S80samba.sh",        "S99ftpd.sh",          "S99sftpd.sh", "S86qorvdms.sh",
          "S66qorvindexd.sh", "S82surveillance.sh", "S23qorvlogd.sh",      "S20pgsql.sh", "S21mysql.sh",
          "S97apache-sys.sh", "S97apache-user.sh",  "S97apache-webdav.sh", "S55cupsd.sh", "S56gcpd.sh",
          "S04crond.sh",      "S77qorvmkthumbd.sh", "S88qorvmkflvd.sh",    "S83nfsd.sh",  "S99avahi.sh",
          "S13qorvrelayd.sh", "S78iscsitrg.sh",     "S11nslcd.sh",         "S10slapd.sh", "S09DDNS.sh",
          "S84rsyncd.sh",     "S85qorvnetbkpd.sh",  "S95sshd.sh"}) {
        ServiceTool(std::string(kRcDir) + script);
    }
    for (const char *tool : {"/usr/bin/killall", "/usr/sbin/exportfs", "/usr/qorv/bin/backup_taskcancel_all",
                             "/usr/qorv/bin/qorvsshdutils"}) {
        ServiceTool(tool);
    }
    ClearServiceLog();
}

std::vector<std::string> ServiceLog()
{
    std::vector<std::string> lines;
    // A missing log counts as no runs, and getline yields no empty entry after the final newline.
    if (!Exists(kServiceLog)) {
        return lines;
    }
    std::istringstream in(ReadFile(kServiceLog));
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

void ClearServiceLog()
{
    MakeDirs("/run/fake");
    WriteFile(kServiceLog, "");
}

pid_t DaemonChild(const std::vector<std::string> &argv, const std::string &program)
{
    // argv is copied because execv takes non-const char pointers, and rgsz points into this copy.
    // A sleep given only argv[0] gets "60", so {"qorvdms"} runs as "qorvdms 60".
    std::vector<std::string> args = argv;
    if (program == "/bin/sleep" && args.size() == 1) {
        args.push_back("60");
    }
    std::vector<char *> rgsz;
    for (std::string &arg : args) {
        rgsz.push_back(arg.data());
    }
    rgsz.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(program.c_str(), rgsz.data());
        // Reached only when exec fails; _exit skips the parent's atexit handlers in the child.
        _exit(127);
    }
    if (pid < 0) {
        throw std::runtime_error("cannot fork a daemon child");
    }
    // Until the exec is done the process list shows the test's own name.
    std::string exe = "/proc/" + std::to_string(pid) + "/cmdline";
    // Polls up to 500 times at 2 ms, about one second, for the child's cmdline to start with
    // argv[0]; on timeout it returns anyway.
    for (int i = 0; i < 500; ++i) {
        std::string cmdline = Exists(exe) ? ReadFile(exe) : "";
        if (cmdline.compare(0, args[0].size(), args[0]) == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pid;
}

pid_t ZombieChild(const std::string &name)
{
    // The kernel names the process after the file it runs.
    std::string path = "/tmp/zombies/" + name;
    MakeDirs("/tmp/zombies");
    WriteFile(path, ReadFile("/bin/true"), 0755);
    pid_t pid = fork();
    if (pid == 0) {
        execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    siginfo_t info;
    // WNOWAIT waits for the exit but leaves the child uncollected, so it stays a zombie until
    // something reaps it, such as ChildEndSignal.
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    return pid;
}

int ChildEndSignal(pid_t pid, int ms)
{
    int status = 0;
    // Polls every 5 ms with WNOHANG, so the default 2000 ms makes at most 401 checks; exit codes
    // are not reported, and any normal end gives 0.
    for (int waited = 0; waited <= ms; waited += 5) {
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The blocking wait after SIGKILL collects the child, so no zombie stays behind.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

void PidFile(const std::string &path, pid_t pid)
{
    WriteFile(path, std::to_string(pid) + "\n");
}

} // namespace fixture
