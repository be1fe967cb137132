// Reads the SMS settings, the section "qorvsms" of the SMS configuration,
// with the account password decoded from its stored form.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_sms.h"
#include "qorv_sms_int.h"

QORVSMSCONF *QORVSmsConfGet()
{
    // Both the pairs and the record free themselves on every early return; the record goes through
    // QORVSmsConfFree, which frees whichever texts were already copied and clears the password's
    // bytes.
    SzHashOwner pairs(QLIBCSzHashAlloc(512));
    std::unique_ptr<QORVSMSCONF, void (*)(QORVSMSCONF *)> conf(
        static_cast<QORVSMSCONF *>(calloc(1, sizeof(QORVSMSCONF))), QORVSmsConfFree);
    if (!pairs.p || !conf) {
        QLIB_LOGERR("Out of memory!!");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // SmsIReadSection logs its failure and sets the error itself, so nothing more is logged here.
    if (SmsIReadSection(QORV_SMS_SECTION, &pairs.p, false) != 0) {
        return nullptr;
    }

    const char *szEnable = QLIBCSzHashGetValue(pairs.p, "sms_enable");
    if (!szEnable) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        QLIB_LOGERR("Fail to get key [%s] from %s", "sms_enable", QORV_SMS_CONF_FILE);
        return nullptr;
    }
    // Only the exact text "yes" turns SMS on; "Yes" or "1" leave it off.
    conf->iEnabled = strcmp(szEnable, "yes") == 0;
    if (SmsIKeyCopy(pairs.p, "server", &conf->szServer) != 0 || SmsIKeyCopy(pairs.p, "user", &conf->szUser) != 0) {
        return nullptr;
    }
    const char *szStored = QLIBCSzHashGetValue(pairs.p, "passwd");
    if (!szStored) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        QLIB_LOGERR("Fail to get key [%s] from %s", "passwd", QORV_SMS_CONF_FILE);
        return nullptr;
    }
    char szPassword[QORV_SMS_PASSWORD_SIZE] = {};
    // A failed decode fails the whole read rather than leaving an empty password.
    if (!QLIBCryptSzDecrypt(szStored, szPassword, sizeof(szPassword))) {
        QLIB_LOG(LOG_DEBUG, "QLIBCryptSzDecrypt failed");
        return nullptr;
    }
    conf->szPassword = SmsIStrDup(szPassword);
    // The decoded password sits in a stack buffer that is zeroed right after the heap copy is
    // made, whether or not that copy succeeded.
    explicit_bzero(szPassword, sizeof(szPassword));
    if (!conf->szPassword) {
        return nullptr;
    }
    if (SmsIKeyCopy(pairs.p, "phone1code", &conf->szPhone1Code) != 0 ||
        SmsIKeyCopy(pairs.p, "phone1num", &conf->szPhone1Num) != 0 ||
        SmsIKeyCopy(pairs.p, "phone2code", &conf->szPhone2Code) != 0 ||
        SmsIKeyCopy(pairs.p, "phone2num", &conf->szPhone2Num) != 0) {
        return nullptr;
    }
    const char *szInterval = QLIBCSzHashGetValue(pairs.p, "interval");
    if (!szInterval) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        QLIB_LOGERR("Fail to get key [%s] from %s", "interval", QORV_SMS_CONF_FILE);
        return nullptr;
    }
    // atoi gives 0 for a non-numeric value, which QORVSmsGet reads as the rate limit being off,
    // since it sets iIntervalOn only for a value above 0.
    conf->iInterval = atoi(szInterval);
    // release hands the record to the caller, who frees it with QORVSmsConfFree.
    return conf.release();
}
