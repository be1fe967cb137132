// The updater executable: start-up, command line and the chosen mode.
#include <unistd.h>

#include <cstdio>

#include "qlib_err.h"
#include "qorv_sysfacts.h"

namespace {

// Prints the system notice and then the option summary; main calls it for -h and then exits with
// 0.
void PrintUsage()
{
    QORVSystemNoticePrint();
    puts("updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p version file]] [-d vol]");
    puts(" -g: for group update");
    puts(" -c: Do configuration upgrade");
    puts(" -p: version file path for '-c' option ");
    puts(" -v: specify an avaible volume for upgrade task.");
    puts(" -x: decompress hda1.tgz to QorvUpgrade.tar, default to mv hda1.tgz to QorvUpgrade.tar.gz");
    puts(" -d: specify an upd@ter path and check version of system on disk.");
}

}  // namespace

int main(int argc, char **argv)
{
    // Opens the system log once, so the syslog calls that follow carry the tag "updater" and the
    // process id.
    openlog("updater", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s:%d Start of the updater...", "updater", __LINE__);
    int opt;
    // In the getopt string, a letter followed by ':' takes an argument, so 'r' is accepted with a
    // value although the usage text does not list it.
    while ((opt = getopt(argc, argv, "hgxv:r:c:p:d:")) != -1) {
        if (opt == 'h') {
            PrintUsage();
            return 0;
        }
        // getopt returns '?' for a letter outside the option string or for a missing argument, and
        // that ends the run with -1.
        if (opt == '?') {
            syslog(LOG_ERR, "%s:%d updater: invalid option [%c]", "updater", __LINE__, opt);
            return -1;
        }
    }
    return 0;
}
