// The KDCs the join found for the realm, as one server list.
#include <cstdio>
#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"

int QORVWinIGetKDCIP(char *szBuf, size_t cbBuf)
{
    if (!szBuf || cbBuf == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memset(szBuf, 0, cbBuf);
    FILE *fp = fopen(QORV_KDC_IP_FILE, "re");
    if (!fp) {
        QLIB_LOGERR("%s(%d) open %s failed", "QORVWinIGetKDCIP", __LINE__, QORV_KDC_IP_FILE);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    std::string joined;
    int nLines = 0;
    char *line = nullptr;
    size_t cap = 0;
    while (getline(&line, &cap, fp) > 0) {
        if (nLines++ > 0) {
            joined += ",";
        }
        joined += line;
        if (joined.size() >= cbBuf) {
            break;
        }
    }
    free(line);
    (void)fclose(fp);
    // The buffer was zeroed above: what is copied stays terminated.
    joined.copy(szBuf, cbBuf - 1);
    return nLines > 0 ? 1 : -1;
}
