// Posts an event to the push service: registers the unit and the accounts
// of the targets first when they are not registered yet, then waits the
// pause the service asked for and posts the event's category, targets and
// content, remembering the time and the next pause.
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_notify.h"
#include "qorv_push.h"
#include "qorv_push_int.h"

namespace
{

// Registers an account kind named in the targets, unless it is already.
// False when the post must not go on.
bool AccountReady(const char *szTargets, const char *szKind, const char *szUpdatedKey, const char *szAccountKey,
                  const char *szCategory)
{
    // Registration is skipped when the kind does not appear anywhere in the targets text, or when
    // its updated flag already reads "yes". strstr matches a substring, so the kind counts even
    // inside a longer word.
    if (!strstr(szTargets, szKind) || PushIInfoIsYes(szUpdatedKey)) {
        return true;
    }
    std::string account;
    // A missing or empty stored account stops the post instead of registering nothing. Account
    // values longer than 4095 bytes are cut.
    if (PushIKeyGet(QLIB_INFO_FILE, szAccountKey, 4096, &account) <= 0) {
        return false;
    }
    char szReply[QORV_PUSH_REPLY_SIZE];
    // Any kind other than "msn" is registered as Skype, and Post passes only these two kinds.
    if (strcmp(szKind, "msn") == 0) {
        return QORVPushserviceUpdateMsnAccount(account.c_str(), szCategory, szReply, sizeof(szReply)) == 0;
    }
    return QORVPushserviceUpdateSkypeAccount(account.c_str(), szCategory, szReply, sizeof(szReply)) == 0;
}

// The event's content as a JSON object. False after logging when it
// cannot be made.
bool EventContent(const char *szTag, const char *szTemplateFile, PQLIBSZHASH pshMacros, PQLIBSZHASH pshExtra,
                  std::string *pJson)
{
    *pJson = "{";
    // With a template file the object carries the custom subject as raw_data. Without one it
    // carries the tag as key and the stored mail language as lan, so the service picks the text
    // itself.
    if (szTemplateFile) {
        char szSubject[4096], szBody[4096];
        if (QORVSysNotifyGetNotificationContent(szTemplateFile, szTag, szSubject, sizeof(szSubject), szBody,
                                                sizeof(szBody)) != 0) {
            QLIB_LOGERR("Cant get customized text");
            return false;
        }
        pJson->append("\"raw_data\":\"").append(PushIJsonEscape(szSubject)).append("\"");
    } else {
        std::string lang;
        if (PushIKeyGet(QLIB_INFO_FILE, "maillang", 8, &lang) <= 0) {
            QLIB_LOGERR("Cant get language");
            return false;
        }
        pJson->append("\"key\":\"").append(PushIJsonEscape(szTag)).append("\",\"lan\":\"");
        pJson->append(PushIJsonEscape(lang)).append("\"");
    }
    // Macro keys become member names through PushIMacroMember, and their values are escaped. The
    // object already holds "{" and a first member, so every macro is preceded by a comma.
    if (PushIAppendMembers(pshMacros, true, pJson) != 0) {
        QLIB_LOGERR("HashParamToStringEventContent Failed");
        return false;
    }
    // A null or empty extra hash adds no extra_data member at all, rather than an empty object.
    if (pshExtra && pshExtra->nItem > 0) {
        *pJson += ",\"extra_data\":{";
        if (PushIAppendMembers(pshExtra, false, pJson) != 0) {
            QLIB_LOGERR("HashParamToStringEventContent Failed");
            return false;
        }
        *pJson += "}";
    }
    *pJson += "}";
    // A cut object would be no JSON at all.
    if (pJson->size() > QORV_PUSH_CONTENT_MAX) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        QLIB_LOGERR("HashParamToStringEventContent Failed");
        return false;
    }
    return true;
}

