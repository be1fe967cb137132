// Windows domain peers: see fixture_domain.h.
#include "fixture_domain.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "fixture.h"
#include "fixture_internal.h"

namespace fixture
{

namespace
{

std::string Base(const std::string &path)
{
    return "/run/fake/domain" + path;
}

} // namespace

void DomainTool(const std::string &path, const std::vector<ToolAnswer> &answers, int defaultExit)
{
    std::string base = Base(path);
    // Creates the directory that holds the record files, because the WriteFile calls below write
    // into it.
    MakeDirs(base.substr(0, base.rfind('/')));
    // Both record files start empty, so ToolPasswords and ToolInput report only the calls made
    // after this setup.
    WriteFile(base + ".env", "");
    WriteFile(base + ".in", "");
    // Each call appends one line. "${PASSWD--}" expands to "-" only when PASSWD is unset, so an
    // empty PASSWD records an empty line that ToolPasswords keeps apart from a missing one.
    std::string script = "printf '%s\\n' \"${PASSWD--}\" >> " + ShellQuote(base + ".env") + "\n";
    // The standard input of each call is appended after the input of earlier calls. Errors from
    // cat are discarded, so a call with no readable input still reaches the case below.
    script += "cat >> " + ShellQuote(base + ".in") + " 2>/dev/null\n";
    // The shell's case runs the first pattern that matches, so the order of `answers` decides
    // which answer wins when several patterns fit.
    script += "case \"$*\" in\n";
    for (const ToolAnswer &a : answers) {
        // Blanks are escaped; '*' and '?' stay patterns.
        std::string pattern;
        for (char c : a.args) {
            if (c != '*' && c != '?' && !isalnum(static_cast<unsigned char>(c))) {
                pattern += '\\';
            }
            pattern += c;
        }
        script += pattern + ")\n";
        // The output is printed exactly as given, with no newline added.
        if (!a.output.empty()) {
            script += "  printf '%s' " + ShellQuote(a.output) + "\n";
        }
        if (!a.script.empty()) {
            script += "  " + a.script + "\n";
        }
        // Each branch exits on its own, so after a match no later answer and no default exit can
        // run.
        script += "  exit " + std::to_string(a.exitCode) + " ;;\n";
    }
    script += "esac";
    // Arguments that match no pattern leave the case without an exit, so the call ends with
    // `defaultExit` as passed to FakeTool.
    FakeTool(path, "", defaultExit, script);
}

std::vector<std::string> ToolPasswords(const std::string &path)
{
    std::vector<std::string> lines;
    // Each line is one call's PASSWD, oldest first. A record file that is still empty gives an
    // empty vector.
    std::istringstream in(ReadFile(Base(path) + ".env"));
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string ToolInput(const std::string &path)
{
    return ReadFile(Base(path) + ".in");
}

PortListener::PortListener(int port)
{
    // With close-on-exec the listening socket does not leak into the processes the tests spawn.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return;
    }
    int one = 1;
    // SO_REUSEADDR lets a new listener bind a port that an earlier listener has just released.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On any failure fd_ goes back to -1, so Ok() reports false and the destructor has nothing to
    // close.
    if (bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd_, 16) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

PortListener::~PortListener()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::string TestparmGlobal(const std::string &file, const std::string &parameter)
{
    // testparm is slow to start: one verbose run per content of the file.
    static std::map<std::string, std::map<std::string, std::string>> cache;
    std::string content = ReadFile(file);
    auto it = cache.find(content);
    if (it == cache.end()) {
        std::map<std::string, std::string> values;
        // -s skips testparm's prompt, -v also lists default values, and stderr is thrown away so
        // only parameter lines reach the parser.
        std::string cmd = "/usr/bin/testparm -s -v --section-name=global " + ShellQuote(file) + " 2>/dev/null";
        FILE *fp = popen(cmd.c_str(), "r");
        if (fp) {
            char buf[2048];
            while (fgets(buf, sizeof(buf), fp)) {
                std::string line = buf;
                size_t eq = line.find(" = ");
                // Only tab-indented "name = value" lines are parameters; section headers and blank
                // lines are skipped. For example, "\tworkgroup = X\n" gives the key "workgroup"
                // and the value "X".
                if (line.empty() || line[0] != '\t' || eq == std::string::npos) {
                    continue;
                }
                std::string value = line.substr(eq + 3);
                while (!value.empty() && value.back() == '\n') {
                    value.pop_back();
                }
                // The key runs from just after the leading tab up to the " = " separator.
                values[line.substr(1, eq - 1)] = value;
            }
            // A nonzero exit status discards everything parsed, so a failing testparm leaves an
            // empty map and every parameter reads as "".
            if (pclose(fp) != 0) {
                values.clear();
            }
        }
        // Empty results are cached too, so the same failing content does not run testparm again.
        it = cache.emplace(content, values).first;
    }
    auto value = it->second.find(parameter);
    return value == it->second.end() ? "" : value->second;
}

} // namespace fixture
