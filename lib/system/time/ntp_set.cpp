// The older name of the NTP settings writer.
#include "qorv_time.h"

int QORVNtpSet(const QORVNTPCONF *pConf)
{
    return QORVNtpSetEx(pConf);
}
