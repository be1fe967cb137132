// Board devices and daemons of the hardware tests: the BIOS device's
// stand-in and daemons that only record the signals they get.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace fixture
{

// "/dev/qorvbios" as a stand-in whose query request answers query N with
// answers[N] (0 for queries not given). Faults: ArmFault("/dev/qorvbios",
// "query", ...).
void BiosDevice(const std::map<int, int> &answers);

// A daemon as a child of the test: it writes its pid to `pidFile` and
// records every signal it receives, until the object goes (the child is
// then killed and collected).
class SignalDaemon
{
  public:
    explicit SignalDaemon(const std::string &pidFile);
    ~SignalDaemon();
    SignalDaemon(const SignalDaemon &) = delete;
    SignalDaemon &operator=(const SignalDaemon &) = delete;

    pid_t Pid() const { return pid_; }
    // The signals received so far, oldest first. Every signal sent to the
    // daemon before the call is in the list.
    std::vector<int> Signals();
    // Ends the daemon (its pid file stays, naming a process that is gone).
    void Stop();

  private:
    std::string pidFile_;
    std::string record_;
    pid_t pid_ = -1;
};

} // namespace fixture