// Registration of the unit and the accounts, building the parameters, waiting, sending and storing
// the state run in that order. Any failure logs and returns without storing anything, so an
// updated flag left at "no" makes the next event try the registration again.
void Post(const char *szCategory, const char *szTag, const char *szTemplateFile, const char *szTargets,
          PQLIBSZHASH pshMacros, PQLIBSZHASH pshExtra)
{
    char szReply[QORV_PUSH_REPLY_SIZE] = {};
    // The unit is registered only while its flag is not "yes". If that registration fails, the
    // event is dropped.
    if (!PushIInfoIsYes(QORV_PUSH_KEY_KX_INFO_UPDATED) && QORVPushserviceUpdateKxInfo(szReply, sizeof(szReply)) != 0) {
        return;
    }
    if (!AccountReady(szTargets, "msn", QORV_PUSH_KEY_MSN_UPDATED, QORV_PUSH_KEY_MSN_ACCOUNT, szCategory) ||
        !AccountReady(szTargets, "skype", QORV_PUSH_KEY_SKYPE_UPDATED, QORV_PUSH_KEY_SKYPE_ACCOUNT, szCategory)) {
        return;
    }

    // SzHashOwner releases the hash on every return below.
    SzHashOwner params(QLIBCSzHashAlloc(512));
    if (!params.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return;
    }
    // The '+' of the zone offset goes plain: the transfer encodes every
    // value, and the service decodes it back.
    char szLocalTime[64] = "";
    time_t tNow = time(nullptr);
    struct tm tmNow;
    // strftime returns 0 when the text does not fit in 64 bytes. That, or a failed localtime_r,
    // ends the post without a local_time.
    bool blTime = localtime_r(&tNow, &tmNow) && strftime(szLocalTime, sizeof(szLocalTime), "%Y-%m-%d %X %z", &tmNow);
    if (!blTime || QLIBCSzHashSetValue(&params.p, "local_time", szLocalTime) < 0) {
        QLIB_LOGERR("Cant set local_time");
        QLIB_LOGERR("AddParamToHash Failed.");
        return;
    }
    if (QLIBCSzHashSetValue(&params.p, "target_filter", szTargets) < 0) {
        QLIB_LOGERR("Cant set target_filter");
        QLIB_LOGERR("AddParamToHash Failed.");
        return;
    }
    if (QLIBCSzHashSetValue(&params.p, "event_category", szCategory) < 0) {
        QLIB_LOGERR("Cant set event_category");
        QLIB_LOGERR("AddParamToHash Failed.");
        return;
    }
    char szSerial[QORV_PUSH_SERIAL_SIZE], szToken[QORV_PUSH_TOKEN_SIZE];
    if (QORVKxtokenGetToken(szSerial, sizeof(szSerial), szToken, sizeof(szToken)) != 0 ||
        QLIBCSzHashSetValue(&params.p, "kx_token", szToken) < 0) {
        QLIB_LOGERR("Failed to set kx token.");
        QLIB_LOGERR("AddParamToHash Failed.");
        return;
    }
    std::string build;
    // The build number is read from the defaults VERSION file and cut to 15 characters.
    if (PushIKeyGet("/etc.defaults/VERSION", "buildnumber", 16, &build) <= 0 ||
        QLIBCSzHashSetValue(&params.p, "kx_version", build.c_str()) < 0) {
        QLIB_LOGERR("Cant get build version");
        QLIB_LOGERR("AddParamToHash Failed.");
        return;
    }

    std::string content;
    if (!EventContent(szTag, szTemplateFile, pshMacros, pshExtra, &content)) {
        return;
    }
    if (QLIBCSzHashSetValue(&params.p, "event_content", content.c_str()) < 0) {
        QLIB_LOGERR("Cant set event_content");
        return;
    }

    // The wait sits right before the send, so the time spent building the parameters already
    // counts toward the pause.
    PushserviceIIntervalWait();
    if (QORVSendSnsRequest("event.php", params.p, szReply, sizeof(szReply)) != 0) {
        QLIB_LOGERR("QORVSendSnsRequest failed.");
        return;
    }
    // When the reply has no ':' followed by '}', szInterval stays empty. The stored pause is then
    // empty, which PushserviceIIntervalWait reads as 0 and does not wait on.
    char szInterval[QORV_PUSH_INTERVAL_SIZE] = "";
    GetSendingInterval(szReply, szInterval);
    // The time is taken after the reply arrived, so the next pause is measured from the end of
    // this post.
    std::string sentAt = std::to_string(static_cast<long>(time(nullptr)));
    (void)PushIStateSet(QORV_PUSH_KEY_LAST_SENDING_TIME, sentAt.c_str());
    (void)PushIStateSet(QORV_PUSH_KEY_SENDING_INTERVAL, szInterval);
}

} // namespace

void QORVPushserviceSendNotificationForToken(const char *szCategory, const char *szTag, const char *szTemplateFile,
                                             const char *szTargets, PQLIBSZHASH *ppshMacros, PQLIBSZHASH *ppshExtra,
                                             int bBlock)
{
    // The extra hash may be null; the macro hash and the texts may not.
    if (!szCategory || !szTag || !szTargets || !ppshMacros || !*ppshMacros) {
        QLIB_LOGERR("QORVPushserviceSendNotificationForToken failed: wrong parameter");
        return;
    }
    // An empty target list means no one to notify, so nothing is forked or posted.
    if (szTargets[0] == '\0') {
        return;
    }
    if (!bBlock) {
        // Without bBlock the parent returns at once on a positive result, and the child posts in
        // its place. The child drops the file locks it inherited before doing the work.
        int ret = QLIBCProcForkNoWaitChild();
        if (ret < 0) {
            QLIB_LOGERR("Failed to fork(). errno=[%d/%m]", errno);
            return;
        }
        if (ret > 0) {
            return;
        }
        QLIBCFileLockCloseAll();
    }
    Post(szCategory, szTag, szTemplateFile, szTargets, *ppshMacros, ppshExtra ? *ppshExtra : nullptr);
    // The forked child ends here with _exit, so it never returns into the caller's code and runs
    // no exit handlers.
    if (!bBlock) {
        _exit(0);
    }
}
