// Reads the FTP server's settings from "/etc/qorvinfo.conf". The TLS mode
// also says whether the server runs at all: 0 while "runftpd" is not on.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

namespace
{

// A key whose failed read counts as missing: the value is then empty.
void ReadLenient(const char *szKey, std::string *pValue)
{
    (void)FtpIInfoGet(szKey, 256, pValue);
}

// Copies a value the reader already bounded to the field's size.
template <size_t N> void CopyField(char (&field)[N], const std::string &value)
{
    size_t cb = value.size() < N ? value.size() : N - 1;
    memcpy(field, value.data(), cb);
    field[cb] = '\0';
}

int TlsMode(bool haveEnableSsl, const std::string &enableSsl, bool runFtpd, const std::string &onlySsl)
{
    if (!runFtpd) {
        return QORV_FTP_OFF;
    }
    if (haveEnableSsl) {
        if (enableSsl == "nosecure") {
            return QORV_FTP_PLAIN_ONLY;
        }
        if (enableSsl == "onlysecure") {
            return QORV_FTP_TLS_ONLY;
        }
        if (enableSsl == "both") {
            return QORV_FTP_TLS_BOTH;
        }
        return QORV_FTP_OFF;
    }
    return FtpIIsYes(onlySsl) ? QORV_FTP_TLS_ONLY : QORV_FTP_TLS_BOTH;
}

} // namespace

int QORVFTPConfigGet(QORVFTPCONF *pFtp)
{
    if (!pFtp) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memset(pFtp, 0, sizeof(*pFtp));

    std::string value;
    if (FtpIInfoGet("ftpport", sizeof(pFtp->szPort), &value) < 0) {
        return -1;
    }
    CopyField(pFtp->szPort, value.empty() ? std::string("21") : value);
    if (FtpIInfoGet("ftpanonymousroot", sizeof(pFtp->szAnonymousRoot), &value) < 0) {
        return -1;
    }
    CopyField(pFtp->szAnonymousRoot, value);

    const struct {
        const char *szKey;
        int32_t *pField;
        bool flag; // a "yes" flag, else a decimal number
    } fields[] = {
        {"ftp_trans_ext_ip", &pFtp->blExtIP, true},
        {"ftpflowcontrol", &pFtp->blFlowControl, true},
        {"ftpmaxuploadrate", &pFtp->nMaxUploadRate, false},
        {"ftpmaxdownloadrate", &pFtp->nMaxDownloadRate, false},
        {"ftpanonymouslogin", &pFtp->blAnonymousLogin, true},
        {"ftpanonymouschroot", &pFtp->blAnonymousChroot, true},
        {"ftplowport", &pFtp->nLowPort, false},
        {"ftphighport", &pFtp->nHighPort, false},
        {"ftpsupportutf8", &pFtp->blUTF8, true},
        {"ftpmaxconnperip", &pFtp->nMaxConnPerIP, false},
        {"ftpxferlog", &pFtp->blXferLog, true},
        {"ftpUserChroot", &pFtp->blUserChroot, true},
    };
    for (const auto &field : fields) {
        if (FtpIInfoGet(field.szKey, 256, &value) < 0) {
            return -1;
        }
        *field.pField = field.flag ? FtpIIsYes(value) : FtpIDecimal(value);
    }

    // These four are read leniently: a failed read is a missing key.
    std::string enableSsl, runFtpd, onlySsl, fxp;
    bool haveEnableSsl = FtpIInfoGet("ftpenablessl", 256, &enableSsl) > 0;
    ReadLenient("runftpd", &runFtpd);
    ReadLenient("ftponlyssl", &onlySsl);
    ReadLenient("ftp_enable_fxp", &fxp);
    pFtp->blFXP = FtpIIsYes(fxp);
    pFtp->nSecureMode = TlsMode(haveEnableSsl, enableSsl, FtpIIsYes(runFtpd), onlySsl);
    return 0;
}
