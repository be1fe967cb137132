// Re-encodes the stored secrets of network backup: the server passwords of
// the network sets, the secret keys of the S3 sets, the database password
// and the secret of the first rsync account. Each step that fails is
// logged; the row itself never fails. A set whose secret reads the same
// in the current form is not written again: the set writer would store
// its keys in another order on every walk. The database password file is
// made private (0600) before the password is written into it.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "migrations_secrets_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_bkpconf.h"

namespace
{

// Replaces the heap string of a record field.
bool ReplaceField(char *&szField, const char *szValue)
{
    char *sz = strdup(szValue);
    if (!sz) {
        return false;
    }
    free(szField);
    szField = sz;
    return true;
}

void UpdateNetbkpConf()
{
    void **ppSets = nullptr;
    int nSets = QORVBackupConfGetAll(&ppSets, QORV_BKP_TYPE_NET);
    if (nSets < 0) {
        QLIB_LOGERR("QORVBackupConfGetAll() failed!!\n");
        return;
    }
    int nFailed = 0;
    for (int i = 0; i < nSets; ++i) {
        auto *pSet = static_cast<QORVNETBKPCONF *>(ppSets[i]);
        char *szNew = nullptr;
        if (UpdateEncryptPassCode(pSet->szServerPass2, static_cast<int>(strlen(pSet->szServerPass2)), &szNew) != 0) {
            ++nFailed;
            continue;
        }
        if (strcmp(szNew, pSet->szServerPass2) == 0) {
            continue;
        }
        if (!ReplaceField(pSet->szServerPass2, szNew)) {
            ++nFailed;
            continue;
        }
        if (QORVNetBkpConfSetOne(pSet->szSetName, pSet) != 0) {
            QLIB_LOGERR("QORVNetBkpConfSetOne() failed!!\n");
            ++nFailed;
        }
    }
    QORVBackupConfFreeAll(ppSets, nSets, QORV_BKP_TYPE_NET);
    QLIB_LOGERR("%s, err: %d", "UpdateNetbkpConf", nFailed ? -1 : 0);
}

void UpdateS3NetbkpConf()
{
    void **ppSets = nullptr;
    int nSets = QORVBackupConfGetAll(&ppSets, QORV_BKP_TYPE_S3);
    if (nSets < 0) {
        QLIB_LOGERR("QORVBackupConfGetAll() failed!!\n");
        return;
    }
    int nFailed = 0;
    for (int i = 0; i < nSets; ++i) {
        auto *pSet = static_cast<QORVNETBKPS3CONF *>(ppSets[i]);
        char *szNew = nullptr;
        if (UpdateEncryptPassCode(pSet->szSecretKey, static_cast<int>(strlen(pSet->szSecretKey)), &szNew) != 0) {
            ++nFailed;
            continue;
        }
        if (strcmp(szNew, pSet->szSecretKey) == 0) {
            continue;
        }
        if (!ReplaceField(pSet->szSecretKey, szNew)) {
            ++nFailed;
            continue;
        }
        if (QORVNetBkpS3ConfSetOne(pSet->szSetName, pSet) != 0) {
            QLIB_LOGERR("QORVNetBkpS3ConfSetOne() failed!!\n");
            ++nFailed;
        }
    }
    QORVBackupConfFreeAll(ppSets, nSets, QORV_BKP_TYPE_S3);
    QLIB_LOGERR("%s, err: %d", "UpdateS3NetbkpConf", nFailed ? -1 : 0);
}

// Puts the password read from szFile ("got" is the read's result) into
// the current stored form; 0, or -1 after logging what failed.
int ConvertMySQLPass(const char *szFile, const char *szPass, int got)
{
    if (got < 0) {
        QLIB_LOGERR("failed!! [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (got == 0) {
        // No password key: nothing stored to convert.
        return 0;
    }
    char *szNew = nullptr;
    if (UpdateEncryptPassCode(szPass, static_cast<int>(strlen(szPass)), &szNew) != 0) {
        return -1; // logged by the conversion
    }
    if (!szNew[0]) {
        QLIB_LOGERR("Get empty pass word!!\n");
        return -1;
    }
    if (strcmp(szNew, szPass) == 0) {
        return 0;
    }
    if (MIGRSecretFileMakePrivate(szFile) != 0) {
        return -1;
    }
    if (QLIBCFileSetKeyValue(szFile, "password", szNew, QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("failed!! [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}

void UpdateMySQLPass()
{
    const char *szFile = "/etc/mysql.pass";
    char szPass[769] = {};
    int got = QLIBCFileGetKeyValue(szFile, "password", szPass, sizeof(szPass), 0);
    if (got < 0 && QLIBCErrGet() == ERR_OPEN && !QLIBCFileExist(szFile)) {
        QLIB_LOGERR("Not found /etc/mysql.pass");
        return;
    }
    int ret = ConvertMySQLPass(szFile, szPass, got);
    explicit_bzero(szPass, sizeof(szPass));
    QLIB_LOGERR("%s, err=%d", "UpdateMySQLPass", ret);
}

void UpdateRsyncSecrets()
{
    std::string strData;
    if (MIGRReadFile(MIGR_RSYNCD_SECRETS, strData) != 0) {
        QLIB_LOGERR("Open rsyncd.secrets Fail!!! ");
        return;
    }
    size_t eol = strData.find('\n');
    size_t colon = strData.find(':');
    size_t bar = colon == std::string::npos ? std::string::npos : strData.find('|', colon);
    if (strData.empty()) {
        QLIB_LOGERR("%s can not get content from file ", MIGR_RSYNCD_SECRETS);
    } else if (eol == std::string::npos || colon > eol || bar == std::string::npos || bar > eol) {
        QLIB_LOGERR("%s format error! ", MIGR_RSYNCD_SECRETS);
    } else {
        std::string strOld = strData.substr(bar + 1, eol - bar - 1);
        char *szNew = nullptr;
        if (UpdateEncryptPassCode(strOld.c_str(), static_cast<int>(strOld.size()), &szNew) == 0 && strOld != szNew) {
            strData.replace(bar + 1, eol - bar - 1, szNew);
            const char *szStep = "";
            if (MIGRSecretsFileReplace(strData, &szStep) != 0) {
                QLIB_LOGERR("%s %s failed! errno=%d/%m", MIGR_RSYNCD_SECRETS, szStep, errno);
            }
        }
    }
    QLIB_LOGERR("%s", "UpdateRsyncSecrets");
}

} // namespace

int UpdateNetBkp()
{
    UpdateNetbkpConf();
    UpdateS3NetbkpConf();
    UpdateMySQLPass();
    UpdateRsyncSecrets();
    QLIB_LOGERR("%s", "UpdateNetBkp");
    return 0;
}
