// Reads the administrator's mail settings from "/etc/qorvinfo.conf". The
// SMTP password is kept there in the stored-password form and is decoded
// here; it never reaches a log.
#include <strings.h>
#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_mail.h"
#include "qorv_mail_int.h"

namespace
{

// The byte limit handed to SystemIInfoValue for every key read in this file.
constexpr size_t kValueMax = 255;

// Reads a text key into a heap copy; false when the file cannot be read.
bool ReadText(const char *szKey, char **pszOut)
{
    std::string value;
    if (SystemIInfoValue(QLIB_INFO_FILE, szKey, kValueMax, &value) < 0) {
        return false;
    }
    *pszOut = strdup(value.c_str());
    if (!*pszOut) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    return true;
}

// Sets 1 only for "yes" in any letter case ("Yes", "YES"); any other value, empty included, gives
// 0. It returns false only when the read fails.
bool ReadYes(const char *szKey, int32_t *pFlag)
{
    std::string value;
    if (SystemIInfoValue(QLIB_INFO_FILE, szKey, kValueMax, &value) < 0) {
        return false;
    }
    *pFlag = strcasecmp(value.c_str(), "yes") == 0 ? 1 : 0;
    return true;
}

// An empty stored value is not decrypted and yields an empty password. A failed decryption is
// logged here, so the caller logs nothing more.
bool ReadPassword(char **pszOut)
{
    std::string stored;
    if (SystemIInfoValue(QLIB_INFO_FILE, "eventpasscrypted", kValueMax, &stored) < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to get SMTP auth pass.", __func__, __LINE__);
        return false;
    }
    char szPlain[4097] = "";
    if (!stored.empty() && !QLIBCryptSzDecrypt(stored.c_str(), szPlain, sizeof(szPlain))) {
        QLIB_LOGERR("QLIBCryptSzDecrypt failed");
        return false;
    }
    *pszOut = strdup(szPlain);
    // The plain password is wiped from the stack right after the copy, before the copy's result is
    // checked, so it is cleared even when strdup fails.
    explicit_bzero(szPlain, sizeof(szPlain));
    if (!*pszOut) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    return true;
}

} // namespace

int QORVMailGet(QORVMAILSETTING *pstMailSetting)
{
    if (!pstMailSetting) {
        syslog(LOG_ERR, "%s (%d) Bad parameter.", __func__, __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QORVMAILSETTING &s = *pstMailSetting;
    // Zeroing first lets fail() call QORVMailSettingFree on a half-filled setting: fields not read
    // yet are null. A failed key therefore releases every earlier one, and the function returns
    // -1.
    memset(&s, 0, sizeof(s));
    auto fail = [&](const char *szWhat) {
        // A null text skips the syslog line because ReadPassword has already logged its own
        // failure.
        if (szWhat) {
            syslog(LOG_ERR, "%s (%d) %s", "QORVMailGet", __LINE__, szWhat);
        }
        QORVMailSettingFree(&s);
        return -1;
    };
    if (!ReadText("eventsmtp", &s.szSMTPServer)) {
        return fail("Failed to get SMTP server setting.");
    }
    std::string port;
    if (SystemIInfoValue(QLIB_INFO_FILE, "eventport", kValueMax, &port) < 0) {
        return fail("Failed to get SMTP port setting.");
    }
    // atoi gives 0 for an empty or non-numeric value ("" or "abc"), which falls back to the
    // default port. A value such as "587x" gives 587.
    s.iPort = atoi(port.c_str());
    if (s.iPort == 0) {
        s.iPort = QORV_MAIL_PORT_DEFAULT;
    }
    if (!ReadYes("eventauth", &s.iAuth)) {
        return fail("Failed to get SMTP auth setting.");
    }
    if (!ReadText("eventuser", &s.szUser)) {
        return fail("Failed to get SMTP auth user.");
    }
    if (!ReadPassword(&s.szPassword)) {
        return fail(nullptr);
    }
    if (!ReadYes("eventusessl", &s.iUseSSL)) {
        return fail("Failed to get SMTP auth setting.");
    }
    if (!ReadText("eventmail1", &s.szMail1)) {
        return fail("Failed to get notification mail recipient 1 (eventmail1).");
    }
    if (!ReadText("eventmail2", &s.szMail2)) {
        return fail("Failed to get notification mail recipient 2 (eventmail2).");
    }
    if (!ReadText("eventsubjectprefix", &s.szSubjectPrefix)) {
        return fail("Failed to get notification mail subject prefix.");
    }
    return 0;
}
