// Network service helpers of the fixture (tests/support/fixture_netsvc.cpp):
// processes that stand for the appliance's daemons by their program path,
// TCP listeners on the loopback addresses, and bonds as the appliance's
// bonding driver shows them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fixture
{

// A child the process list shows as the program `path` (a daemon child of
// fixture_service.h), ended with the object.
class RunningProgram
{
  public:
    explicit RunningProgram(const std::string &path);
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// A TCP socket listening on `address` ("127.0.0.1", "::1") at a free port.
class Listener
{
  public:
    explicit Listener(const std::string &address = "127.0.0.1");
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    int Port() const { return port_; }
    // Takes one waiting connection and returns what the peer sent before
    // it hung up (waits at most a second).
    std::string AcceptAndRead();

  private:
    int fd_ = -1;
    int port_ = 0;
};
// A port of `address` on which nothing listens (a connect is refused).
int ClosedPort(const std::string &address = "127.0.0.1");

// A bond as the appliance's bonding driver shows it: "/sys/class/net/<bond>/
// bonding/slaves" and "mode", and the driver's status (read in place of
// "/proc/net/bonding/<bond>"); the driver is shown loaded. An empty
// `status` leaves the bond without a status file.
void MakeBond(const std::string &bond, const std::string &modeLine, const std::vector<std::string> &slaves,
              const std::string &status = "");
// The driver's status text of an 802.3ad bond whose partner has `partnerMac`.
std::string BondStatus8023ad(const std::string &partnerMac);

} // namespace fixture
