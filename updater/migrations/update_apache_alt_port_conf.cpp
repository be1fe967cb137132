// Lets the web sites of the alternative port inherit the web server's
// rewrite rules: in every site file whose name holds "alt_port", a line
// "RewriteOptions Inherit" follows each "RewriteEngine on". busybox's find
// and sed do the edit, as on the unit; sed rewrites each file through a
// temporary file and keeps its owner and mode.
//
// A "RewriteEngine on" line already followed by the option gets no second
// one, so a later walk leaves the sites as it finds them.
#include <sys/stat.h>

#include <vector>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_proc.h"

namespace
{

// Looks at the line after each line holding "RewriteEngine on" and adds the
// option unless that line already starts with it; every "RewriteEngine on"
// of a line is followed by the option, as the plain substitution of older
// releases did. The lines after the last one go out unchanged.
const char *const kSedScript = ":a\n"
                               "/RewriteEngine on/!b\n"
                               "$b add\n"
                               "N\n"
                               "/\\n[[:blank:]]*RewriteOptions Inherit/b\n"
                               "h\n"
                               "s/\\n.*//\n"
                               "s/RewriteEngine on/&\\nRewriteOptions Inherit/g\n"
                               "p\n"
                               "g\n"
                               "s/.*\\n//\n"
                               "ba\n"
                               ":add\n"
                               "s/RewriteEngine on/&\\nRewriteOptions Inherit/g\n";

bool IsFolder(const char *szPath)
{
    struct stat st;
    return stat(szPath, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int UpdateApacheAltPortConf()
{
    std::vector<const char *> argv = {"busybox", "find"};
    for (const char *szSites : {"/usr/qorv/etc/sites-available", "/usr/qorv/etc/sites-enabled"}) {
        // find fails on a folder that is not there, after walking the others.
        if (IsFolder(szSites)) {
            argv.push_back(szSites);
        }
    }
    if (argv.size() == 2) {
        return 0;
    }
    for (const char *szArg :
         {"-type", "f", "-name", "*.alt_port*", "-exec", "sed", "-i", "-e", kSedScript, "{}", ";"}) {
        argv.push_back(szArg);
    }
    argv.push_back(nullptr);
    if (QLIBCProcExecv("/bin/busybox", const_cast<char *const *>(argv.data()), 1) != 0) {
        QLIB_LOGERR("Fail to UpdateApacheAltPortConf");
    }
    return 0;
}
