// The address of the domain's controller that the join looked up.
#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"

// Copies the text of the address file's first line that comes before any ':' into szIP. Returns 1,
// or -1 with the error record set. szIP needs room for 16 bytes.
int QORVWinGetPDCIP(char *szIP)
{
    if (!szIP) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string line;
    if (!accounts::ReadFirstLine(QORV_PDC_IP_FILE, &line)) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    line = line.substr(0, 255);
    std::string addr = line.substr(0, line.find(':'));
    if (addr.empty()) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    // At most 15 characters and the terminator are copied.
    if (addr.size() >= 16) {
        QLIB_ERR_SET(ERR_DOMAIN_ADDR_TOO_LONG);
        return -1;
    }
    memcpy(szIP, addr.c_str(), addr.size() + 1);
    return 1;
}
