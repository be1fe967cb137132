// Old releases kept the scrambled password after the "|" of each rsync
// secret as raw bytes; it becomes one line of Base64 of those bytes alone
// (with the terminating NUL encoded too it would read back one byte
// longer). A secret already in Base64 is copied as it is, and a line
// without "|" (an account whose secret has no second half) is kept, never
// dropped.
#include <cerrno>
#include <cstdio>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "migrations_secrets_internal.h"
#include "qlib_crypt.h"
#include "qlib_err.h"

namespace
{

std::string Trim(const std::string &line)
{
    size_t begin = line.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return "";
    }
    size_t end = line.find_last_not_of(" \t\r\n");
    return line.substr(begin, end - begin + 1);
}

} // namespace

int UpdateRsyncdSecrets()
{
    std::string strOld;
    if (MIGRReadFile(MIGR_RSYNCD_SECRETS, strOld) != 0) {
        QLIB_LOGERR("fail to open [%s]! errno=%d/%m", MIGR_RSYNCD_SECRETS, errno);
        QLIB_LOGERR("%s, err=%d", "UpdateRsyncdSecrets", -1);
        return -1;
    }
    std::string strNew;
    size_t pos = 0;
    while (pos < strOld.size()) {
        size_t eol = strOld.find('\n', pos);
        std::string line = Trim(strOld.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos));
        pos = eol == std::string::npos ? strOld.size() : eol + 1;
        size_t bar = line.find('|');
        if (bar == std::string::npos) {
            if (!line.empty()) {
                strNew += line + "\n";
            }
            continue;
        }
        std::string before = line.substr(0, bar);
        std::string after = line.substr(bar + 1);
        if (!MIGRIsBase64(after)) {
            const char *szEncoded = SzBase64EncodeOneLineBin(after.data(), static_cast<int>(after.size()));
            if (!szEncoded) {
                QLIB_LOGERR("Base64 encoding of a secret failed, the line is dropped");
                continue;
            }
            after = szEncoded;
        }
        strNew.append(before).append("|").append(after).append("\n");
    }
    const char *szStep = "";
    if (MIGRSecretsFileReplace(strNew, &szStep) != 0) {
        if (std::string(szStep) == "rename") {
            QLIB_LOG(LOG_WARNING, "rename %s file failed! errno=%d/%m", MIGR_RSYNCD_SECRETS_TMP, errno);
        } else {
            QLIB_LOGERR("fail to open [%s]! errno=%d/%m", MIGR_RSYNCD_SECRETS_TMP, errno);
        }
        QLIB_LOGERR("%s, err=%d", "UpdateRsyncdSecrets", -1);
        return -1;
    }
    QLIB_LOGERR("%s, err=%d", "UpdateRsyncdSecrets", 0);
    return 0;
}
