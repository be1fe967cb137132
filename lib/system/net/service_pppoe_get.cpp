// Reads the PPPoE settings: the interface and the user name (as stored,
// '#' escaped) from "/etc/ppp/pppoe.conf", and the password of that user
// from "/etc/ppp/pap-secrets", whose user names are compared unescaped.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qlib_file.h"
#include "qlib_guard.h"
#include "qorv_net_int.h"

int QORVServicePPPoEGet(PPPoEConf *pConf)
{
    if (!pConf) {
        QORV_NET_LOG_AT("bad parameter PPPoEConf");
        return -1;
    }
    // The whole record is zeroed so every string ends in a NUL. The copy of the password further
    // down relies on this and adds no terminator of its own.
    memset(pConf, 0, sizeof(*pConf));
    if (QLIBCFileGetKeyValue(QORV_PPPOE_CONF, "ETH", pConf->szEth, sizeof(pConf->szEth), 0) <= 0) {
        memset(pConf->szEth, 0, sizeof(pConf->szEth));
        QLIB_LOGERR("Failed to get PPPoE ETH setting.[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    // Without a user there is no password to look up. The result is 0, with the interface filled
    // in and the user and password left empty.
    if (QLIBCFileGetKeyValue(QORV_PPPOE_CONF, "USER", pConf->szUser, sizeof(pConf->szUser), 0) <= 0 ||
        pConf->szUser[0] == '\0') {
        memset(pConf->szUser, 0, sizeof(pConf->szUser));
        return 0;
    }
    FilePtr fp(fopen(QORV_PAP_SECRETS, "re"));
    if (!fp) {
        QORV_NET_LOG_AT("Failed to open %s", QORV_PAP_SECRETS);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // The user in "pppoe.conf" is stored with '#' escaped, while PapSecretsLine hands back users
    // unescaped. A stored "a\#b" must therefore match "a#b".
    std::string wanted = qnet::UnescapeHash(pConf->szUser);
    char *szLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch;
    std::string user, password;
    // The first matching line wins. When no line matches, the password stays empty and the result
    // is still 0.
    while ((cch = getline(&szLine, &cbLine, fp.get())) >= 0) {
        if (qnet::PapSecretsLine(std::string_view(szLine, static_cast<size_t>(cch)), &user, &password) &&
            user == wanted) {
            memcpy(pConf->szPassword, password.data(), password.size());
            break;
        }
    }
    free(szLine);
    return 0;
}
