// Writes the PPPoE settings: the interface and the user name into the
// PPPoE tools' "/etc/ppp/pppoe.conf", and the user with the password into
// the PPP daemon's "/etc/ppp/pap-secrets" (mode 0600), written whole
// through "/etc/ppp/pap-secrets.tmp", which is private from its creation.
//
// The PPPoE scripts source "pppoe.conf" as shell text: a user name or an
// interface with a character the shell acts on would run as a command, so
// such names are refused, as are control characters anywhere (a line
// feed would add lines to either file).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qorv_net_int.h"

namespace
{

bool HasControl(const std::string &text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

bool HasShellCharacter(const std::string &text)
{
    return text.find_first_of("$`\\\"';&|<>() ") != std::string::npos;
}

// A text field of the caller's record, which need not end in a NUL.
std::string Field(const char *szField, size_t cbField)
{
    return std::string(szField, strnlen(szField, cbField));
}

// Writes the secrets line into the temporary file and renames it into
// place. The file is created 0600 before the password goes in; on failure
// it is removed.
int WriteSecrets(const std::string &line)
{
    TempFile tmp(QORV_PAP_SECRETS_TMP, QORV_PAP_SECRETS);
    if (tmp.Create(0600) < 0) {
        QORV_NET_LOG_AT("Failed to open tmp file to write PPPoE setting (%s)", strerror(errno));
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (!tmp.Write(line)) {
        QORV_NET_LOG_AT("Failed to write PPPoE setting (%s)", strerror(errno));
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (fsync(tmp.fd) != 0) {
        QORV_NET_LOG_AT("Failed to fflush PPPoE setting.(%s)", strerror(errno));
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    int fd = tmp.fd;
    tmp.fd = -1;
    if (close(fd) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (QLIBCFileRename(QORV_PAP_SECRETS_TMP, QORV_PAP_SECRETS) != 0) {
        QLIB_ERR_SET(ERR_RENAME);
        return -1;
    }
    tmp.committed = true;
    chmod(QORV_PAP_SECRETS, 0600);
    return 0;
}

} // namespace

int QORVServicePPPoESet(PPPoEConf conf)
{
    std::string eth = Field(conf.szEth, sizeof(conf.szEth));
    std::string user = Field(conf.szUser, sizeof(conf.szUser));
    std::string password = Field(conf.szPassword, sizeof(conf.szPassword));
    // A name that fills its field has no end: it is not what the caller meant.
    if (user.size() >= sizeof(conf.szUser) || HasControl(eth) || HasControl(user) || HasControl(password) ||
        HasShellCharacter(eth) || HasShellCharacter(user)) {
        QLIB_LOGERR("Refused PPPoE setting: a name holds a character the PPPoE scripts would act on");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCFileSetKeyValue(QORV_PPPOE_CONF, "ETH", eth.c_str(), QLIB_KV_FORMAT) < 0) {
        QORV_NET_LOG_AT("Failed to edit %s", QORV_PPPOE_CONF);
        return -1;
    }
    std::string escaped = qnet::EscapeHash(user);
    if (QLIBCFileSetKeyValue(QORV_PPPOE_CONF, "USER", escaped.c_str(), QLIB_KV_FORMAT) < 0) {
        QORV_NET_LOG_AT("Failed to edit %s", QORV_PPPOE_CONF);
        return -1;
    }
    return WriteSecrets(escaped + "\t*\t" + password + "\n");
}
