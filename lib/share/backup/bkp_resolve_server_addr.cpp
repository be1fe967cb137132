// Chooses the addresses to reach a backup server given by name, address or
// both. When both are given and the address answers to the name over
// NetBIOS, or the name resolves to that address, the address is used as
// given; otherwise the name's addresses are.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_net.h"

namespace
{

// A cut address would be another host's, or none; 0 or -1.
int CopyAddr(const char *szAddr, QORVHOSTADDR *pOut)
{
    if (QLIBCCopyOut(pOut->szAddr, sizeof(pOut->szAddr), szAddr) != 0) {
        QLIB_LOGERR("The server address [%s] is too long.", szAddr);
        return -1;
    }
    pOut->family = NetIAddrFamilyGet(szAddr);
    return 0;
}

// The NetBIOS name answering at the address, "" when none.
std::string NetbiosName(const char *szAddr)
{
    char szOut[8192] = "";
    const char *argv[] = {"nmblookup", "-A", szAddr, nullptr};
    int rc = QLIBCProcExecPipe("/usr/bin/nmblookup", const_cast<char *const *>(argv), nullptr, 0, szOut, sizeof(szOut));
    if (rc < 0 || rc == 255) {
        QLIB_LOGERR("nmblookup_r: popen error");
        return "";
    }
    std::istringstream lines(szOut);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 127) {
            line.resize(127);
        }
        if (!line.empty() && line[0] == '\t') {
            char szName[17] = "";
            if (sscanf(line.c_str(), "%16s#", szName) == 1) {
                std::string name(szName);
                size_t hash = name.find('#');
                return hash == std::string::npos ? name : name.substr(0, hash);
            }
            return "";
        }
    }
    return "";
}

} // namespace

int QORVBkpResolveServerAddr(const char *szHost, const char *szAddr, QORVHOSTADDR *pOut, int cOut)
{
    if ((!szHost && !szAddr) || !pOut || cOut < 1) {
        return 0;
    }
    bool haveHost = szHost && szHost[0];
    bool haveAddr = szAddr && szAddr[0];
    if (haveAddr && !haveHost) {
        return CopyAddr(szAddr, pOut) == 0 ? 1 : -1;
    }
    if (!haveAddr) {
        return haveHost ? QORVNetHostAddrGet(szHost, pOut, cOut, 0) : 0;
    }
    if (strcasecmp(NetbiosName(szAddr).c_str(), szHost) == 0) {
        return CopyAddr(szAddr, pOut) == 0 ? 1 : -1;
    }
    int n = QORVNetHostAddrGet(szHost, pOut, cOut, 0);
    if (n < 0) {
        return n;
    }
    bool match = n == 0;
    for (int i = 0; i < n && i < cOut && !match; ++i) {
        match = strcasecmp(pOut[i].szAddr, szAddr) == 0;
    }
    if (match) {
        memset(pOut, 0, sizeof(*pOut) * static_cast<size_t>(cOut));
        return CopyAddr(szAddr, pOut) == 0 ? 1 : -1;
    }
    return n;
}
