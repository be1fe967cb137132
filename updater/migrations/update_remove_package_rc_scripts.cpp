// Packages of this release start through their own folder in
// "/var/packages"; the start scripts older releases put into
// "/usr/local/etc/rc.d" for them would start them a second time. A script
// whose name belongs to an installed package goes; any other stays.
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "migrations.h"
#include "qlib_guard.h"

namespace
{

const char *const kRcDir = "/usr/local/etc/rc.d";

} // namespace

int UpdateRemovePackageRcScripts()
{
    struct stat stDir = {};
    if (stat(kRcDir, &stDir) != 0 && errno == ENOENT) {
        return 0;
    }
    GlobGuard found;
    int rc = glob((std::string(kRcDir) + "/*.sh").c_str(), GLOB_ERR, nullptr, &found.g);
    if (rc == GLOB_NOMATCH) {
        // No start script at all: nothing to remove.
        return 0;
    }
    if (rc != 0) {
        return -1;
    }
    for (size_t i = 0; i < found.g.gl_pathc; ++i) {
        std::string script = found.g.gl_pathv[i];
        std::string name = script.substr(script.rfind('/') + 1);
        std::string package = "/var/packages/" + name.substr(0, name.size() - 3);
        struct stat st = {};
        if (stat(package.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            (void)unlink(script.c_str());
        }
    }
    return 0;
}
