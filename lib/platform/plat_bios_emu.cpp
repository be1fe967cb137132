// The BIOS device's query request 0xc0084b17 takes {query number, answer}
// and fills the answer. On the stand-in the answer to query N is the number
// in "<state>/query<N>" (none: 0, the board does not offer it); the fault
// op "query" fails the request. Any other request is refused with ENOTTY,
// as the driver does.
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

struct BiosQuery {
    int32_t iQuery;
    int32_t iAnswer;
};

} // namespace

bool IsBiosPath(const std::string &szDevPath)
{
    return szDevPath == "/dev/qorvbios";
}

int BiosIoctl(const std::string &szDevPath, unsigned long request, void *arg)
{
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
