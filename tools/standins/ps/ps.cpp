// Stand-in for the appliance's "/bin/ps": one process a line, read from
// /proc, in the appliance's form
//
//     "  PID USER       VSZ STAT COMMAND"
//     "    1 root      1764 S    /sbin/init"
//
// with the size in KiB (blank for kernel threads) and the whole command
// line, or the bracketed program name for a process without one (a kernel
// thread, a process that has ended). "-I" cuts lines at 80 columns, each
// "w" after it widens them ("-Iw" 132, "-Iww" and more: whole lines).
// Control characters of a command line print as '?', so that no argument
// can forge a line of its own.
#include <dirent.h>
#include <pwd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

struct Process {
    int pid = 0;
    std::string user;
    unsigned long vszKiB = 0;
    std::string state;
    std::string command;
};

std::string UserName(uid_t uid)
{
    struct passwd *pw = getpwuid(uid);
    return pw ? std::string(pw->pw_name) : std::to_string(uid);
}

// False when the process has gone while it was read.
bool ReadProcess(int pid, Process *p)
{
    std::string dir = "/proc/" + std::to_string(pid);
    std::string stat = ReadAll(dir + "/stat");
    // "pid (comm) state ppid ..."; comm may itself hold ") ".
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    std::string comm = stat.substr(open + 1, close - open - 1);
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> after;
    std::string field;
    while (fields >> field) {
        after.push_back(field);
    }
    // after[0] is the state (field 3); nice is field 19, vsize field 23.
    if (after.size() < 21) {
        return false;
    }
    p->pid = pid;
    p->state = after[0];
    long nice = strtol(after[16].c_str(), nullptr, 10);
    if (nice < 0) {
        p->state += '<';
    } else if (nice > 0) {
        p->state += 'N';
    }
    p->vszKiB = strtoul(after[20].c_str(), nullptr, 10) / 1024;

    uid_t uid = 0;
    std::istringstream status(ReadAll(dir + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            uid = static_cast<uid_t>(strtoul(line.c_str() + 4, nullptr, 10));
            break;
        }
    }
    p->user = UserName(uid);

    std::string cmdline = ReadAll(dir + "/cmdline");
    while (!cmdline.empty() && cmdline.back() == '\0') {
        cmdline.pop_back();
    }
    if (cmdline.empty()) {
        p->command = "[" + comm + "]";
    } else {
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        p->command = cmdline;
    }
    for (char &c : p->command) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return true;
}

int Usage()
{
    (void)fprintf(stderr, "usage: ps [-I[w...]]\n");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    size_t width = 80;
    for (int i = 1; i < argc; ++i) {
        const char *opt = argv[i];
        if (opt[0] != '-' || opt[1] == '\0') {
            return Usage();
        }
        for (const char *p = opt + 1; *p; ++p) {
            if (*p == 'I') {
                continue;
            }
            if (*p != 'w') {
                return Usage();
            }
            width = width == 80 ? 132 : std::string::npos;
        }
    }

    std::vector<int> pids;
    DIR *dir = opendir("/proc");
    if (!dir) {
        perror("ps: /proc");
        return 1;
    }
    while (struct dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        if (*end == '\0' && pid > 0) {
            pids.push_back(static_cast<int>(pid));
        }
    }
    closedir(dir);
    std::sort(pids.begin(), pids.end());

    std::string out = "  PID USER       VSZ STAT COMMAND\n";
    for (int pid : pids) {
        Process p;
        if (!ReadProcess(pid, &p)) {
            continue;
        }
        char prefix[64];
        if (p.vszKiB > 0) {
            (void)snprintf(prefix, sizeof(prefix), "%5d %-8.8s %6lu %-4.4s ", p.pid, p.user.c_str(), p.vszKiB,
                           p.state.c_str());
        } else {
            (void)snprintf(prefix, sizeof(prefix), "%5d %-8.8s        %-4.4s ", p.pid, p.user.c_str(), p.state.c_str());
        }
        std::string line = prefix + p.command;
        if (line.size() > width) {
            line.resize(width);
        }
        out += line + "\n";
    }
    bool written = fwrite(out.data(), 1, out.size(), stdout) == out.size();
    return fflush(stdout) == 0 && written ? 0 : 1;
}
