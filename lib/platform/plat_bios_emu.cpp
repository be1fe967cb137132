// The BIOS device's query request 0xc0084b17 takes {query number, answer}
// and fills the answer. On the stand-in the answer to query N is the number
// in "<state>/query<N>" (none: 0, the board does not offer it); the fault
// op "query" fails the request. Any other request is refused with ENOTTY,
// as the driver does.
//
// The capability request 0x80044b29 fills one 32-bit integer with the
// number in "<state>/capability" (none: 0, the board lacks it); the fault
// op "capability" fails it.
#include "plat_bios_emu.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "plat_emu.h"

namespace plat
{

namespace
{

constexpr unsigned long kBiosQuery = 0xc0084b17UL;
constexpr unsigned long kBiosCapability = 0x80044b29UL;

struct BiosQuery {
    int32_t iQuery;
    int32_t iAnswer;
};

int CapabilityIoctl(const std::string &szDevPath, void *arg)
{
    if (!arg) {
        errno = EFAULT;
        return -1;
    }
    std::string szState = StateDir(szDevPath);
    if (int err = NextFault(szState, "capability"); err != 0) {
        errno = err;
        return -1;
    }
    std::string szAnswer = ReadText(szState + "/capability");
    *static_cast<int32_t *>(arg) = szAnswer.empty() ? 0 : static_cast<int32_t>(strtol(szAnswer.c_str(), nullptr, 0));
    return 0;
}

} // namespace

bool IsBiosPath(const std::string &szDevPath)
{
    return szDevPath == "/dev/qorvbios";
}

int BiosIoctl(const std::string &szDevPath, unsigned long request, void *arg)
{
    if (request == kBiosCapability) {
        return CapabilityIoctl(szDevPath, arg);
    }
    if (request != kBiosQuery) {
        errno = ENOTTY;
        return -1;
    }
    if (!arg) {
        errno = EFAULT;
        return -1;
    }
    std::string szState = StateDir(szDevPath);
    if (int err = NextFault(szState, "query"); err != 0) {
        errno = err;
        return -1;
    }
    auto *pQuery = static_cast<BiosQuery *>(arg);
    std::string szAnswer = ReadText(szState + "/query" + std::to_string(pQuery->iQuery));
    pQuery->iAnswer = szAnswer.empty() ? 0 : static_cast<int32_t>(strtol(szAnswer.c_str(), nullptr, 0));
    return 0;
}

} // namespace plat
