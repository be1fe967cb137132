// Reduces "/etc/ntp.conf" to one preferred server: the logfile, fudge and
// driftfile lines of older releases go, every server line goes, and the
// preferred line (the first "prefer" line, else the first server line
// marked "prefer", else the local clock) is written back at the end.
//
// The server lines are deleted only once the preferred line is in hand: a
// read that failed would otherwise leave the daemon without any server.
#include <string>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_time.h"

namespace
{

const char *const kNtpConf = "/etc/ntp.conf";

// A line of the file that contains szPattern, into strLine: 1 found, 0
// none, -1 when it could not be read.
int FindLine(const char *szPattern, std::string &strLine)
{
    char szLine[128] = "";
    int ret = QLIBCFileGetLine(kNtpConf, szPattern, szLine, sizeof(szLine), 0);
    if (ret > 0) {
        strLine = szLine;
        return 1;
    }
    return ret;
}

} // namespace

int UpdateNtpConfPreferServer()
{
    if (!QLIBCFileExist(kNtpConf)) {
        return 0;
    }
    if (QORVTimeUpdateConf("logfile", nullptr) < 0) {
        QLIB_LOGERR("Failed to remove logfile in /etc/ntp.conf.[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
    }
    if (QORVTimeUpdateConf("fudge", nullptr) < 0) {
        QLIB_LOGERR("Failed to remove fudge in /etc/ntp.conf.[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
    }
    if (QORVTimeUpdateConf("driftfile", nullptr) < 0) {
        QLIB_LOGERR("Failed to remove driftfile in /etc/ntp.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }

    std::string strPrefer;
    int ret = FindLine("prefer", strPrefer);
    if (ret < 0) {
        QLIB_LOGERR("Failed to get prefer line in /etc/ntp.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    } else if (ret == 0) {
        std::string strServer;
        ret = FindLine("server", strServer);
        if (ret < 0) {
            QLIB_LOGERR("Failed to get server line in /etc/ntp.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        } else if (ret == 0) {
            strPrefer = "server 127.127.1.0 prefer";
        } else {
            strPrefer = strServer + " prefer";
        }
    }
    if (ret < 0) {
        QLIB_LOGERR("Kept the server lines of /etc/ntp.conf: no preferred line could be read");
        return 0;
    }

    for (;;) {
        ret = QLIBCFileSetLine(kNtpConf, "server", nullptr, 0);
        if (ret == 0) {
            break;
        }
        if (ret < 0) {
            QLIB_LOGERR("Failed to remove server line in /etc/ntp.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            break;
        }
    }
    if (QORVTimeUpdateConf("prefer", strPrefer.c_str()) < 0) {
        QLIB_LOGERR("Failed to insert prefer server in /etc/ntp.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }
    return 0;
}
