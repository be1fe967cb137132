// Registers the unit with the push service: model, build, device token and
// the serial number the token was made from. The state key says "no" from
// the attempt on, and "yes" only after the service said so.
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qorv_push.h"
#include "qorv_push_int.h"

int QORVPushserviceUpdateKxInfo(char *szReply, int cbReply)
{
    if (!szReply || cbReply < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SzHashOwner params(QLIBCSzHashAlloc(512));
    if (!params.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (PushIStateSet(QORV_PUSH_KEY_KX_INFO_UPDATED, "no") != 0) {
        return -1;
    }
    if (QLIBCSzHashSetValue(&params.p, "action", "kx_info") < 0) {
        QLIB_LOGERR("Cant set action");
        return -1;
    }
    std::string model, build;
    if (PushIKeyGet(QLIB_INFO_FILE, "unique", 32, &model) <= 0 ||
        QLIBCSzHashSetValue(&params.p, "model", model.c_str()) < 0) {
        QLIB_LOGERR("Cant get model name");
        return -1;
    }
    if (PushIKeyGet("/etc.defaults/VERSION", "buildnumber", 16, &build) <= 0 ||
        QLIBCSzHashSetValue(&params.p, "kx_version", build.c_str()) < 0) {
        QLIB_LOGERR("Cant get build version");
        return -1;
    }
    char szSerial[QORV_PUSH_SERIAL_SIZE], szToken[QORV_PUSH_TOKEN_SIZE];
    if (QORVKxtokenGetToken(szSerial, sizeof(szSerial), szToken, sizeof(szToken)) != 0 ||
        QLIBCSzHashSetValue(&params.p, "kx_token", szToken) < 0 ||
        QLIBCSzHashSetValue(&params.p, "kx_sn", szSerial) < 0) {
        QLIB_LOGERR("Failed to get kx token.");
        return -1;
    }
    if (QORVSendSnsRequest("register.php", params.p, szReply, cbReply) != 0) {
        QLIB_LOGERR("QORVSendSnsRequest failed.");
        return -1;
    }
    if (!strstr(szReply, "\"success\":true")) {
        QLIB_LOGERR("Failed to update kx info to SNS server, response: %s", szReply);
        return -1;
    }
    return PushIStateSet(QORV_PUSH_KEY_KX_INFO_UPDATED, "yes");
}
