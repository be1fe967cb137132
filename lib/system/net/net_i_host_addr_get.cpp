// Resolves a host to address texts: the system's resolver first (any
// family, stream sockets), then, for a bare name it does not know, the
// NetBIOS name service of the local network through its tool.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "qorv_net_int.h"

namespace
{

void Fill(QORVHOSTADDR *pRec, int family, const std::string &text)
{
    memset(pRec, 0, sizeof(*pRec));
    pRec->family = family;
    memcpy(pRec->szAddr, text.data(), std::min(text.size(), sizeof(pRec->szAddr) - 1));
}

std::string AddrText(const struct addrinfo *pai)
{
    char szText[INET6_ADDRSTRLEN] = "";
    const void *pAddr =
        pai->ai_family == AF_INET
            ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(pai->ai_addr)->sin_addr)
            : static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(pai->ai_addr)->sin6_addr);
    inet_ntop(pai->ai_family, pAddr, szText, sizeof(szText));
    return szText;
}

// NetBIOS answers for the host, at most nMax of them stored.
int NetBiosLookup(const char *szHost, QORVHOSTADDR *pAddr, int nMax)
{
    if (nMax <= 0 || !qnet::NmbLookupHostOk(szHost)) {
        return 0;
    }
    qnet::ToolOutput tool(QORV_NMBLOOKUP, {szHost});
    int cFound = 0;
    std::string line, addr;
    while (cFound < nMax && tool.ReadLine(&line)) {
        if (qnet::NmbLookupAddress(line, szHost, &addr)) {
            Fill(&pAddr[cFound++], AF_INET, addr);
        }
    }
    return cFound;
}

} // namespace

int NetIHostAddrGet(const char *szHost, int nPort, QORVHOSTADDR *pAddr, int nMax, int bCountAll)
{
    if (!szHost) {
        return 0;
    }
    if (!pAddr || nMax < 0) {
        nMax = 0;
    }
    if (pAddr) {
        memset(pAddr, 0, sizeof(*pAddr) * static_cast<size_t>(nMax));
    }

    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    std::string port = std::to_string(nPort);
    struct addrinfo *paiList = nullptr;
    int cFound = 0;
    if (getaddrinfo(szHost, nPort == -1 ? nullptr : port.c_str(), &hints, &paiList) == 0) {
        qnet::AddrInfoPtr list(paiList);
        for (const struct addrinfo *pai = paiList; pai; pai = pai->ai_next) {
            if (cFound >= nMax) {
                if (!bCountAll) {
                    break;
                }
                ++cFound;
            } else if (pai->ai_family == AF_INET || pai->ai_family == AF_INET6) {
                Fill(&pAddr[cFound++], pai->ai_family, AddrText(pai));
            }
        }
    }
    if (cFound > 0) {
        return cFound;
    }
    // Only a bare name can be a NetBIOS name.
    if (strchr(szHost, '.') || strchr(szHost, ':')) {
        return 0;
    }
    return NetBiosLookup(szHost, pAddr, nMax);
}
