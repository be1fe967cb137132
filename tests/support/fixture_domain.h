// Windows domain peers for the account tests (tests/support/fixture_domain.cpp):
// Samba's net, wbinfo and nmblookup, kinit and the appliance's domain
// tools as recording stand-ins whose answers follow their arguments; a
// listener on a controller's SMB port; the [global] section read back by
// Samba's own testparm.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixture
{

// One answer of a domain tool: when the arguments joined by blanks match
// the shell pattern `args`, print `output`, run `script` and end with
// `exitCode`. The first matching answer counts.
struct ToolAnswer {
    ToolAnswer(std::string a, std::string o = "", int e = 0, std::string s = "")
        : args(std::move(a)), output(std::move(o)), exitCode(e), script(std::move(s))
    {
    }
    std::string args;
    std::string output;
    int exitCode = 0;
    std::string script;
};
// A stand-in at `path` that records its arguments (ToolCalls), its
// environment's PASSWD (ToolPasswords) and its standard input (ToolInput),
// and answers as told; unmatched calls end with `defaultExit`.
void DomainTool(const std::string &path, const std::vector<ToolAnswer> &answers, int defaultExit = 1);
// The PASSWD each call had in its environment ("-" for none), oldest first.
std::vector<std::string> ToolPasswords(const std::string &path);
// All standard input the tool read, one call after the other.
std::string ToolInput(const std::string &path);

// The tools of a domain join at their appliance paths, each answering
// nothing and failing until told otherwise.
constexpr const char *kNet = "/usr/qorv/bin/net";
constexpr const char *kWbinfo = "/usr/qorv/bin/wbinfo";
constexpr const char *kNmblookup = "/usr/qorv/bin/nmblookup";
constexpr const char *kKinit = "/usr/qorv/sbin/kinit";
constexpr const char *kSyncDcTime = "/usr/qorv/bin/qorvsyncdctime";
constexpr const char *kDcTest = "/usr/qorv/bin/qorvdctest";

// A TCP listener on 127.0.0.1:`port` for as long as it lives.
class PortListener
{
  public:
    explicit PortListener(int port);
    PortListener(const PortListener &) = delete;
    PortListener &operator=(const PortListener &) = delete;
    ~PortListener();
    bool Ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// A parameter of [global] as Samba's testparm reads the file ("" when the
// file has none or testparm fails).
std::string TestparmGlobal(const std::string &file, const std::string &parameter);

} // namespace fixture
