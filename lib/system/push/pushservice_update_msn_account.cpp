// Registers the MSN account that receives push messages, or cancels it.
#include "qorv_push.h"
#include "qorv_push_int.h"

int QORVPushserviceUpdateMsnAccount(const char *szAccount, const char *szCategory, char *szReply, int cbReply)
{
    return PushIUpdateAccount("msn", szAccount, szCategory, szReply, cbReply);
}
