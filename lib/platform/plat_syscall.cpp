// Appliance system calls. The kernel is asked first; only when it lacks the
// call (ENOSYS) and an answer is set up in "<emu root>/syscall/<number>" is
// that answer given. Each line there reads "<first argument|*> <errno>",
// errno 0 meaning success. Every emulated call is recorded in
// "<number>.calls" with its arguments.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "plat_copy_emu.h"
#include "plat_emu.h"
#include "plat_smb_attr_emu.h"
#include "platform.h"

long PLATSyscall(long number, long arg1, long arg2, long arg3)
{
    long ret = syscall(number, arg1, arg2, arg3);
    if (ret != -1 || errno != ENOSYS) {
        return ret;
    }
    std::string szBase = std::string(PLAT_EMU_ROOT) + "/syscall/" + std::to_string(number);
    std::string answers = plat::ReadText(szBase);
    // The system-call interface passes its pointer arguments as longs; these
    // two calls take a path and, for the copy, a time record.
    if (answers.empty() && number == PLAT_SYS_EA_UPGRADE) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        return plat::SmbEaUpgrade(reinterpret_cast<const char *>(arg1), arg2);
    }
    if (answers.empty() && number == PLAT_SYS_COPY_TIMES) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        return plat::FurtherTimeSet(reinterpret_cast<const char *>(arg1), reinterpret_cast<const int32_t *>(arg2));
    }
    if (answers.empty()) {
        errno = ENOSYS;
        return -1;
    }
    plat::AppendLine(szBase + ".calls", std::to_string(arg1) + " " + std::to_string(arg2) + " " + std::to_string(arg3));
    std::istringstream lines(answers);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string when;
        int err = 0;
        if (!(words >> when >> err)) {
            continue;
        }
        if (when == "*" || strtol(when.c_str(), nullptr, 0) == arg1) {
            if (err == 0) {
                return 0;
            }
            errno = err;
            return -1;
        }
    }
    errno = ENOSYS;
    return -1;
}
