// Keeps the network-backup account of a user in step with a user change.
// Only the reserved names ("admin", "root", "rsync") have such an account:
// which of the old and new names is reserved says whether the account is
// added, removed or renamed.
#include <syslog.h>

#include <cstring>
#include <string>
#include <vector>

#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_group.h"
#include "qorv_netbkp.h"
#include "qorv_user.h"

namespace
{

// The longest stored secret the account files hold.
constexpr int kSecretSize = 3090;

// The stored secret of a new password: its crypt form, "|", and the
// scrambled password in Base64. Empty on failure.
std::string NewSecret(const char *szPasswd)
{
    char szHash[64] = {};
    if (QORVNetBkpCryptPass(szPasswd, szHash, sizeof(szHash)) != 0) {
        return {};
    }
    int cbIn = static_cast<int>(strlen(szPasswd));
    std::vector<unsigned char> scrambled(static_cast<size_t>(cbIn) + 64);
    int cbOut = static_cast<int>(scrambled.size());
    if (QORVBufEncrypt(szPasswd, cbIn, scrambled.data(), &cbOut) != 0) {
        return {};
    }
    char *szBase64 = SzBase64EncodeOneLineBin(scrambled.data(), cbOut);
    if (!szBase64) {
        QLIB_LOGERR("SzBase64EncodeOneLine() failed!");
        return {};
    }
    // The encoder's text lives in its own area until the next call.
    return std::string(szHash) + "|" + szBase64;
}

int AuthUserSet(const char *szOldName, const char *szNewName, const char *szPasswd)
{
    if (!szPasswd) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    bool bOldReserved = szOldName && QORVNetBkpIsReservedName(szOldName);
    bool bNewReserved = szNewName && QORVNetBkpIsReservedName(szNewName);
    if (!bOldReserved && !bNewReserved) {
        return 0;
    }
    std::string secret;
    if (!bOldReserved || !QORVUserIsPasswdMD5Encrypt(szPasswd)) {
        secret = NewSecret(szPasswd);
        if (secret.empty()) {
            return -1;
        }
    } else {
        // The password is unchanged: the account keeps its secret.
        std::vector<char> buf(kSecretSize);
        if (QORVNetBackupGetServerPasswd(szOldName, buf.data(), kSecretSize) != 0) {
            QLIB_LOGERR("QORVNetBackupGetServerPasswd() failed!! szOldName=[%s], qorverr=[0x%04X]", szOldName,
                        QLIBCErrGet());
            return -1;
        }
        secret = buf.data();
    }
    if (bNewReserved && !bOldReserved) {
        if (QORVSmmspGroupSet(nullptr, szNewName, QORV_SMMSP_ADD) != 0) {
            QLIB_LOGERR("QORVSmmspGroupSet() add [%s] failed!! qorverr=0x%04X", szNewName, QLIBCErrGet());
            return -1;
        }
        if (QORVNetBackupSetServerPasswd(nullptr, szNewName, secret.c_str(), QORV_NETBKP_ACCOUNT_ADD) != 0) {
            QLIB_LOGERR("QORVNetBackupSetServerPasswd() failed");
            return -1;
        }
    } else if (bOldReserved && !bNewReserved) {
        if (QORVSmmspGroupSet(szOldName, nullptr, QORV_SMMSP_REMOVE) != 0) {
            QLIB_LOGERR("QORVSmmspGroupSet() delete [%s] failed!! qorverr=0x%04X", szOldName, QLIBCErrGet());
            return -1;
        }
        if (QORVNetBackupSetServerPasswd(szOldName, nullptr, nullptr, QORV_NETBKP_ACCOUNT_REMOVE) != 0) {
            QLIB_LOGERR("QORVNetBackupSetServerPasswd() failed");
            return -1;
        }
    } else {
        if (strcmp(szOldName, szNewName) != 0 && QORVSmmspGroupSet(szOldName, szNewName, QORV_SMMSP_RENAME) != 0) {
            QLIB_LOGERR("QORVSmmspGroupSet() modify [%s]->[%s] failed!! qorverr=0x%04X", szOldName, szNewName,
                        QLIBCErrGet());
            return -1;
        }
        // The account operations write "admin" as "root" on either side.
        if (QORVNetBackupSetServerPasswd(szOldName, szNewName, secret.c_str(), QORV_NETBKP_ACCOUNT_RENAME) != 0) {
            QLIB_LOGERR("QORVNetBackupSetServerPasswd() failed");
            return -1;
        }
    }
    return 0;
}

} // namespace

void NetBackupAuthUserSet(const char *szOldName, const char *szNewName, const char *szPasswd)
{
    if (!QLIBCConfIsYes("netbkp")) {
        return;
    }
    if (AuthUserSet(szOldName, szNewName, szPasswd) != 0) {
        QLIB_LOGERR("NetBackupAuthUserSet [%s] failed. qorverr=0x%04X", szOldName ? szOldName : "", QLIBCErrGet());
    }
}
