// Whether the FTP server runs in FIPS mode.
#include <string>

#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

int QORVFTPFipsIsEnabled()
{
    std::string value;
    if (FtpIInfoGet("ftp_enable_fips", 256, &value) < 0) {
        return -1;
    }
    return FtpIIsYes(value) ? 1 : 0;
}
