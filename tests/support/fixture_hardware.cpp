// The BIOS stand-in and the signal-recording daemons.
#include "fixture_hardware.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "fixture.h"
#include "platform.h"

namespace fixture
{

namespace
{

// The signal that closes every read of the record: the highest number,
// which the kernel delivers after every other pending signal.
const int kMarker = 64;

// The record file's descriptor inside the forked daemon. It is set in the child before any handler
// is installed, because Record writes to it.
int gRecordFd = -1;

// Turns the number into decimal by hand and writes it with write(2) alone, since stdio and
// std::string are not async-signal-safe in a handler. For example, 15 gives the digits '5','1',
// which are reversed into "15\n".
void Record(int sig)
{
    char buf[8];
    int n = 0;
    char digits[4];
    int nDigits = 0;
    do {
        digits[nDigits++] = static_cast<char>('0' + sig % 10);
        sig /= 10;
    } while (sig > 0 && nDigits < 4);
    while (nDigits > 0) {
        buf[n++] = digits[--nDigits];
    }
    buf[n++] = '\n';
    // The file was opened with O_APPEND and each signal takes one write, so each record line lands
    // whole.
    ssize_t ignored = write(gRecordFd, buf, static_cast<size_t>(n));
    (void)ignored;
}

void RequireSandboxHere()
{
    if (!InSandbox()) {
        (void)fprintf(stderr, "fixture: refusing to touch appliance paths outside the sandbox\n");
        abort();
    }
}

} // namespace

void BiosDevice(const std::map<int, int> &answers)
{
    RequireSandboxHere();
    // Creates the device path as an empty file.
    WriteFile("/dev/qorvbios", "", 0600);
    // Each answer is kept under PLAT_EMU_ROOT as a file named after its query. For example, {3: 7}
    // writes "7\n" to ".../dev/qorvbios/query3".
    std::string state = std::string(PLAT_EMU_ROOT) + "/dev/qorvbios";
    MakeDirs(state, 0700);
    for (const auto &[query, answer] : answers) {
        WriteFile(state + "/query" + std::to_string(query), std::to_string(answer) + "\n", 0600);
    }
}

SignalDaemon::SignalDaemon(const std::string &pidFile) : pidFile_(pidFile), record_(pidFile + ".signals")
{
    RequireSandboxHere();
    // Removes any old pid file, so the wait loop below only returns once this child has written
    // its own.
    unlink(pidFile_.c_str());
    WriteFile(record_, "", 0600);
    // The record is opened before fork, so the child inherits the descriptor.
    int fd = open(record_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + record_);
    }
    pid_ = fork();
    if (pid_ < 0) {
        close(fd);
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        gRecordFd = fd;
        struct sigaction sa = {};
        sa.sa_handler = Record;
        // Blocking every signal while a handler runs keeps two records from interleaving.
        sigfillset(&sa.sa_mask);
        for (int sig = 1; sig <= kMarker; ++sig) {
            // SIGKILL and SIGSTOP cannot be caught, and SIGCHLD keeps its default. The loop up to
            // kMarker also covers the real-time signals.
            if (sig != SIGKILL && sig != SIGSTOP && sig != SIGCHLD) {
                sigaction(sig, &sa, nullptr);
            }
        }
        sigset_t none;
        sigemptyset(&none);
        // Clears any signal mask inherited from the test, so every handled signal is delivered.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        char text[32];
        int cch = snprintf(text, sizeof(text), "%d\n", static_cast<int>(getpid()));
        // The pid is written to a temporary file and then renamed, so the parent's Exists check
        // never sees a partly written pid.
        std::string tmp = pidFile_ + ".tmp";
        int pidFd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (pidFd < 0 || write(pidFd, text, static_cast<size_t>(cch)) != cch || close(pidFd) != 0 ||
            rename(tmp.c_str(), pidFile_.c_str()) != 0) {
            // On any failure the child exits without a pid file, and the parent throws once its
            // 10-second wait runs out.
            _exit(1);
        }
        for (;;) {
            pause();
        }
    }
    // The parent closes its copy of the record descriptor; only the child writes to it.
    close(fd);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Exists(pidFile_)) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the daemon did not write " + pidFile_);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

SignalDaemon::~SignalDaemon()
{
    Stop();
}

void SignalDaemon::Stop()
{
    // pid_ is reset to -1, so calling Stop again or destroying the object later does nothing.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::vector<int> SignalDaemon::Signals()
{
    // Only complete lines are parsed; a trailing piece without a newline is left out.
    auto readRecord = [this]() {
        std::vector<int> sigs;
        std::string text = ReadFile(record_);
        for (size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
            sigs.push_back(atoi(text.substr(pos, end - pos).c_str()));
        }
        return sigs;
    };
    auto markers = [](const std::vector<int> &sigs) { return std::count(sigs.begin(), sigs.end(), kMarker); };

    std::vector<int> sigs = readRecord();
    if (pid_ > 0) {
        // The marker arrives after every signal pending before it was sent.
        auto nBefore = markers(sigs);
        kill(pid_, kMarker);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Re-reads the record every 1 ms until a new marker shows up or 10 seconds pass. On
        // timeout it returns whatever was recorded.
        while ((sigs = readRecord(), markers(sigs) == nBefore) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The markers are dropped because only this method sends them.
    sigs.erase(std::remove(sigs.begin(), sigs.end(), kMarker), sigs.end());
    return sigs;
}

} // namespace fixture
