// The FTP server's idle time-out: "ftptimeout" when it is a sensible number
// of seconds, else the default the server starts with.
#include <string>

#include "qlib_err.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

int QORVFTPTimeoutGet()
{
    constexpr int kDefault = 300;
    std::string value;
    if (FtpIInfoGet("ftptimeout", 16, &value) <= 0) {
        return kDefault;
    }
    int nTimeout = FtpIDecimal(value);
    if (nTimeout < 1 || nTimeout > 7200) {
        QLIB_LOGERR("FTP timeout setting %d is out of range, set it to default value to run ftpd.", nTimeout);
        return kDefault;
    }
    return nTimeout;
}
