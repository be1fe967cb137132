// Registers the Skype account that receives push messages, or cancels it.
#include "qorv_push.h"
#include "qorv_push_int.h"

int QORVPushserviceUpdateSkypeAccount(const char *szAccount, const char *szCategory, char *szReply, int cbReply)
{
    return PushIUpdateAccount("skype", szAccount, szCategory, szReply, cbReply);
}
