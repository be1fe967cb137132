// Moves the web server's intermediate certificate "server-ca.crt" from the
// web server's own folder into the folder of intermediate certificates,
// where the certificate settings of this release look for it. The old file
// goes only after the copy succeeded.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_proc.h"

namespace
{

const char *const kOldCert = "/usr/qorv/apache/conf/server-ca.crt";
const char *const kInterCertDir = "/usr/qorv/etc/ssl/ssl.intercrt";
const char *const kNewCert = "/usr/qorv/etc/ssl/ssl.intercrt/server-ca.crt";

} // namespace

int UpdateMoveServerCACert()
{
    if (!QLIBCFileExist(kOldCert)) {
        return 0;
    }
    if (QLIBCProcExec("/bin/mkdir", "-p", kInterCertDir) != 0) {
        QLIB_LOGERR("%s failed.(errno:%d/%m)", (std::string("/bin/mkdir -p ") + kInterCertDir).c_str(), errno);
        return -1;
    }
    if (QLIBCProcExec("/bin/cp", kOldCert, kNewCert) != 0) {
        QLIB_LOGERR("%s failed.(errno:%d/%m)", (std::string("/bin/cp ") + kOldCert + " '" + kNewCert + "'").c_str(),
                    errno);
        return -1;
    }
    unlink(kOldCert);
    return 0;
}
